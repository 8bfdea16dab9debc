// The button list dialog (template ENUMWINS).
#pragma once
#include <windows.h>

INT_PTR CALLBACK ConfigWins(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
