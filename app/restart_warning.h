// The warning before a restart for errors: a small window on top of every other, shown without
// taking the focus from the user's work, that counts down and then lets the restart go ahead.
#pragma once
#include <windows.h>

struct MainWindowState;

constexpr int kRestartWarningSeconds = 30;
constexpr const char kRestartWarningCaption[] = "TetherPro32 - Restart";

// Shows the warning, with why the restart is made; a warning already on show keeps its countdown
// and takes the new reason. The count runs only while the warning is surely on show: a turn of its
// timer after a long gap (the computer slept, no power message said so) tells the probe core of
// the sleep, which drops the restart. Its end answers the probe core: GoAheadWithRestart when the
// count reaches 0 or at "Restart now", CancelRestart at "Cancel restart" or the close box. While the
// main window is hidden, the notification-area icon says the same in a balloon. The answers go to
// main's core, which outlives the warning (Exit and the window's end take the warning away).
// False when the window could not be made.
bool ShowRestartWarning(MainWindowState &main, const char *why);

// The warning on show, or null.
HWND RestartWarningWindow();

// Ends a warning on show as "Cancel restart" does: Go and Exit during the countdown.
void CancelRestartWarning();

// Takes a warning on show away without answering the probe core, which has dropped the restart
// itself (the computer went to sleep).
void WithdrawRestartWarning();
