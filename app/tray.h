// The notification-area icon and the main window's visibility: hidden into the tray at a minimise
// or at Go, shown again from the icon, the first showing held back when Go hid the window first.
// Each call reaches the window's record from its handle; a window without one is left alone.
#pragma once
#include <windows.h>
#include <shellapi.h>

// Mouse events of the notification-area icon.
constexpr UINT WM_TRAY_NOTIFY = 0x469;

// The notification-area icon's identifier: one icon per window, fixed, so that every call names
// the same icon whatever the icon handle is.
constexpr UINT kTrayIconId = 1;
// The main window's timer for a hold of the right button on the icon (the tick's is 1).
constexpr UINT_PTR kTrayHoldTimer = 2;

// Adds (NIM_ADD), refreshes (NIM_MODIFY) or removes (NIM_DELETE) the notification-area icon.
BOOL NotifyTray(HWND window, DWORD action);
// Gives the shown icon the face and the tip that tell the state now (stopped, probing, the link
// down), when they have changed.
void RefreshTrayTip(HWND window);

// A balloon from the notification-area icon, when the icon is shown (title at most 63 characters,
// text at most 255), with the shell's icon of kind (NIIF_WARNING, NIIF_INFO); an empty text takes
// the balloon away.
void ShowTrayBalloon(HWND window, const char *title, const char *text, DWORD kind = NIIF_WARNING);
// The icon's faces the window drew, released with the window (the shell keeps copies of its own).
struct MainWindowState;
void ReleaseTrayFaces(MainWindowState &main);
// Whether the notification-area icon is shown now.
bool TrayIconShown(HWND window);

// Go's minimise, and the /tray switch: into the notification area.
void MinimiseAtGo(HWND window);
// The window hidden and the icon added, as the minimise count hides it; the first time a user's
// window hides so, a balloon says where it went.
void HideInTray(HWND window);
// Shown as from the notification area's double-click, and brought to the foreground (/show).
void ShowFromTray(HWND window);

// The window's messages about its visibility and the icon.
INT_PTR OnSize(HWND window, UINT kind, int width, int height);
INT_PTR OnPositionChanging(HWND window, WINDOWPOS *position);
// The icon's mouse and keyboard: a double-click and Enter show the window; the right button held
// shows it until released; a right click (shorter than the double-click time) and the context key
// open the icon's menu.
INT_PTR OnTrayNotify(HWND window, UINT icon, LPARAM mouse);
// The release of a hold whose capture brought it to the window itself.
INT_PTR OnRightButtonUp(HWND window);
// Explorer announces a restart with a registered message; the icon must then be added again.
// True when message was that one.
bool OnTaskbarCreated(HWND window, UINT message);
