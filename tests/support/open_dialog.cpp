// Opens one of the option dialogs of a running TetherPro32 for a screenshot: posts the system-menu
// command to the main window (found by its class) and prints the dialog's screen rectangle as
// WIDTHxHEIGHT+LEFT+TOP once it shows. Usage: open_dialog.exe COMMAND CAPTION
#include <windows.h>

#include <cstdio>
#include <cstdlib>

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
    PostMessageA(main, WM_SYSCOMMAND, static_cast<WPARAM>(atoi(argv[1])), 0);
    HWND dialog = WaitForWindow(nullptr, argv[2], 10000);
    if (dialog == nullptr) {
        fprintf(stderr, "open_dialog: no window \"%s\"\n", argv[2]);
        return 1;
    }
    Sleep(500);  // let it paint
    RECT area;
    GetWindowRect(dialog, &area);
    printf("%ldx%ld+%ld+%ld\n", area.right - area.left, area.bottom - area.top, area.left, area.top);
    return 0;
}
