// Start-up steps shared by the program's entry point and its tests.
#pragma once
#include <windows.h>

// Registers the program's window classes, copies of the gray dialog class with the program icon:
// "TetherClass", and "TetherPro", the class the main window's template names.
void RegisterTetherClasses(HINSTANCE instance, HICON programIcon);

// A copy already running is brought back (restored from the taskbar or the notification area);
// true when one was found and this start must end.
bool RestoreRunningCopy();
