// Another program that borrows the main window's class: two windows of the class "TetherPro", one
// with the program's title and one with another, in a process whose file is not TetherPro32's and
// whose version record (when it has one) names another program. It counts the switches it is
// sent and, closed, ends with their number as its exit code.
#include <windows.h>

#include <initializer_list>

#include "app/window_switches.h"
#include "common/program_identity.h"

namespace {

UINT switchMessage = 0;
int switchesTaken = 0;

LRESULT CALLBACK BorrowedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == switchMessage) {
        ++switchesTaken;
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(switchesTaken);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    switchMessage = RegisterWindowMessageA(kSwitchMessageName);
    WNDCLASSA borrowed = {};
    borrowed.lpfnWndProc = BorrowedProc;
    borrowed.hInstance = instance;
    borrowed.lpszClassName = "TetherPro";
    if (switchMessage == 0 || RegisterClassA(&borrowed) == 0)
        return 100;
    HWND named = CreateWindowExA(0, kMainWindowClass, kProgramTitle, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                                 nullptr, instance, nullptr);
    HWND untitled = CreateWindowExA(0, "TetherPro", "Some other program", WS_OVERLAPPEDWINDOW, 20, 20, 200, 100,
                                    nullptr, nullptr, instance, nullptr);
    if (named == nullptr || untitled == nullptr)
        return 100;
    // Above every other window, where a search by class alone finds them first.
    for (HWND window : {untitled, named})
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    DestroyWindow(named);
    DestroyWindow(untitled);
    return static_cast<int>(message.wParam);
}
