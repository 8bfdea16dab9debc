// The benchmarks' floor: a dialog program with the one-second timer and nothing else, built as
// TetherPro32 is (statically, -mwindows). Each tick sets one text, as the online clock does.
#include <windows.h>

namespace {

constexpr int kTickText = 100;

void OnTick(HWND window)
{
    static UINT seconds = 0;
    SetDlgItemInt(window, kTickText, ++seconds, FALSE);
}

INT_PTR CALLBACK BareDialog(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetTimer(window, 1, 1000, nullptr);
        return TRUE;
    case WM_TIMER:
        OnTick(window);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(window, 0);
        return TRUE;
    case WM_CLOSE:
        EndDialog(window, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return static_cast<int>(DialogBoxParamA(instance, "BARE", nullptr, BareDialog, 0));
}
