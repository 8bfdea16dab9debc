// Our own small custom-control library: a gray dialog class and picture, check, radio and shade
// controls. Classes: "BorDlg_Gray", "BorBtn", "BorCheck", "BorRadio", "BorShade".
#pragma once
#include <windows.h>

#include "controls/bwcc_styles.h"

// Registers the classes (global, so a lookup without an instance finds them). Start-up calls it
// before anything reads the dialog class, as a control library does when it is loaded.
void BwccAttach(HINSTANCE instance);

// The library's published calls. BWCCRegister may be called any number of times.
BOOL WINAPI BWCCRegister(HINSTANCE instance);
// The version (0x0100) once every class is registered, else 0.
WORD WINAPI BWCCGetVersion();

// The dialog face colour the gray dialogs paint with.
COLORREF BwccFaceColor();
