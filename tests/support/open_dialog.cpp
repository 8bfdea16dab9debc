// Opens one of the option dialogs of a running TetherPro32 for a screenshot: posts the system-menu
// command to the main window (found by its class) and prints the dialog's screen rectangle as
// WIDTHxHEIGHT+LEFT+TOP once it shows. COMMAND "help" presses Help instead, and the rectangle
// holds the main window and the help viewer beside it, at its second topic; COMMAND "main" opens
// nothing and prints the main window's rectangle.
// Usage: open_dialog.exe COMMAND CAPTION
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/resource.h"

static HWND WaitForWindow(const char *className, const char *caption, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(className, caption);
        if (window != nullptr && IsWindowVisible(window))
            return window;
        if (GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(100);
    }
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: open_dialog.exe COMMAND CAPTION\n");
        return 2;
    }
    HWND main = WaitForWindow("TetherPro", nullptr, 20000);
    if (main == nullptr) {
        fprintf(stderr, "open_dialog: no TetherPro window\n");
        return 1;
    }
    if (strcmp(argv[1], "main") == 0) {
        Sleep(500);  // let it paint
        RECT area;
        GetWindowRect(main, &area);
        printf("%ldx%ld+%ld+%ld\n", area.right - area.left, area.bottom - area.top, area.left, area.top);
        return 0;
    }
    bool help = strcmp(argv[1], "help") == 0;
    if (help)
        PostMessageA(main, WM_COMMAND, IDC_TETHER_HELP, 0);
    else
        PostMessageA(main, WM_SYSCOMMAND, static_cast<WPARAM>(atoi(argv[1])), 0);
    HWND dialog = WaitForWindow(nullptr, argv[2], 10000);
    if (dialog == nullptr) {
        fprintf(stderr, "open_dialog: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (help) {
        // The second topic shows flowed paragraphs and a list.
        HWND topics = FindWindowExA(dialog, nullptr, "ListBox", nullptr);
        SendMessageA(topics, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(topics), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(topics));
    }
    Sleep(500);  // let it paint
    RECT area;
    GetWindowRect(dialog, &area);
    if (help) {
        RECT owner;
        GetWindowRect(main, &owner);
        UnionRect(&area, &area, &owner);
    }
    printf("%ldx%ld+%ld+%ld\n", area.right - area.left, area.bottom - area.top, area.left, area.top);
    return 0;
}
