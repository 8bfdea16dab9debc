// Tips of a window's controls: a short text shown when the mouse rests on a control.
#pragma once
#include <windows.h>

struct ControlTip {
    int id;
    const char *text;  // kept by the caller for the window's life
};

// The tips of a window's controls, kept by the caller for the window's life.
struct ControlTipSet {
    const ControlTip *tips;
    int count;
};

// Gives the controls of window their tips, in one tip window that window owns (and so takes with
// it). The first call loads the common controls from the system's folder. False when the tip window
// cannot be made; the controls work on without their tips.
bool AddControlTips(HWND window, const ControlTip *tips, int count);

// Promises the controls of window their tips, made only when first wanted (MakeOfferedTips): a run
// that never rests the pointer on them never loads the common controls.
void OfferControlTips(HWND window, const ControlTipSet *set);

// Called by a control as the pointer moves over it (WM_MOUSEMOVE) or the keyboard reaches it
// (WM_SETFOCUS): when its window was offered tips and it is one of the tipped controls, the tips
// are made now, once, and a mouse move is handed to them so that the tip shows as the pointer rests.
void MakeOfferedTips(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// The tip of a control of window, or empty (tests read it).
void ReadControlTip(HWND window, int id, char *out, size_t size);
