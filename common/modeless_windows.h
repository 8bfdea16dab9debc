// The program's modeless windows (the restart warning, the probe history, the help viewer) and
// their keys. The main window is a modal dialog, so every loop the GUI thread runs is a modal one
// of the platform's (the main window's, an option dialog's, a message box's, a file picker's), and
// its dialog manager takes keys only for its own dialog. A window in this list is offered each key
// meant for it before the loop hands the key on, as a modeless dialog's own message loop does:
// first to the window's accelerators, if it has any, then to its dialog manager (IsDialogMessage),
// which moves the focus along the controls with WS_TABSTOP in the order they were made (Tab,
// Shift+Tab), presses a button at its underlined letter, sends the default button's command (or
// IDOK) at Enter and IDCANCEL at Esc. A window says what those commands do; the list knows no
// window.
#pragma once
#include <windows.h>

// A window joins when it opens and leaves when it closes (at WM_DESTROY at the latest).
// accelerators, which the caller owns and keeps until the window leaves, may be null. False when
// the list is full or the offering cannot be set up; the window then works without its keys.
bool AddModelessWindow(HWND window, HACCEL accelerators = nullptr);
void RemoveModelessWindow(HWND window);

// Offers a key to the window of the list it is meant for (the window or one of its controls);
// true when that window took it, and the loop must not hand it on.
bool OfferToModelessWindows(MSG &message);
