// Where the window opens: the size and place it was last left with ([Special] HistoryLeft,
// HistoryTop, HistoryWidth, HistoryHeight), as long as its caption can still be reached.
#pragma once
#include <windows.h>

// The smallest the window can be made; a kept size below it is none.
constexpr int kHistoryMinWidth = 480;
constexpr int kHistoryMinHeight = 360;

// The kept place, when there is one and its caption can be reached: at least 100 pixels of the
// caption's strip, its whole height, on one screen's work area (not under the taskbar, not off the
// edge). False: the window opens at its first place.
bool KeptHistoryPlace(RECT &place);

// The first place, where none is kept: beside the main window (owner), made smaller (no smaller
// than the least size) where the screen holds it beside the main window's buttons no other way.
void PlaceHistoryBeside(HWND window, HWND owner);

// Keeps the window's place as the restored window's, so a window closed minimised or maximised
// opens again at its normal size.
void KeepHistoryPlace(HWND window);
