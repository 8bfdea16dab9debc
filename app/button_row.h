// The main window's row of buttons (Go, Stop, Exit, Help) as the rest of the program meets it.
#pragma once
#include <windows.h>

// Their Alt keys (the underlined letters of their captions, which the faces do not show) said in
// their tips, made when first wanted; and the row kept in view by the program's other windows as they open.
void SetUpButtonRow(HWND window);
