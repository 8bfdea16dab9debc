#include "app/startup.h"

#include "app/main_dialog.h"

void RegisterTetherClasses(HINSTANCE instance, HICON programIcon)
{
    WNDCLASSEXA tether = {};
    tether.cbSize = sizeof tether;
    GetClassInfoExA(nullptr, "BorDlg_Gray", &tether);
    tether.cbSize = sizeof tether;
    tether.hInstance = instance;
    tether.hIcon = programIcon;
    tether.hIconSm = programIcon;
    tether.cbClsExtra = 0;
    tether.cbWndExtra = DLGWINDOWEXTRA;
    tether.lpszClassName = "TetherClass";
    RegisterClassExA(&tether);
    tether.lpszClassName = kMainWindowClass;
    RegisterClassExA(&tether);
}

bool RestoreRunningCopy()
{
    HWND running = FindWindowA(kMainWindowClass, nullptr);
    if (running == nullptr)
        return false;
    if (IsIconic(running))
        ShowWindow(running, SW_RESTORE);
    // A copy hidden in the notification area is neither minimised nor visible: show it too.
    if (!IsWindowVisible(running))
        ShowWindow(running, SW_SHOWNORMAL);
    SetForegroundWindow(running);
    return true;
}
