// Start-up steps shared by the program's entry point and its tests.
#pragma once
#include <windows.h>

#include "app/switches.h"
#include "common/unique_handle.h"

// The dialog class the program's classes copy.
constexpr const char kDialogBaseClass[] = "BorDlg_Gray";

// Registers the program's window classes, copies of the gray dialog class with the program icon:
// "TetherClass", and "TetherPro", the class the main window's template names. Returns 0 when both
// exist (a class this program registered before counts), else the system's error code.
DWORD RegisterTetherClasses(HINSTANCE instance, HICON programIcon, const char *baseClass = kDialogBaseClass);

// One running copy per session, decided by a named mutex so that two starts at once still give one
// window. True when this start is the one copy: guard then holds the mutex until the program ends.
// False when another copy runs: it has been brought back, or has been handed the switches of line
// when there are any (its window waited for while it is still starting, within a deadline), and
// this start must end.
bool BecomeTheRunningCopy(unique_handle &guard, const CommandLine &line = CommandLine{});

// Hands the switches to the running copy, in order; true when its window was found.
bool SendSwitchesToRunningCopy(const CommandLine &line);

// A copy already running is brought back (restored from the taskbar or the notification area);
// true when its window was found.
bool RestoreRunningCopy();

// Says in a box that start-up could not do what, with the system's message for error; returns the
// exit code the program then ends with (non-zero).
int StartUpFailed(const char *what, DWORD error);

// Runs the main dialog from its template until Exit; the exit code: 0 after Exit, non-zero (and a
// box saying so) when the dialog could not be made.
int RunMainDialog(HINSTANCE instance, const char *templateName);
