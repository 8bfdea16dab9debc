// The program's windows open beside the main window, on its monitor, and leave its buttons in view
// (the rule of common/place_rule.h, fed with the work area of the main window's monitor).
#pragma once
#include <windows.h>

#include "common/place_rule.h"

// The controls of main that the program's other windows leave in view (its buttons); read when a
// window is placed, so they may move or grow meanwhile. A second call names the main window anew.
void KeepInView(HWND main, const int *controls, int count);

// Moves window (at its size as made, or as small as least when it may be made smaller, first no
// smaller than reads where that is larger) beside main, within the work area of main's monitor,
// leaving in view the controls KeepInView named (or the whole main window when it named none for
// main); moves main too where only that leaves them in view. False, with the window left where it
// is, when main is not on show (hidden in the notification area, minimised) or not a window.
bool PlaceBesideWindow(HWND window, HWND main, LineUp lineUp, SIZE least = SIZE{0, 0}, SIZE reads = SIZE{0, 0});

// A dialog of the main window (its owner) opens beside it, centred on it along that side.
bool PlaceBesideOwner(HWND dialog);
