// Where the window opens: the size and place it was last left with ([Special] HistoryLeft,
// HistoryTop, HistoryWidth, HistoryHeight), as long as its caption can still be reached.
#pragma once
#include <windows.h>

// The smallest the window can be made (at 96 dpi; scaled to the window's), small enough to stand
// beside the main window's buttons on a screen of 1024 x 768 at 200 %; a kept size below it is none.
constexpr int kHistoryMinWidth = 480;
constexpr int kHistoryMinHeight = 320;
// Made lower than this to open beside the main window, its plot would be a strip: the main window
// is moved to make it room, where the screen has it, before the window is made lower still.
constexpr int kHistoryReadsHeight = 420;

// The kept place, when there is one and its caption can be reached: at least 100 pixels of the
// caption's strip, its whole height, on one screen's work area (not under the taskbar, not off the
// edge). False: the window opens at its first place.
bool KeptHistoryPlace(RECT &place);

// The first place, where none is kept: beside the main window (owner), made smaller (no smaller
// than the least size) where the screen holds it beside the main window's buttons no other way, and
// with the main window moved where only that keeps its plot from being made a strip.
void PlaceHistoryBeside(HWND window, HWND owner);

// Keeps the window's place as the restored window's, so a window closed minimised or maximised
// opens again at its normal size.
void KeepHistoryPlace(HWND window);
