#include "common/dpi.h"

namespace {

using DpiForWindow = UINT(WINAPI *)(HWND);

// Windows 10 1607 and later tell each window's dpi; older systems have one for the screen.
DpiForWindow WindowDpiCall()
{
    static const DpiForWindow call = [] {
        HMODULE user = GetModuleHandleA("user32.dll");
        return user != nullptr
            ? reinterpret_cast<DpiForWindow>(reinterpret_cast<void *>(GetProcAddress(user, "GetDpiForWindow")))
            : nullptr;
    }();
    return call;
}

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return kBaseDpi;
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

int DpiOf(HWND window)
{
    int dpi = 0;
    if (window != nullptr)
        if (DpiForWindow call = WindowDpiCall())
            dpi = static_cast<int>(call(window));
    if (dpi <= 0)
        dpi = ScreenDpi();
    return dpi < kBaseDpi ? kBaseDpi : dpi;
}
