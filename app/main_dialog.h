// The main window's dialog procedure: one message switch, each message handed to the part of the
// window whose job it is, and the Go, Stop and Exit buttons.
#pragma once
#include <windows.h>

#include "app/main_window.h"

// The main dialog procedure: every event of the program arrives here. The dialog is created with
// its MainWindowState as the creation parameter (DialogBoxParam, CreateDialogParam).
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
