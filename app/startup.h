// Start-up steps shared by the program's entry point and its tests.
#pragma once
#include <windows.h>

#include "app/switches.h"
#include "common/unique_handle.h"

// The program's own later loads of libraries by name look in the system's folder alone, never
// beside the program (a DLL planted in the Downloads folder it was started from), where the system
// offers it (SetDefaultDllDirectories: Windows 8 on, Windows 7 and Vista with their update). True
// when restricted so.
bool RestrictLibraryLoadsToSystemFolder();

// The dialog class the program's classes copy.
constexpr const char kDialogBaseClass[] = "BorDlg_Gray";

// Registers the program's window classes, copies of the gray dialog class with the program icon:
// "TetherClass", and "TetherPro", the class the main window's template names. Returns 0 when both
// exist (a class this program registered before counts), else the system's error code.
DWORD RegisterTetherClasses(HINSTANCE instance, HICON programIcon, const char *baseClass = kDialogBaseClass);

// One running copy per session, decided by a named mutex so that two starts at once still give one
// window. True when this start is the one copy: guard then holds the mutex until the program ends,
// and line keeps the switches this copy is to do (those after the last /exit). False when this
// start must end, with exitCode: 0 when the running copy was brought back or took the switches
// (after /exit: once it has ended), 1 when it does not answer within a deadline (said in a box,
// but not with /tray), refused a switch, or did not end after /exit. Switches after an /exit that
// ended the running copy are this start's own: it becomes the copy and does them.
bool BecomeTheRunningCopy(unique_handle &guard, CommandLine &line, int &exitCode);

// The main window of a running TetherPro32: the program's class, its title, and a process that runs
// this program, under whatever name its file has (the same file name as this one's, or a version
// record that names this program). Another program's window of the class is none of these.
HWND FindRunningCopy();
bool IsRunningCopyWindow(HWND window);

// What a start says when a copy holds the one-copy mutex but shows no main window in time.
constexpr const char kRunningCopyNoAnswer[] = "TetherPro32 is already running but does not answer.";

// Hands the switches to the running copy's window, in order; false when a post was refused.
bool SendSwitchesToRunningCopy(HWND running, const CommandLine &line);

// A copy already running is brought back (restored from the taskbar or the notification area).
void RestoreRunningCopy(HWND running);

// Says in a box that start-up could not do what, with the system's message for error; returns the
// exit code the program then ends with (non-zero).
int StartUpFailed(const char *what, DWORD error);

struct MainWindowState;
// Runs the main dialog from its template, with main as its record, until Exit; the exit code: 0
// after Exit, non-zero (and a box saying so) when the dialog could not be made.
int RunMainDialog(MainWindowState &main, const char *templateName);
