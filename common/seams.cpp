#include "common/seams.h"

#include "app/help_viewer.h"

// Restarting needs SE_SHUTDOWN_NAME enabled in the process token on Windows; without it the
// request is refused. The result is not looked at by the caller.
static BOOL RealRestartComputer()
{
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges = {};
        if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        }
        CloseHandle(token);
    }
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}

static const PlatformSeams RealPlatform = {
    ::GetTickCount,
    ::MessageBoxA,
    ::MessageBeep,
    ::Shell_NotifyIconA,
    ShowHelpFile,
    ::SetLocalTime,
    RealRestartComputer,
    ::WinExec,
    ::GetOpenFileNameA,
    ::GetSaveFileNameA,
    ::socket,
    ::WSAAsyncSelect,
    ::getsockname,
};

PlatformSeams Platform = RealPlatform;

void RestorePlatformSeams() { Platform = RealPlatform; }
