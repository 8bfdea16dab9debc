// The main window: its dialog procedure, the values Go takes from its fields, the front end it is
// to the probe core, and the process-wide state of the application shell.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

#include "app/switches.h"
#include "buttons/button_pressing.h"
#include "probe/probe_core.h"
#include "probe/probe_front_end.h"
#include "probe/probe_settings.h"
#include "report/status_line.h"

// Mouse events of the notification-area icon.
constexpr UINT WM_TRAY_NOTIFY = 0x469;

// The main window's side of the probe core: its fields read, its controls, tray icon and title
// written.
ProbeFrontEnd &MainWindowFrontEnd();
// A control of the main window by its id, as GetDlgItem finds it.
HWND MainControl(HWND window, int id);

struct AppShell {
    HINSTANCE instance = nullptr;
    HICON programIcon = nullptr;
    HWND MainWindow = nullptr;
    WSADATA wsaData = {};
    UINT_PTR ProbeTimer = 0;  // 0 until the first Go; Stop does not clear it
    bool TrayIconShown = false;
    // The main window has been shown once. A modal dialog is first shown when its queue first
    // runs empty, after the Go that AutoStart posts; until then Go cannot minimise it.
    bool MainWindowShown = false;
    // Go hid the window into the tray before its first showing: that showing is held back.
    bool KeepHiddenAtFirstShow = false;
    // "Keep computer awake while probing": the setting, whether probing runs (Go until Stop or
    // Exit; the tray tip tells it too), and whether the computer is being kept awake now.
    bool KeepAwake = false;
    bool Probing = false;
    bool AwakeHeld = false;
    // The settings in force; the core reads them through MainWindowFrontEnd at every use, so a
    // record assigned here takes effect at the core's next step.
    ProbeSettings settings;
    // The core keeps its records in the files of the status line.
    ProbeCore core{MainWindowFrontEnd(), StatusFiles()};
    // The command line's switches, done once the main window has started.
    CommandLine startSwitches;
    // The tip the notification-area icon holds, as last given to the shell.
    char TrayTip[64] = {};
    // When the listed buttons were last pressed.
    ListedPressTimes ListedPresses;
};

extern AppShell App;

// The main dialog procedure: every event of the program arrives here.
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The notification-area icon's identifier: one icon per window, fixed, so that every call names
// the same icon whatever the icon handle is.
constexpr UINT kTrayIconId = 1;

// Adds (NIM_ADD), refreshes (NIM_MODIFY) or removes (NIM_DELETE) the notification-area icon.
BOOL NotifyTray(HWND window, DWORD action);
// Gives the shown icon the tip that tells the state now, when its text has changed.
void RefreshTrayTip(HWND window);

// A balloon from the notification-area icon, when the icon is shown (title at most 63 characters,
// text at most 255); an empty text takes the balloon away.
void ShowTrayBalloon(HWND window, const char *title, const char *text);

// The registered class of the main window; a second start finds the running copy by it.
constexpr const char kMainWindowClass[] = "TetherPro";

// A second start hands its command line's switches to the running copy with this registered
// message: wParam the switch's number, lParam 0. Anything else is ignored.
constexpr const char kSwitchMessageName[] = "TetherPro32.Switch";
UINT SwitchMessage();
