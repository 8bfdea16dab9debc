#include "buttons/button_list.h"

INT_PTR CALLBACK ConfigWins(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 1);
        return FALSE;
    default:
        return FALSE;
    }
}
