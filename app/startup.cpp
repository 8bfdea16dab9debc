#include "app/startup.h"

#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/system_error.h"
#include "common/text_rules.h"

namespace {

// In the session's namespace: every start by this user on this desktop session meets the same one.
constexpr const char kOneCopyMutex[] = "Local\\TetherPro32.OneRunningCopy";
// How long a second start waits for the window of a copy that is still starting.
constexpr DWORD kRunningCopyWaitMs = 10000;
constexpr DWORD kRunningCopyPollMs = 50;
constexpr int kStartUpFailedCode = 1;

DWORD RegisterCopy(WNDCLASSEXA &copy, const char *name)
{
    copy.lpszClassName = name;
    if (RegisterClassExA(&copy) != 0)
        return 0;
    DWORD error = GetLastError();
    return error == ERROR_CLASS_ALREADY_EXISTS ? 0 : error;
}

}  // namespace

DWORD RegisterTetherClasses(HINSTANCE instance, HICON programIcon, const char *baseClass)
{
    WNDCLASSEXA tether = {};
    tether.cbSize = sizeof tether;
    if (!GetClassInfoExA(nullptr, baseClass, &tether)) {
        DWORD error = GetLastError();
        return error != 0 ? error : ERROR_CLASS_DOES_NOT_EXIST;
    }
    tether.cbSize = sizeof tether;
    tether.hInstance = instance;
    tether.hIcon = programIcon;
    tether.hIconSm = programIcon;
    tether.cbClsExtra = 0;
    tether.cbWndExtra = DLGWINDOWEXTRA;
    DWORD error = RegisterCopy(tether, "TetherClass");
    return error != 0 ? error : RegisterCopy(tether, kMainWindowClass);
}

bool BecomeTheRunningCopy(unique_handle &guard, const CommandLine &line)
{
    guard.reset();
    DWORD start = GetTickCount();
    for (;;) {
        unique_handle mutex(CreateMutexA(nullptr, FALSE, kOneCopyMutex));
        DWORD error = GetLastError();
        if (mutex && error != ERROR_ALREADY_EXISTS) {
            guard = std::move(mutex);
            return true;
        }
        if (!mutex && error != ERROR_ACCESS_DENIED)
            return true;  // no mutex to be had: run rather than refuse to start
        if (line.count == 0 ? RestoreRunningCopy() : SendSwitchesToRunningCopy(line))
            return false;
        // The other copy is still making its window, or is ending (its mutex goes with it).
        if (GetTickCount() - start >= kRunningCopyWaitMs)
            return false;
        Sleep(kRunningCopyPollMs);
    }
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

bool SendSwitchesToRunningCopy(const CommandLine &line)
{
    HWND running = FindWindowA(kMainWindowClass, nullptr);
    if (running == nullptr)
        return false;
    // Only a program the user started may bring a window to the front: this one lends the
    // running copy that right for its /show.
    if (line.Has(Switch::Show)) {
        DWORD process = 0;
        GetWindowThreadProcessId(running, &process);
        AllowSetForegroundWindow(process);
    }
    for (size_t i = 0; i < line.count; ++i)
        PostMessageA(running, SwitchMessage(), static_cast<WPARAM>(line.switches[i]), 0);
    return true;
}

int StartUpFailed(const char *what, DWORD error)
{
    char reason[256];
    DescribeSystemError(error, reason, sizeof reason);
    char text[400];
    FormatText(text, sizeof text, "TetherPro32 could not %s, and ends.\n%s", what, reason);
    Platform.MessageBoxA(nullptr, text, kProgramTitle, MB_OK | MB_ICONERROR);
    return kStartUpFailedCode;
}

int RunMainDialog(HINSTANCE instance, const char *templateName)
{
    SetLastError(0);
    INT_PTR result = DialogBoxParamA(instance, templateName, nullptr, MainDialogProc, 0);
    if (result == -1)
        return StartUpFailed("open its main window", GetLastError());
    return 0;
}
