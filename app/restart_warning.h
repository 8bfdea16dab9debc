// The warning before a restart for errors: a small window on top of every other, shown without
// taking the focus from the user's work, that counts down and then lets the restart go ahead.
#pragma once
#include <windows.h>

struct MainWindowState;

constexpr int kRestartWarningSeconds = 30;

// What the warning tells the main window it was shown beside, sent to that window (which answers
// the probe core): wParam a RestartAnswer; lParam, for Slept, the millisecond reading the computer
// was last seen awake at, and for the others, nonzero when the warning's balloon in the
// notification area is to go with it.
constexpr UINT WM_RESTART_ANSWER = WM_APP + 0x20;
enum class RestartAnswer : WPARAM {
    GoAhead = 1,  // the count reached 0, or "Restart now"
    Cancel,       // "Cancel restart" or the close box
    Slept,        // a turn of its timer came after a long gap: the computer slept unannounced
    Withdrawn,    // taken away without an answer (WithdrawRestartWarning)
};
constexpr const char kRestartWarningCaption[] = "TetherPro32 - Restart";

// Shows the warning, with why the restart is made; a warning already on show keeps its countdown
// and takes the new reason. The count runs only while the warning is surely on show: a turn of its
// timer after a long gap (the computer slept, no power message said so) tells the main window of
// the sleep. Its end tells the main window the answer (WM_RESTART_ANSWER). While the main window is
// hidden, the notification-area icon says the same in a balloon. The warning keeps only main's
// window, which outlives it (Exit and the window's end take the warning away). False when the
// window could not be made.
bool ShowRestartWarning(const MainWindowState &main, const char *why);

// The warning on show, or null.
HWND RestartWarningWindow();

// Ends a warning on show as "Cancel restart" does: Go and Exit during the countdown.
void CancelRestartWarning();

// Takes a warning on show away without an answer: the probe core has dropped the restart itself
// (the computer went to sleep).
void WithdrawRestartWarning();
