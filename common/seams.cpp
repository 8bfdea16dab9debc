#include "common/seams.h"

#include "app/help_viewer.h"

// Enables a right the account holds but the process token has off by default; an account without
// it is left as it is, and the call that needs it is then refused.
static void EnablePrivilege(const char *name)
{
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges = {};
        if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        }
        CloseHandle(token);
    }
}

// Restarting needs SE_SHUTDOWN_NAME enabled in the process token on Windows; without it the
// request is refused. The result is not looked at by the caller.
static BOOL RealRestartComputer()
{
    EnablePrivilege(SE_SHUTDOWN_NAME);
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}

// Setting the clock needs SE_SYSTEMTIME_NAME enabled, once per process.
static BOOL WINAPI RealSetLocalTime(const SYSTEMTIME *time)
{
    static bool rightEnabled = false;
    if (!rightEnabled) {
        EnablePrivilege(SE_SYSTEMTIME_NAME);
        rightEnabled = true;
    }
    return ::SetLocalTime(time);
}

static const PlatformSeams RealPlatform = {
    ::GetTickCount,
    ::MessageBoxA,
    ::MessageBeep,
    ::Shell_NotifyIconA,
    ShowHelpFile,
    RealSetLocalTime,
    RealRestartComputer,
    ::WinExec,
    ::GetOpenFileNameA,
    ::GetSaveFileNameA,
    ::socket,
    ::WSAAsyncSelect,
    ::getsockname,
    ::WSAAsyncGetHostByName,
};

PlatformSeams Platform = RealPlatform;

void RestorePlatformSeams() { Platform = RealPlatform; }
