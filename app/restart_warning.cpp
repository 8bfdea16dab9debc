#include "app/restart_warning.h"

#include "app/main_window.h"
#include "app/tray.h"
#include "common/modeless_windows.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/window_place.h"
#include "resources/resource.h"

namespace {

constexpr UINT_PTR kCountdownTimer = 1;
// Four turns a second put each change of the count on the screen within a quarter of a second.
// Each turn counts the time since the one before off the millisecond clock, but never more than
// one turn's time: the computer may have slept between two turns without a power message saying
// so, and the warning runs out only after its full time surely on show while awake (a late turn
// makes the countdown a little slower, never shorter). A gap longer than kUnannouncedSleepMs is a
// sleep, and ends the restart.
constexpr UINT kCountdownTurnMs = 250;
constexpr DWORD kLongestTurnCountedMs = kCountdownTurnMs;
constexpr DWORD kWarningMs = static_cast<DWORD>(kRestartWarningSeconds) * 1000;

constexpr const char kWhat[] =
    "TetherPro32 is about to restart the computer. Every program still open is closed without saving its work.";

struct Warning {
    HWND window = nullptr;
    HWND mainWindow = nullptr;  // the window told the answer
    DWORD lastTurn = 0;         // the millisecond clock at the countdown's start or its last turn
    DWORD shownMs = 0;          // the time counted as on show so far
    int secondsShown = -1;
    bool balloon = false;  // the notification-area icon is saying it too
};
Warning Shown;

// Whole seconds still to come, rounded up: "30" until a whole second has passed, 0 only at the end.
int SecondsLeft()
{
    if (Shown.shownMs >= kWarningMs)
        return 0;
    return static_cast<int>((kWarningMs - Shown.shownMs + 999) / 1000);
}

void ShowCountdown(int seconds)
{
    if (seconds == Shown.secondsShown)
        return;
    Shown.secondsShown = seconds;
    char text[64];
    FormatText(text, sizeof text, seconds == 1 ? "Restarting in %d second." : "Restarting in %d seconds.", seconds);
    SetDlgItemTextA(Shown.window, IDC_RESTARTWARN_COUNTDOWN, text);
}

// Sent, so that the main window has acted on it when the call returns.
void TellMainWindow(HWND mainWindow, RestartAnswer answer, LPARAM detail = 0)
{
    SendMessageA(mainWindow, WM_RESTART_ANSWER, static_cast<WPARAM>(answer), detail);
}

// The window goes first, so that whatever the answer reports finds no warning on show.
void EndWarning(RestartAnswer answer)
{
    HWND window = Shown.window;
    if (window == nullptr)
        return;
    bool balloon = Shown.balloon;
    HWND mainWindow = Shown.mainWindow;
    Shown = Warning{};
    RemoveModelessWindow(window);
    KillTimer(window, kCountdownTimer);
    DestroyWindow(window);
    TellMainWindow(mainWindow, answer, balloon ? 1 : 0);
}

void OnCountdownTurn()
{
    DWORD now = Platform.GetTickCount();
    DWORD gap = now - Shown.lastTurn;
    if (gap > kUnannouncedSleepMs) {
        // Which drops the restart and the warning; the warning goes here, unless no restart waited.
        TellMainWindow(Shown.mainWindow, RestartAnswer::Slept, static_cast<LPARAM>(Shown.lastTurn));
        EndWarning(RestartAnswer::Withdrawn);
        return;
    }
    Shown.lastTurn = now;
    Shown.shownMs += gap < kLongestTurnCountedMs ? gap : kLongestTurnCountedMs;
    int seconds = SecondsLeft();
    if (seconds == 0)
        EndWarning(RestartAnswer::GoAhead);
    else
        ShowCountdown(seconds);
}

void SayInTheTray(const MainWindowState &main, const char *why)
{
    HWND window = main.window;
    bool hidden = window == nullptr || !IsWindowVisible(window) || IsIconic(window) || main.hiddenUntilStop;
    if (!hidden || !main.tray.iconShown)
        return;
    char text[256];
    FormatText(text, sizeof text,
               "The computer restarts in %d seconds; programs still open are closed without saving. %s",
               kRestartWarningSeconds, why);
    ShowTrayBalloon(main, kRestartWarningCaption, text);
    Shown.balloon = true;
}

// No focus is set at the start: the user's work keeps the keyboard.
INT_PTR CALLBACK RestartWarningProc(HWND /*window*/, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG: return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_RESTARTWARN_NOW)
            EndWarning(RestartAnswer::GoAhead);
        else if (LOWORD(wParam) == IDC_RESTARTWARN_CANCEL)
            EndWarning(RestartAnswer::Cancel);
        return TRUE;
    case WM_TIMER: OnCountdownTurn(); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

bool ShowRestartWarning(const MainWindowState &main, const char *why)
{
    if (why == nullptr)
        why = "";
    if (Shown.window == nullptr) {
        // No owner: the warning stays on show whatever the main window does.
        HWND window = CreateDialogParamA(main.instance, "RESTARTWARN", nullptr, RestartWarningProc, 0);
        if (window == nullptr)
            return false;
        Shown.window = window;
        Shown.mainWindow = main.window;
        Shown.lastTurn = Platform.GetTickCount();
        SetDlgItemTextA(window, IDC_RESTARTWARN_WHAT, kWhat);
        ShowCountdown(kRestartWarningSeconds);
        SetTimer(window, kCountdownTimer, kCountdownTurnMs, nullptr);
        AddModelessWindow(window);  // Tab, Enter and Esc through its dialog manager
        PlaceBesideWindow(window, main.window, LineUp::Centre);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        SayInTheTray(main, why);
    }
    SetDlgItemTextA(Shown.window, IDC_RESTARTWARN_WHY, why);
    return true;
}

HWND RestartWarningWindow() { return Shown.window; }

void CancelRestartWarning() { EndWarning(RestartAnswer::Cancel); }

void WithdrawRestartWarning() { EndWarning(RestartAnswer::Withdrawn); }
