#include "app/startup.h"

#include "app/main_dialog.h"
#include "app/version_record.h"
#include "app/window_switches.h"
#include "common/error_boxes.h"
#include "common/program_identity.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/window_class.h"

#include <cstring>

namespace {

// In the session's namespace: every start by this user on this desktop session meets the same one.
constexpr const char kOneCopyMutex[] = "Local\\TetherPro32.OneRunningCopy";
// How long a second start waits for the window of a copy that is still starting.
constexpr DWORD kRunningCopyWaitMs = 10000;
constexpr DWORD kRunningCopyPollMs = 50;
constexpr int kStartUpFailedCode = 1;

DWORD RegisterCopy(WNDCLASSEXA copy, const char *name)
{
    copy.lpszClassName = name;
    if (RegisterClassOnce(copy))
        return 0;
    DWORD error = GetLastError();
    return error != 0 ? error : ERROR_CLASS_DOES_NOT_EXIST;
}

}  // namespace

bool RestrictLibraryLoadsToSystemFolder()
{
    using SetDirectories = BOOL(WINAPI *)(DWORD flags);
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    const auto set = reinterpret_cast<SetDirectories>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
    return set != nullptr && set(kSearchSystem32);
}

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

namespace {

// Vista's right to ask a process its name, which even a process with higher rights grants.
constexpr DWORD kQueryLimitedInformation = 0x1000;
// How long the start that sent /exit waits for the running copy to end.
constexpr DWORD kRunningCopyEndMs = 10000;

using QueryFullImageName = BOOL(WINAPI *)(HANDLE process, DWORD flags, LPWSTR name, PDWORD size);
using ImageFileName = DWORD(WINAPI *)(HANDLE process, LPWSTR name, DWORD size);

template <typename Call> Call Found(HMODULE library, const char *name)
{
    FARPROC found = library != nullptr ? GetProcAddress(library, name) : nullptr;
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

// XP has no QueryFullProcessImageNameW: there its psapi's GetProcessImageFileNameW gives the file as
// a device path, whose last part is the file's name all the same. psapi is loaded from the system
// folder, never from beside the program.
ImageFileName XpImageFileName()
{
    static const ImageFileName call = [] {
        char path[MAX_PATH + 20] = {};
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return static_cast<ImageFileName>(nullptr);
        CopyText(path + length, sizeof path - length, "\\psapi.dll");
        return Found<ImageFileName>(LoadLibraryA(path), "GetProcessImageFileNameW");
    }();
    return call;
}

// The name of the program file the process runs, as Vista and later tell it, else as XP does.
bool ProgramFileOf(DWORD processId, wchar_t *path, DWORD size)
{
    static const QueryFullImageName query =
        Found<QueryFullImageName>(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameW");
    unique_handle process(
        OpenProcess(query != nullptr ? kQueryLimitedInformation : PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process)
        return false;
    DWORD length = size;
    if (query != nullptr && query(process.get(), 0, path, &length))
        return true;
    ImageFileName imageFileName = XpImageFileName();
    return imageFileName != nullptr && imageFileName(process.get(), path, size) != 0;
}

// The last part of a path: the file's name.
const wchar_t *FileNameOf(const wchar_t *path)
{
    const wchar_t *name = path;
    for (const wchar_t *c = path; *c != L'\0'; ++c)
        if (*c == L'\\' || *c == L'/')
            name = c + 1;
    return name;
}

// The one version record a program file carries.
constexpr WORD kVersionRecordId = 1;

// The names module's version record gives its program; false when it has none to be read. A file
// loaded as data may claim a record longer than the file: one that runs past what is mapped is none.
bool ProgramNamesOf(HMODULE module, ProgramNames &names)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kVersionRecordId), RT_VERSION);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const BYTE *block = loaded != nullptr ? static_cast<const BYTE *>(LockResource(loaded)) : nullptr;
    const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
    MEMORY_BASIC_INFORMATION region = {};
    if (block == nullptr || size == 0 || VirtualQuery(block, &region, sizeof region) != sizeof region ||
        region.State != MEM_COMMIT || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0)
        return false;
    const size_t readable =
        static_cast<size_t>(static_cast<const BYTE *>(region.BaseAddress) + region.RegionSize - block);
    return size <= readable && ReadProgramNames(block, size, names);
}

// This program's own record, read once; null when it has none.
const ProgramNames *OwnProgramNames()
{
    static ProgramNames names;
    static const bool read = ProgramNamesOf(GetModuleHandleA(nullptr), names);
    return read ? &names : nullptr;
}

// The record of the program file at path, loaded as data: nothing of it runs. Only a drive or
// network path is loaded, never a name a search would look for beside this program (nor XP's
// device path, which names no file to LoadLibraryExW).
bool ProgramNamesOfFile(const wchar_t *path, ProgramNames &names)
{
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool full =
        (path[0] != L'\0' && path[1] == L':' && separator(path[2])) || (separator(path[0]) && separator(path[1]));
    if (!full)
        return false;
    unique_hmodule file(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    return file && ProgramNamesOf(file.get(), names);
}

// The process runs this program: its program file has this program's file name, or a version
// record that names this program, as a copy renamed does ("TetherPro32 (1).exe", a browser's name
// for a second download). Another program that borrows the window class and title has neither.
bool RunsTheProgramFile(DWORD processId)
{
    wchar_t path[MAX_PATH * 2] = {};
    if (!ProgramFileOf(processId, path, MAX_PATH * 2 - 1))
        return false;  // a process that cannot be asked is not taken for the program
    wchar_t own[MAX_PATH * 2] = {};
    const DWORD ownLength = GetModuleFileNameW(nullptr, own, MAX_PATH * 2);
    if (ownLength > 0 && ownLength < MAX_PATH * 2 && lstrcmpiW(FileNameOf(path), FileNameOf(own)) == 0)
        return true;
    const ProgramNames *ours = OwnProgramNames();
    ProgramNames theirs;
    return ours != nullptr && ProgramNamesOfFile(path, theirs) && SameProgramNames(*ours, theirs);
}

// The switches after the last /exit: what a start with no copy running does itself.
CommandLine AfterLastExit(const CommandLine &line)
{
    CommandLine now = line;
    while (now.Has(Switch::Exit)) {
        CommandLine rest;
        SplitAfterFirstExit(now, rest);
        now = rest;
    }
    return now;
}

// Waits for the copy that was sent /exit to end, or, when its process cannot be waited on, for its
// window to go.
bool EndedInTime(HWND running, const unique_handle &process)
{
    if (process)
        return WaitForSingleObject(process.get(), kRunningCopyEndMs) == WAIT_OBJECT_0;
    DWORD start = GetTickCount();
    while (IsWindow(running)) {
        if (GetTickCount() - start >= kRunningCopyEndMs)
            return false;
        Sleep(kRunningCopyPollMs);
    }
    return true;
}

// The one copy that runs takes the switches; true when it took them all (after /exit: and ended).
bool HandOver(HWND running, const CommandLine &sent)
{
    if (sent.count == 0) {
        RestoreRunningCopy(running);
        return true;
    }
    unique_handle process;
    if (sent.Has(Switch::Exit)) {
        DWORD processId = 0;
        GetWindowThreadProcessId(running, &processId);
        process.reset(OpenProcess(SYNCHRONIZE, FALSE, processId));
    }
    if (!SendSwitchesToRunningCopy(running, sent))
        return false;
    return !sent.Has(Switch::Exit) || EndedInTime(running, process);
}

}  // namespace

bool BecomeTheRunningCopy(unique_handle &guard, CommandLine &line, int &exitCode)
{
    guard.reset();
    exitCode = 0;
    DWORD start = GetTickCount();
    for (;;) {
        unique_handle mutex(CreateMutexA(nullptr, FALSE, kOneCopyMutex));
        DWORD error = GetLastError();
        if ((mutex && error != ERROR_ALREADY_EXISTS) || (!mutex && error != ERROR_ACCESS_DENIED)) {
            // No copy runs (or no mutex is to be had: run rather than refuse to start). A copy
            // started only to end at /exit would run Auto start's Go for nothing.
            const bool exitGiven = line.Has(Switch::Exit);
            line = AfterLastExit(line);
            if (exitGiven && line.count == 0)
                return false;
            guard = std::move(mutex);
            return true;
        }
        if (HWND running = FindRunningCopy()) {
            CommandLine rest;
            CommandLine sent = SplitAfterFirstExit(line, rest);
            if (!HandOver(running, sent)) {
                exitCode = kStartUpFailedCode;
                return false;
            }
            if (rest.count == 0)
                return false;
            line = rest;  // the copy has ended: this start runs with what followed its /exit
            start = GetTickCount();
            continue;
        }
        // The other copy is still making its window, or is ending (its mutex goes with it), or
        // holds the mutex without a window at all.
        if (GetTickCount() - start >= kRunningCopyWaitMs) {
            if (!line.Has(Switch::Tray))
                Platform.MessageBoxA(nullptr, kRunningCopyNoAnswer, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
            exitCode = kStartUpFailedCode;
            return false;
        }
        Sleep(kRunningCopyPollMs);
    }
}

bool IsRunningCopyWindow(HWND window)
{
    char name[sizeof kMainWindowClass + 1] = {};
    if (window == nullptr || GetClassNameA(window, name, sizeof name) == 0 || lstrcmpA(name, kMainWindowClass) != 0)
        return false;
    char title[sizeof kProgramTitle + 1] = {};
    GetWindowTextA(window, title, sizeof title);
    if (strncmp(title, kProgramTitle, sizeof kProgramTitle - 1) != 0)
        return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId != 0 && RunsTheProgramFile(processId);
}

HWND FindRunningCopy()
{
    for (HWND window = FindWindowExA(nullptr, nullptr, kMainWindowClass, nullptr); window != nullptr;
         window = FindWindowExA(nullptr, window, kMainWindowClass, nullptr))
        if (IsRunningCopyWindow(window))
            return window;
    return nullptr;
}

void RestoreRunningCopy(HWND running)
{
    if (IsIconic(running))
        ShowWindow(running, SW_RESTORE);
    // A copy hidden in the notification area is neither minimised nor visible: show it too.
    if (!IsWindowVisible(running))
        ShowWindow(running, SW_SHOWNORMAL);
    SetForegroundWindow(running);
}

bool SendSwitchesToRunningCopy(HWND running, const CommandLine &line)
{
    // Only a program the user started may bring a window to the front: this one lends the
    // running copy that right for its /show.
    if (line.Has(Switch::Show)) {
        DWORD process = 0;
        GetWindowThreadProcessId(running, &process);
        AllowSetForegroundWindow(process);
    }
    for (size_t i = 0; i < line.count; ++i)
        if (!Platform.PostMessageA(running, SwitchMessage(), static_cast<WPARAM>(line.switches[i]), 0))
            return false;
    return true;
}

int StartUpFailed(const char *what, DWORD error)
{
    char failed[200];
    FormatText(failed, sizeof failed, "TetherPro32 could not %s, and ends.", what);
    ShowSystemErrorBox(nullptr, kProgramTitle, failed, error);
    return kStartUpFailedCode;
}

int RunMainDialog(MainWindowState &main, const char *templateName)
{
    SetLastError(0);
    INT_PTR result =
        DialogBoxParamA(main.instance, templateName, nullptr, MainDialogProc, reinterpret_cast<LPARAM>(&main));
    if (result == -1)
        return StartUpFailed("open its main window", GetLastError());
    return 0;
}
