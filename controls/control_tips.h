// Tips of a window's controls: a short text shown when the mouse rests on a control.
#pragma once
#include <windows.h>

struct ControlTip {
    int id;
    const char *text;  // kept by the caller for the window's life
};

// Gives the controls of window their tips, in one tip window that window owns (and so takes with
// it). The first call loads the common controls from the system's folder. False when the tip window
// cannot be made; the controls work on without their tips.
bool AddControlTips(HWND window, const ControlTip *tips, int count);

// The tip of a control of window, or empty (tests read it).
void ReadControlTip(HWND window, int id, char *out, size_t size);
