// The dialogs and message boxes the program has open, for an /exit that must not wait on them.
#pragma once
#include <windows.h>

// Closes, as their Cancel (or Esc) would, every dialog and message box open on the thread of
// window: the windows of a dialog's kind that another window of the program owns (the option
// dialogs, their file pickers, the confirmations, Probe History's boxes). The innermost is closed
// first; each modal loop then ends as the message after this one comes.
void CancelOpenDialogs(HWND window);
