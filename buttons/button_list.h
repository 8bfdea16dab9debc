// The button list dialog (template ENUMWINS): picks buttons in other programs' windows from a
// scan of the running windows, and keeps the list of buttons to press.
#pragma once
#include <windows.h>

INT_PTR CALLBACK ConfigWins(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Callbacks of the two scans: each lists a titled window in its combo box and returns FALSE to
// end the scan once that list is full. extra is always 0.
BOOL CALLBACK EnumWins(HWND window, LPARAM extra);
BOOL CALLBACK EnumChildWins(HWND window, LPARAM extra);
