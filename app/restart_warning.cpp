#include "app/restart_warning.h"

#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "resources/resource.h"

namespace {

constexpr UINT_PTR kCountdownTimer = 1;
// The seconds left are read off the millisecond clock at every turn, so a late turn shows the right
// count; four turns a second put each change on the screen within a quarter of a second.
constexpr UINT kCountdownTurnMs = 250;
constexpr DWORD kWarningMs = static_cast<DWORD>(kRestartWarningSeconds) * 1000;

constexpr const char kWhat[] =
    "TetherPro32 is about to restart the computer. Every program still open is closed without saving its work.";

struct Warning {
    HWND window = nullptr;
    DWORD shownAt = 0;   // the millisecond clock when the countdown began
    int secondsShown = -1;
    bool balloon = false;  // the notification-area icon is saying it too
};
Warning Shown;

// The main window's modal loop offers keys to its own dialog only: while the warning is up, the keys
// meant for it go through its dialog manager here, so Tab, Enter and Esc work in it.
HHOOK WarningKeysHook = nullptr;

LRESULT CALLBACK OfferKeysToTheWarning(int code, WPARAM removal, LPARAM lParam)
{
    MSG *message = reinterpret_cast<MSG *>(lParam);
    HWND warning = Shown.window;
    if (code == HC_ACTION && removal == PM_REMOVE && warning != nullptr && message->message >= WM_KEYFIRST &&
        message->message <= WM_KEYLAST && (message->hwnd == warning || IsChild(warning, message->hwnd)) &&
        IsDialogMessageA(warning, message))
        message->message = WM_NULL;
    return CallNextHookEx(WarningKeysHook, code, removal, lParam);
}

int SecondsLeft()
{
    DWORD elapsed = Platform.GetTickCount() - Shown.shownAt;
    if (elapsed >= kWarningMs)
        return 0;
    return static_cast<int>((kWarningMs - elapsed + 999) / 1000);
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

// The window goes first, so that whatever the answer reports finds no warning on show.
void EndWarning(bool goAhead)
{
    HWND window = Shown.window;
    if (window == nullptr)
        return;
    bool balloon = Shown.balloon;
    Shown = Warning{};
    if (WarningKeysHook != nullptr) {
        UnhookWindowsHookEx(WarningKeysHook);
        WarningKeysHook = nullptr;
    }
    KillTimer(window, kCountdownTimer);
    DestroyWindow(window);
    if (balloon)
        ShowTrayBalloon(App.MainWindow, "", "");
    if (goAhead)
        App.core.GoAheadWithRestart();
    else
        App.core.CancelRestart();
}

void OnCountdownTurn()
{
    int seconds = SecondsLeft();
    if (seconds == 0)
        EndWarning(true);
    else
        ShowCountdown(seconds);
}

void SayInTheTray(const char *why)
{
    HWND main = App.MainWindow;
    bool hidden = main == nullptr || !IsWindowVisible(main) || IsIconic(main);
    if (!hidden || !App.TrayIconShown)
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
    case WM_INITDIALOG:
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_RESTARTWARN_NOW)
            EndWarning(true);
        else if (LOWORD(wParam) == IDC_RESTARTWARN_CANCEL)
            EndWarning(false);
        return TRUE;
    case WM_TIMER:
        OnCountdownTurn();
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

bool ShowRestartWarning(const char *why)
{
    if (why == nullptr)
        why = "";
    if (Shown.window == nullptr) {
        // No owner: the warning stays on show whatever the main window does.
        HWND window = CreateDialogParamA(App.instance, "RESTARTWARN", nullptr, RestartWarningProc, 0);
        if (window == nullptr)
            return false;
        Shown.window = window;
        Shown.shownAt = Platform.GetTickCount();
        SetDlgItemTextA(window, IDC_RESTARTWARN_WHAT, kWhat);
        ShowCountdown(kRestartWarningSeconds);
        SetTimer(window, kCountdownTimer, kCountdownTurnMs, nullptr);
        WarningKeysHook = SetWindowsHookExA(WH_GETMESSAGE, OfferKeysToTheWarning, nullptr, GetCurrentThreadId());
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        SayInTheTray(why);
    }
    SetDlgItemTextA(Shown.window, IDC_RESTARTWARN_WHY, why);
    return true;
}

HWND RestartWarningWindow() { return Shown.window; }

void CancelRestartWarning() { EndWarning(false); }
