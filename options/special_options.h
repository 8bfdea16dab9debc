// The special options dialog (template PROCFG).
#pragma once
#include <windows.h>

#include <cstdint>

// The settings in force that the dialog edits: the caller passes a copy as the dialog's lParam and
// applies it when the dialog ends with IDOK; at Cancel the copy is left as it was given.
struct SpecialOptionsChoice {
    int32_t RotateHosts;
    int32_t StopErrorCount;
};

// lParam: the SpecialOptionsChoice to edit. Ends with IDOK or IDCANCEL.
INT_PTR CALLBACK SpecialOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
