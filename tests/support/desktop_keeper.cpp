// Keeps Wine's virtual desktop alive between test programs: a small window that waits until the
// test run ends (the run stops it with wineserver -k).
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA keeper = {};
    keeper.lpfnWndProc = DefWindowProcA;
    keeper.hInstance = instance;
    keeper.lpszClassName = "TetherDesktopKeeper";
    RegisterClassA(&keeper);
    CreateWindowA("TetherDesktopKeeper", "desktop keeper", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, instance,
                  nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
