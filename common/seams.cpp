#include "common/seams.h"

#include "common/unique_handle.h"

// Enables a right the account holds but the process token has off by default; an account without
// it is left as it is, and the call that needs it is then refused.
static void EnablePrivilege(const char *name)
{
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
        return;
    unique_handle token(opened);
    TOKEN_PRIVILEGES privileges = {};
    if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
}

// Restarting needs SE_SHUTDOWN_NAME enabled in the process token on Windows; without it the
// request is refused. The result is not looked at by the caller.
static BOOL RealRestartComputer()
{
    EnablePrivilege(SE_SHUTDOWN_NAME);
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}

// Setting the clock needs SE_SYSTEMTIME_NAME enabled in the process token. It is turned on for
// this one call and put back as it was, so the process holds the right no longer than it needs it.
// The error of the setting (ERROR_PRIVILEGE_NOT_HELD when the account lacks the right) is what the
// caller reads from GetLastError.
static BOOL WINAPI RealSetSystemTime(const SYSTEMTIME *time)
{
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened))
        return ::SetSystemTime(time);
    unique_handle token(opened);
    TOKEN_PRIVILEGES wanted = {};
    TOKEN_PRIVILEGES previous = {};
    DWORD previousSize = 0;
    bool adjusted = false;
    if (LookupPrivilegeValueA(nullptr, SE_SYSTEMTIME_NAME, &wanted.Privileges[0].Luid)) {
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // The previous state lists only what was changed: nothing when the right was already on
        // or is not held at all.
        adjusted =
            AdjustTokenPrivileges(token.get(), FALSE, &wanted, sizeof previous, &previous, &previousSize) != FALSE;
    }
    BOOL set = ::SetSystemTime(time);
    DWORD error = GetLastError();
    if (adjusted && previous.PrivilegeCount > 0)
        AdjustTokenPrivileges(token.get(), FALSE, &previous, 0, nullptr, nullptr);
    token.reset();
    SetLastError(set ? ERROR_SUCCESS : error);
    return set;
}

// The file dialogs' library is loaded when a file dialog is first asked for, not at start-up:
// most runs never open one, and the library and what it brings in cost start-up time and memory.
// Once loaded it stays for the run.
static FARPROC FileDialogNamed(const char *name)
{
    static HMODULE library = LoadLibraryA("comdlg32.dll");
    return library != nullptr ? GetProcAddress(library, name) : nullptr;
}
template <typename Record> static BOOL CallFileDialog(const char *name, Record *record)
{
    FARPROC found = FileDialogNamed(name);
    if (found == nullptr)
        return FALSE;
    using FileDialog = BOOL(WINAPI *)(Record *);
    return reinterpret_cast<FileDialog>(reinterpret_cast<void (*)()>(found))(record);
}
static BOOL WINAPI LoadedGetOpenFileNameA(LPOPENFILENAMEA record) { return CallFileDialog("GetOpenFileNameA", record); }
static BOOL WINAPI LoadedGetSaveFileNameA(LPOPENFILENAMEA record) { return CallFileDialog("GetSaveFileNameA", record); }
static BOOL WINAPI LoadedGetSaveFileNameW(LPOPENFILENAMEW record) { return CallFileDialog("GetSaveFileNameW", record); }

// Windows XP has no GetTickCount64: there the 32-bit clock is carried past each wrap it is seen to
// make, which holds while it is read at least every 49 days.
static ULONGLONG WINAPI RealGetTickCount64()
{
    using TickCount64 = ULONGLONG(WINAPI *)();
    static const TickCount64 system = reinterpret_cast<TickCount64>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
    if (system != nullptr)
        return system();
    static DWORD lastReading = 0;
    static ULONGLONG wraps = 0;
    const DWORD reading = ::GetTickCount();
    if (reading < lastReading)
        wraps += 0x100000000ULL;
    lastReading = reading;
    return wraps + reading;
}

// Until the program names its help viewer there is none: the help file is not shown.
static BOOL NoHelpViewer(HWND, LPCSTR, UINT) { return FALSE; }

static PlatformSeams RealPlatform = {
    ::GetTickCount,
    RealGetTickCount64,
    ::GetSystemTimeAsFileTime,
    ::MessageBoxA,
    ::MessageBeep,
    ::Shell_NotifyIconA,
    NoHelpViewer,
    RealSetSystemTime,
    RealRestartComputer,
    ::WinExec,
    LoadedGetOpenFileNameA,
    LoadedGetSaveFileNameA,
    LoadedGetSaveFileNameW,
    ::socket,
    ::WSAAsyncSelect,
    ::getsockname,
    ::WSAAsyncGetHostByName,
    ::SetThreadExecutionState,
    ::PostMessageA,
};

PlatformSeams Platform = RealPlatform;

void RestorePlatformSeams() { Platform = RealPlatform; }

void InstallHelpViewer(BOOL (*showHelp)(HWND owner, LPCSTR helpFile, UINT command))
{
    RealPlatform.ShowHelp = showHelp != nullptr ? showHelp : NoHelpViewer;
    Platform.ShowHelp = RealPlatform.ShowHelp;
}
