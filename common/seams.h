// The platform calls a test must not make for real (the clock setting, a restart, a beep, a box
// that waits for a person, a file picker, the help viewer), the failures that cannot be provoked
// otherwise, and the clocks. Production code calls through this table only; each entry
// defaults to the real call and adds no behaviour.
#pragma once
#include <winsock.h>
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

struct PlatformSeams {
    DWORD(WINAPI *GetTickCount)();
    // The millisecond clock without the 32-bit wrap (GetTickCount64; before Vista, GetTickCount
    // carried past its wraps).
    ULONGLONG(WINAPI *GetTickCount64)();
    // The computer's clock, UTC: what a recorded clock setting moves in a test.
    void(WINAPI *GetSystemTimeAsFileTime)(LPFILETIME now);
    int(WINAPI *MessageBoxA)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
    BOOL(WINAPI *MessageBeep)(UINT type);
    BOOL(WINAPI *Shell_NotifyIconA)(DWORD action, PNOTIFYICONDATAA data);
    // Opens (HELP_CONTENTS) or closes (HELP_QUIT) the help file; stands where WinHelpA stood. The
    // viewer is the program's own, above this layer: InstallHelpViewer names it.
    BOOL (*ShowHelp)(HWND owner, LPCSTR helpFile, UINT command);
    // SetSystemTime (UTC) with the system-time right turned on for the call alone; on failure
    // GetLastError tells why.
    BOOL(WINAPI *SetSystemTime)(const SYSTEMTIME *time);
    BOOL (*RestartComputer)();  // ExitWindowsEx(EWX_REBOOT | EWX_FORCE) with the shutdown right
    UINT(WINAPI *WinExec)(LPCSTR commandLine, UINT show);
    BOOL(WINAPI *GetOpenFileNameA)(LPOPENFILENAMEA record);
    BOOL(WINAPI *GetSaveFileNameA)(LPOPENFILENAMEA record);
    // The wide picker, for a file of any name (a folder the code page cannot write).
    BOOL(WINAPI *GetSaveFileNameW)(LPOPENFILENAMEW record);
    SOCKET(PASCAL *socket)(int family, int type, int protocol);
    int(PASCAL *WSAAsyncSelect)(SOCKET s, HWND window, u_int message, long events);
    int(PASCAL *getsockname)(SOCKET s, struct sockaddr *name, int *length);
    HANDLE(PASCAL *WSAAsyncGetHostByName)(HWND window, u_int message, const char *name, char *buffer, int length);
    // Keeps the computer from sleeping (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) or lets it sleep again
    // (ES_CONTINUOUS alone): a test must not change how the machine it runs on sleeps.
    EXECUTION_STATE(WINAPI *SetThreadExecutionState)(EXECUTION_STATE flags);
    // A second start's switches posted to the running copy: a post the system refuses (a copy
    // running with higher rights) cannot be provoked otherwise.
    BOOL(WINAPI *PostMessageA)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

extern PlatformSeams Platform;

// Puts every entry back to the real call (tests use it between cases).
void RestorePlatformSeams();

// Makes showHelp the real ShowHelp, now and after every RestorePlatformSeams.
void InstallHelpViewer(BOOL (*showHelp)(HWND owner, LPCSTR helpFile, UINT command));
