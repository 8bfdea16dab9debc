// Sizes laid out in pixels at 96 dots per inch, scaled to the dots per inch a window is shown at,
// so that a window at 150 % or 200 % holds its text as it does at 100 %.
#pragma once
#include <windows.h>

constexpr int kBaseDpi = 96;

// The dots per inch a window is shown at: its monitor's where the system tells it per window,
// otherwise the screen's. Never below 96.
int DpiOf(HWND window);

// pixels at 96 dpi, at dpi.
inline int ScaledForDpi(int pixelsAt96, int dpi) { return MulDiv(pixelsAt96, dpi, kBaseDpi); }
