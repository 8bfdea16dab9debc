// The button list dialog (template ENUMWINS): picks buttons in other programs' windows from a
// scan of the running windows, and keeps the list of buttons to press.
#pragma once
#include <windows.h>

INT_PTR CALLBACK ButtonListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The callback of both scans (EnumWindows and EnumChildWindows): adds a titled window to the combo
// box given as list and returns FALSE to end the scan once that list is full.
BOOL CALLBACK AddTitledWindowToList(HWND window, LPARAM list);
