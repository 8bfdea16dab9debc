#include "app/open_dialogs.h"

namespace {

// A dialog, a message box or a file picker: a window of the dialog class, or of a class made from
// it (the dialog manager's extra bytes), that is owned, as a modal window always is.
bool IsOpenDialog(HWND window)
{
    if (GetWindow(window, GW_OWNER) == nullptr)
        return false;
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpA(name, "#32770") == 0 || GetClassLongPtrA(window, GCL_CBWNDEXTRA) >= DLGWINDOWEXTRA;
}

constexpr int kMostOpen = 32;
struct OpenDialogs {
    HWND windows[kMostOpen] = {};
    int count = 0;
};

BOOL CALLBACK CollectOpenDialog(HWND window, LPARAM found)
{
    auto &open = *reinterpret_cast<OpenDialogs *>(found);
    if (open.count < kMostOpen && IsOpenDialog(window))
        open.windows[open.count++] = window;
    return TRUE;
}

}  // namespace

void CancelOpenDialogs(HWND window)
{
    // Collected first: a dialog that ends takes its window out of the list being walked.
    OpenDialogs open;
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), CollectOpenDialog, reinterpret_cast<LPARAM>(&open));
    // Topmost first: a modal window lies above the one it was opened from.
    for (int i = 0; i < open.count; ++i)
        if (IsWindow(open.windows[i]))
            SendMessageA(open.windows[i], WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
