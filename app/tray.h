// The notification-area icon and the main window's visibility: hidden into the tray at a minimise
// or at Go, shown again from the icon, the first showing held back when Go hid the window first.
// Each call takes the main window's record, whose TrayState is the tray's own.
#pragma once
#include <windows.h>
#include <shellapi.h>

struct MainWindowState;

// Mouse events of the notification-area icon.
constexpr UINT WM_TRAY_NOTIFY = 0x469;

// The notification-area icon's identifier: one icon per window, fixed, so that every call names
// the same icon whatever the icon handle is.
constexpr UINT kTrayIconId = 1;
// The main window's timer for a hold of the right button on the icon (the tick's is 1).
constexpr UINT_PTR kTrayHoldTimer = 2;

// The tray's state, kept in the main window's record.
struct TrayState {
    bool iconShown = false;
    char tip[128] = {};  // the tip the icon holds, as last given to the shell
    // The icon's faces (probing, stopped, the link down): the first is the program icon, the
    // others are drawn at first need and released with the window (ReleaseTrayFaces). The face the
    // icon shows, as last given to the shell.
    HICON faces[3] = {};
    int face = -1;
    // The right button on the icon: held down; held past the double-click time (a hold, not a
    // click); the window shown by the hold, hidden again at the release; the icon's menu open; and
    // when the last release was handled (the shell follows a release with a WM_CONTEXTMENU of its
    // own, which is no second click).
    struct Button {
        bool held = false;
        bool holding = false;
        bool shownByHold = false;
        bool menuOpen = false;
        DWORD releasedAt = 0;
        bool released = false;
    } button;
    // The balloon that says where the window went was given in this run (the settings file keeps
    // it for every later one).
    bool hintGiven = false;
};

// Adds (NIM_ADD), refreshes (NIM_MODIFY) or removes (NIM_DELETE) the notification-area icon.
BOOL NotifyTray(MainWindowState &main, DWORD action);
// Gives the shown icon the face and the tip that tell the state now (stopped, probing, the link
// down), when they have changed.
void RefreshTrayTip(MainWindowState &main);

// A balloon from the notification-area icon, when the icon is shown (title at most 63 characters,
// text at most 255), with the shell's icon of kind (NIIF_WARNING, NIIF_INFO); an empty text takes
// the balloon away.
void ShowTrayBalloon(const MainWindowState &main, const char *title, const char *text, DWORD kind = NIIF_WARNING);
// The icon's faces the window drew, released with the window (the shell keeps copies of its own).
void ReleaseTrayFaces(TrayState &tray);

// Go's minimise, and the /tray switch: into the notification area.
void MinimiseAtGo(MainWindowState &main);
// The window hidden and the icon added, as the minimise count hides it; the first time a user's
// window hides so, a balloon says where it went.
void HideInTray(MainWindowState &main);
// Shown as from the notification area's double-click, and brought to the foreground (/show).
void ShowFromTray(MainWindowState &main);

// The window's messages about its visibility and the icon.
INT_PTR OnSize(MainWindowState &main, UINT kind, int width, int height);
INT_PTR OnPositionChanging(MainWindowState &main, WINDOWPOS *position);
// The icon's mouse and keyboard: a double-click and Enter show the window; the right button held
// shows it until released; a right click (shorter than the double-click time) and the context key
// open the icon's menu.
INT_PTR OnTrayNotify(MainWindowState &main, UINT icon, LPARAM mouse);
// The release of a hold whose capture brought it to the window itself.
INT_PTR OnRightButtonUp(MainWindowState &main);
// Explorer announces a restart with a registered message; the icon must then be added again.
// True when message was that one.
bool OnTaskbarCreated(MainWindowState &main, UINT message);
