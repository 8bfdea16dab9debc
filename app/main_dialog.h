// The main window: its dialog procedure, the values Go takes from its fields, and the process-wide
// state of the application shell.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

constexpr const char kProgramTitle[] = "TetherPro32 v3.1";

// Taken from the settings file at start-up and from the fields at Go.
struct ProbeSettings {
    int32_t Interval = 20;  // seconds, never below 20
    int32_t GoMin = 0;      // below 1: minimise at once
    int32_t Alarm = 0;      // 0: off
    int32_t StopValue = 0;  // 0: off
    int32_t AutoStart = 0;
    int32_t AutoStop = 0;
    float HourlyRate = 0.0f;
    float RatePerSecond = 0.0f;
    int32_t LogErrors = 1;
    int32_t StopErrorCount = 3;
    int32_t RotateHosts = 1;
};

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
    ProbeSettings settings;
};

extern AppShell App;

// The main dialog procedure: every event of the program arrives here.
INT_PTR CALLBACK Pinger(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The notification-area icon's identifier: one icon per window, fixed, so that every call names
// the same icon whatever the icon handle is.
constexpr UINT kTrayIconId = 1;

// Adds (NIM_ADD), refreshes (NIM_MODIFY) or removes (NIM_DELETE) the notification-area icon.
BOOL NotifyTray(HWND window, DWORD action);

// The registered class of the main window; a second start finds the running copy by it.
constexpr const char kMainWindowClass[] = "TetherPro";
