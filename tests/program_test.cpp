// The built program itself, started as a user starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <string>
#include <vector>

#include <windows.h>
#include <tlhelp32.h>

#include "app/main_dialog.h"
#include "app/window_switches.h"
#include "app/startup.h"
#include "common/seams.h"
#include "resources/resource.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

// Starts the built executable in processes of its own and watches it from outside, through its
// windows, control texts, exit codes and the files it leaves. Most tests write settings into a
// directory, start a copy there, find its window by class, post messages or start a second copy
// with switches, then wait for processes to end. Only one copy runs at a time, so a copy left over
// would spoil the next test; the fixture therefore keeps its own handle to each process started
// and ends any that remain. Waits poll under a deadline, as the copies run at their own pace.
const char kProgram[] = TETHER_BINARY_DIR "/TetherPro32.exe";

// Holds the raw process and thread handles of one start. Nothing closes them on destruction, so
// each successful start is to be given to Release; a copy of this struct shares the same handles.
struct Started {
    PROCESS_INFORMATION process = {};
    bool ok = false;
};

// Every copy a test started, so that one a failed test leaves running is ended before the next.
std::vector<HANDLE> StartedHere;

// Starts the program (or another program file) as a user or a script starts it.
Started StartProgram(const char *directory = nullptr, const std::string &switches = "",
                     const std::string &program = kProgram)
{
    Started started;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + program + "\"";
    if (!switches.empty())
        commandLine += " " + switches;
    started.ok = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory,
                                &startup, &started.process) != FALSE;
    HANDLE kept = nullptr;
    if (started.ok &&
        DuplicateHandle(GetCurrentProcess(), started.process.hProcess, GetCurrentProcess(), &kept, 0, FALSE,
                        DUPLICATE_SAME_ACCESS))
        StartedHere.push_back(kept);

    return started;
}

// Closes the handles only; the process itself runs on if it has not ended. Resetting the struct
// makes a second call harmless.
void Release(Started &started)
{
    if (started.process.hThread)
        CloseHandle(started.process.hThread);
    if (started.process.hProcess)
        CloseHandle(started.process.hProcess);
    started = Started{};
}

// Compares the class name whole and with its case. It returns TRUE every time so that the
// enumeration goes through all top-level windows and the count is complete.
BOOL CALLBACK CountMainWindow(HWND window, LPARAM counter)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "TetherPro") == 0)
        ++*reinterpret_cast<int *>(counter);
    return TRUE;
}

// Hidden windows are counted too, so a copy in the notification area counts as one. Windows of
// other programs with the same class would also count, which is why the tests that make such
// windows do not use this.
int CountMainWindows()
{
    int count = 0;
    EnumWindows(CountMainWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Asks the process handle with a zero wait on each turn, so PumpUntil keeps control between the
// questions. The answer is kept in a local variable and says whether the process has ended, not
// why the waiting stopped.
bool Exited(const Started &started, DWORD timeoutMs)
{
    bool done = false;
    PumpUntil([&] { return done = WaitForSingleObject(started.process.hProcess, 0) == WAIT_OBJECT_0; }, timeoutMs);
    return done;
}

class BuiltProgramTest : public ProgramTest {
  protected:
    // Runs after a failed assertion too, when the test body has returned before its Release calls.
    void TearDown() override
    {
        for (HANDLE process : StartedHere) {
            // A zero wait that times out means the process still runs. That is reported as a
            // failure even if the test body passed, since a test is expected to end what it
            // starts.
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
                ADD_FAILURE() << "a started copy was still running";
                TerminateProcess(process, 1);
                // TerminateProcess returns before the process is gone. Waiting here keeps its
                // window and its one-copy mutex from being met by the next test.
                WaitForSingleObject(process, 10000);
            }
            CloseHandle(process);
        }
        StartedHere.clear();
        // Left to the end, after the started copies have been dealt with.
        ProgramTest::TearDown();
    }
};

TEST_F(BuiltProgramTest, StartsAndASecondStartBringsBackTheRunningCopy)
{
    ASSERT_EQ(CountMainWindows(), 0);
    Started first = StartProgram();
    ASSERT_TRUE(first.ok) << kProgram;
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); }, 20000));
    char title[128] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "TetherPro32 v3.1");

    // Hidden in the notification area, then started again.
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(window); }, 10000));
    Started second = StartProgram();
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(Exited(second, 20000)) << "the second start ends by itself";
    DWORD code = 1;
    GetExitCodeProcess(second.process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) && !IsIconic(window); }, 10000))
        << "the running copy is shown again";
    EXPECT_EQ(CountMainWindows(), 1);
    Release(second);

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Exited(first, 20000)) << "closing the window ends the program";
    GetExitCodeProcess(first.process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    Release(first);
}

// Whether the process has the library loaded, by its file name.
bool ProcessHasModule(DWORD process, const wchar_t *name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &module); more && !found; more = Module32NextW(snapshot, &module))
        found = lstrcmpiW(module.szModule, name) == 0;
    CloseHandle(snapshot);
    return found;
}

// The buttons' tips, and with them the common controls, come when the pointer first rests on a
// button: a start alone leaves comctl32 unloaded.
TEST_F(BuiltProgramTest, StartsWithoutTheCommonControlsUntilATipIsWanted)
{
    SetCursorPos(0, 0);  // not over a button of the window to come
    Started program = StartProgram();
    ASSERT_TRUE(program.ok) << kProgram;
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); }, 20000));
    // The window's start-up done: a message sent through its queue is answered after it.
    SendMessageA(window, WM_NULL, 0, 0);
    const DWORD id = program.process.dwProcessId;
    EXPECT_FALSE(ProcessHasModule(id, L"comctl32.dll")) << "loaded at the start";

    PostMessageA(GetDlgItem(window, IDC_TETHER_GO), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(PumpUntil([&] { return ProcessHasModule(id, L"comctl32.dll"); }, 10000))
        << "the pointer on Go makes the tips";

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Exited(program, 20000));
    Release(program);
}

// Reads the window's own text when the id is 0, else the text of the control with that id. Text
// beyond 599 characters is cut.
std::string WindowText(HWND window, int id = 0)
{
    char text[600] = {};
    if (id == 0)
        GetWindowTextA(window, text, sizeof text);
    else
        GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// The servers stand on the real ports of the two services, 80 for WWW and 13 for DayTime, so the
// test needs both ports free. They listen before the program starts, and the settings are in place
// before it reads them.
TEST_F(BuiltProgramTest, KeepsTheConnectionAliveAgainstLoopbackServers)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer daytime(13, SendThenClose("Tue Dec 22 01:00:00 2026\r\n"));
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(daytime);
    WriteSettings("[Default]\r\nAutoStart=1\r\nInterval=20\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n"
                  "Service=DayTime\r\nGoMin=99\r\n");
    Started program = StartProgram(directory.c_str());
    ASSERT_TRUE(program.ok);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr; }, 20000));

    // The first probe goes at Go, and is a WWW one; the next, an interval later, uses DayTime.
    int wwwWhenDaytimeCame = -1;
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (daytime.Accepted() > 0 && wwwWhenDaytimeCame < 0)
                wwwWhenDaytimeCame = www.Accepted();
            // The server finishing is not enough, as the program still has to read the reply and
            // update its count; the text of control 111 shows that it has.
            return daytime.Finished() > 0 && WindowText(window, 111) == "2";
        },
        90000))
        << "sent " << WindowText(window, 110) << ", received " << WindowText(window, 111);
    EXPECT_EQ(wwwWhenDaytimeCame, 1) << "the first probe went to port 80";
    EXPECT_EQ(WindowText(window, 110), "2");
    EXPECT_EQ(WindowText(window, 111), "2");
    std::string title = WindowText(window);
    // A search backwards from position 0 can match only at the beginning, so this asks whether the
    // title starts with the text. The time online that follows changes and is not compared.
    EXPECT_EQ(title.rfind("TetherPro32 v3.1 online for ", 0), 0u) << title;
    EXPECT_EQ(title.substr(title.size() - 15), "; @IP 127.0.0.1") << title;
    EXPECT_NE(WindowText(window, 120).find("Time from 127.0.0.1: Tue Dec 22 01:00:00 2026"), std::string::npos)
        << WindowText(window, 120);
    EXPECT_EQ(ReadFileBytes(directory + "\\MYIP.TXT"), "127.0.0.1");
    EXPECT_NE(ReadFileBytes(directory + "\\tether.err").find("NEW SESSION STARTED"), std::string::npos);

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Exited(program, 20000));
    Release(program);
}

// The names of the DLLs an image imports, read from its import table as the loader reads it.
std::vector<std::string> ImportedDlls(const char *path)
{
    std::vector<std::string> names;
    // Maps the file laid out as for running, but without loading what it imports or calling its
    // entry point. Offsets in the headers can then simply be added to the base address.
    HMODULE image = LoadLibraryExA(path, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (image == nullptr)
        return names;
    const BYTE *base = reinterpret_cast<const BYTE *>(image);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    // IMAGE_NT_HEADERS has the layout of this test's own build, so the program must be built for
    // the same word size.
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress != 0) {
        // The import table has no count; an entry whose name offset is 0 ends it. DLLs loaded on
        // demand are listed in another directory and do not appear here.
        for (const auto *entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
             entry->Name != 0; ++entry) {
            std::string name = reinterpret_cast<const char *>(base + entry->Name);
            // DLL names ignore case, so upper case lets the caller compare them directly. The cast
            // to unsigned char is needed because toupper is undefined for negative values.
            for (char &c : name)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            names.push_back(name);
        }
    }
    // The names were copied into strings, so they outlive the mapping.
    FreeLibrary(image);
    return names;
}

TEST(BuiltProgram, TakesWinsockFromWs2_32Only)
{
    // WSOCK32.dll is looked for beside the program first, where a planted copy would run;
    // WS2_32.dll is a known DLL, loaded only from the system's folder.
    std::vector<std::string> dlls = ImportedDlls(kProgram);
    // An empty list would let the WSOCK32 check below pass without having read anything.
    ASSERT_FALSE(dlls.empty()) << "no import table read from " << kProgram;
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), "WS2_32.DLL"), dlls.end());
    EXPECT_EQ(std::find(dlls.begin(), dlls.end(), "WSOCK32.DLL"), dlls.end());
}

// The program imports only DLLs that Windows takes from its system folder alone (its known DLLs):
// the loader looks for any other beside the program first, where one planted in the Downloads folder
// the program was started from would run inside it. Any other library is loaded when first needed,
// by its full path in the system folder (comctl32 for the buttons' tips).
TEST(BuiltProgram, ImportsOnlyDllsTheSystemTakesFromItsOwnFolder)
{
    const std::vector<std::string> known = {"ADVAPI32.DLL", "COMDLG32.DLL", "GDI32.DLL",  "KERNEL32.DLL", "MSVCRT.DLL",
                                            "OLE32.DLL",    "SHELL32.DLL",  "USER32.DLL", "WS2_32.DLL"};
    std::vector<std::string> dlls = ImportedDlls(kProgram);
    ASSERT_FALSE(dlls.empty()) << "no import table read from " << kProgram;
    for (const std::string &dll : dlls)
        EXPECT_NE(std::find(known.begin(), known.end(), dll), known.end())
            << dll << " is looked for beside the program";
}

// The start restricts the program's own loads by name to the system folder, where the system offers
// it: a library beside the program is then not taken, one of the system's still is.
TEST(BuiltProgram, LibrariesByNameComeFromTheSystemFolderOnceTheStartRestrictsThem)
{
    HMODULE planted = LoadLibraryW(L"planted_library.dll");
    ASSERT_NE(planted, nullptr) << "a library beside the program is found by its name before: " << GetLastError();
    FreeLibrary(planted);
    ASSERT_TRUE(RestrictLibraryLoadsToSystemFolder()) << "this system offers no SetDefaultDllDirectories";
    EXPECT_EQ(LoadLibraryW(L"planted_library.dll"), nullptr) << "taken from beside the program";
    EXPECT_NE(LoadLibraryW(L"comdlg32.dll"), nullptr) << "the system's own: " << GetLastError();
}

TEST_F(BuiltProgramTest, TwoStartsAtOnceGiveOneWindow)
{
    ASSERT_EQ(CountMainWindows(), 0);
    Started first = StartProgram();
    Started second = StartProgram();  // before the first has made its window
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    // One of the two ends by itself, with 0, once it has brought the other back.
    Started *ended = nullptr;
    Started *running = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (WaitForSingleObject(first.process.hProcess, 0) == WAIT_OBJECT_0)
                ended = &first, running = &second;
            else if (WaitForSingleObject(second.process.hProcess, 0) == WAIT_OBJECT_0)
                ended = &second, running = &first;
            return ended != nullptr;
        },
        30000))
        << "neither start ended";
    DWORD code = 1;
    GetExitCodeProcess(ended->process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); }, 20000));
    EXPECT_EQ(WaitForSingleObject(running->process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the other runs on";
    EXPECT_EQ(CountMainWindows(), 1);

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Exited(*running, 20000));
    Release(first);
    Release(second);
}

TEST_F(BuiltProgramTest, AutoStartWithMinimiseZeroStartsHiddenInTheTray)
{
    WriteSettings("[Default]\r\nAutoStart=1\r\nGoMin=0\r\nInterval=600\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    Started program = StartProgram(directory.c_str());
    ASSERT_TRUE(program.ok);
    // Idle for input: the dialog manager has made its first showing, when the queue first ran empty.
    ASSERT_EQ(WaitForInputIdle(program.process.hProcess, 20000), 0u);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return WindowText(window, 110) == "1"; }, 20000)) << "Go ran, and probed at once";
    EXPECT_FALSE(IsWindowVisible(window)) << "the window stays in the notification area";
    EXPECT_EQ(WaitForSingleObject(program.process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // A second start brings it back from there.
    Started second = StartProgram();
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(Exited(second, 20000));
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 10000));
    Release(second);

    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Exited(program, 20000));
    Release(program);
}

// Begins at 259, the value Windows also gives for a process that still runs. A failed query and a
// process not yet ended thus both differ from the 0, 1 and 2 the tests expect.
DWORD ExitCode(const Started &started)
{
    DWORD code = 259;
    GetExitCodeProcess(started.process.hProcess, &code);
    return code;
}

// Control 201 is disabled while probing goes on, so its state tells from outside whether /go or
// /stop has taken effect. It can be read while the window is hidden.
bool Probing(HWND window) { return !IsWindowEnabled(GetDlgItem(window, 201)); }

TEST_F(BuiltProgramTest, SwitchesGoToTheRunningCopyAndTheSecondStartEndsWithZero)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    ASSERT_EQ(CountMainWindows(), 0);
    Started first = StartProgram(directory.c_str());
    ASSERT_TRUE(first.ok);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); }, 20000));
    struct Step {
        const char *switches;
        std::function<bool()> done;
    } steps[] = {
        {"/go", [&] { return Probing(window) && WindowText(window, 110) == "1"; }},  // probing at once
        {"/TRAY", [&] { return !IsWindowVisible(window) && Probing(window); }},
        {"-show", [&] { return IsWindowVisible(window) != FALSE; }},
        {"/stop /tray", [&] { return !Probing(window) && !IsWindowVisible(window); }},
        {"/show", [&] { return IsWindowVisible(window) != FALSE; }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.switches);
        Started second = StartProgram(nullptr, step.switches);
        ASSERT_TRUE(second.ok);
        EXPECT_TRUE(Exited(second, 20000)) << "the second start ends by itself";
        EXPECT_EQ(ExitCode(second), 0u);
        EXPECT_TRUE(PumpUntil(step.done, 20000));
        EXPECT_EQ(CountMainWindows(), 1);
        Release(second);
    }

    Started exit = StartProgram(nullptr, "/exit");
    ASSERT_TRUE(exit.ok);
    EXPECT_TRUE(Exited(exit, 20000));
    EXPECT_EQ(ExitCode(exit), 0u);
    EXPECT_TRUE(Exited(first, 20000)) << "/exit ends the running copy";
    EXPECT_EQ(ExitCode(first), 0u);
    Release(exit);
    Release(first);
}

TEST_F(BuiltProgramTest, WithNoCopyRunningTheProgramStartsThenDoesTheSwitches)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    ASSERT_EQ(CountMainWindows(), 0);
    Started program = StartProgram(directory.c_str(), "/go /tray");
    ASSERT_TRUE(program.ok);
    ASSERT_EQ(WaitForInputIdle(program.process.hProcess, 20000), 0u);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr; }, 20000));
    EXPECT_TRUE(PumpUntil([&] { return Probing(window) && WindowText(window, 110) == "1"; }, 20000))
        << "probing, from Go's first tick";
    EXPECT_FALSE(IsWindowVisible(window)) << "hidden in the notification area from the start";

    Started exit = StartProgram(nullptr, "/exit");
    ASSERT_TRUE(exit.ok);
    EXPECT_TRUE(Exited(exit, 20000));
    EXPECT_TRUE(Exited(program, 20000));
    EXPECT_EQ(ExitCode(program), 0u);
    Release(exit);
    Release(program);

    // /exit with nothing running ends at once, and starts nothing.
    Started alone = StartProgram(directory.c_str(), "/exit");
    ASSERT_TRUE(alone.ok);
    EXPECT_TRUE(Exited(alone, 20000));
    EXPECT_EQ(ExitCode(alone), 0u);
    EXPECT_EQ(CountMainWindows(), 0);
    Release(alone);
}

HWND ShownMainWindow()
{
    HWND window = nullptr;
    PumpUntil([&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); },
              20000);
    return window;
}

BOOL CALLBACK CollectMainClassWindow(HWND window, LPARAM found)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "TetherPro") == 0)
        reinterpret_cast<std::vector<HWND> *>(found)->push_back(window);
    return TRUE;
}

// The shown windows of the main window's class in process, top first.
std::vector<HWND> MainClassWindowsOf(DWORD process)
{
    std::vector<HWND> all;
    EnumWindows(CollectMainClassWindow, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> of;
    for (HWND window : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process && IsWindowVisible(window))
            of.push_back(window);
    }
    return of;
}

// Other programs that borrow the main window's class (tests/support/class_borrower.cpp), each with
// a window of the program's title and one of another, above every other window: one program with
// no version record, one whose record names another program. Closed, each tells how many
// switches it was sent.
class ForeignPrograms {
  public:
    ForeignPrograms()
    {
        for (const char *file : {"class_borrower.exe", "class_borrower_with_record.exe"}) {
            Foreign foreign = {file, StartProgram(nullptr, "", std::string(TETHER_BINARY_DIR "/tests/") + file), {}};
            const DWORD process = foreign.started.process.dwProcessId;
            if (foreign.started.ok)
                PumpUntil([&] { return (foreign.windows = MainClassWindowsOf(process)).size() == 2; }, 20000);
            programs_.push_back(foreign);
        }
    }
    ~ForeignPrograms() { SwitchesTaken(); }
    ForeignPrograms(const ForeignPrograms &) = delete;
    ForeignPrograms &operator=(const ForeignPrograms &) = delete;

    bool Ready() const
    {
        for (const Foreign &foreign : programs_)
            if (!foreign.started.ok || foreign.windows.size() != 2)
                return false;
        return true;
    }
    // Each window, named by its program's file and its title.
    std::vector<std::pair<std::string, HWND>> Windows() const
    {
        std::vector<std::pair<std::string, HWND>> windows;
        for (const Foreign &foreign : programs_)
            for (HWND window : foreign.windows) {
                char title[64] = {};
                GetWindowTextA(window, title, sizeof title);
                windows.emplace_back(std::string(foreign.file) + ": \"" + title + "\"", window);
            }
        return windows;
    }
    bool Owns(HWND window) const
    {
        for (const Foreign &foreign : programs_)
            if (std::find(foreign.windows.begin(), foreign.windows.end(), window) != foreign.windows.end())
                return true;
        return false;
    }
    // Closes the programs; the switches they were sent, in all (-1 when one did not end).
    int SwitchesTaken()
    {
        int taken = 0;
        for (Foreign &foreign : programs_) {
            if (!foreign.started.ok)
                continue;
            for (HWND window : foreign.windows)
                PostMessageA(window, WM_CLOSE, 0, 0);
            DWORD code = 0;
            if (WaitForSingleObject(foreign.started.process.hProcess, 20000) != WAIT_OBJECT_0 ||
                !GetExitCodeProcess(foreign.started.process.hProcess, &code))
                taken = -1;
            else if (taken >= 0)
                taken += static_cast<int>(code);
            Release(foreign.started);
        }
        return taken;
    }

  private:
    struct Foreign {
        const char *file;
        Started started;
        std::vector<HWND> windows;
    };
    std::vector<Foreign> programs_;
};

// The running copy's main window, found among other programs' windows of its class.
HWND RunningCopyWindow(const Started &copy)
{
    std::vector<HWND> shown;
    PumpUntil([&] { return !(shown = MainClassWindowsOf(copy.process.dwProcessId)).empty(); }, 20000);
    return shown.empty() ? nullptr : shown.front();
}

TEST_F(BuiltProgramTest, SwitchesReachOnlyTheMainWindowOfARunningTetherPro32)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    Started first = StartProgram(directory.c_str());
    ASSERT_TRUE(first.ok);
    ASSERT_NE(ShownMainWindow(), nullptr);
    ForeignPrograms foreign;
    ASSERT_TRUE(foreign.Ready());
    HWND window = RunningCopyWindow(first);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(foreign.Owns(FindWindowExA(nullptr, nullptr, "TetherPro", nullptr)))
        << "a search by the class alone finds another program's window first";
    for (const auto &borrowed : foreign.Windows())
        EXPECT_FALSE(IsRunningCopyWindow(borrowed.second)) << borrowed.first;
    // This test program is not TetherPro32.exe by its file's name: the running copy's record
    // tells it is the program.
    EXPECT_TRUE(IsRunningCopyWindow(window));
    EXPECT_EQ(FindRunningCopy(), window);

    Started go = StartProgram(nullptr, "/go");
    ASSERT_TRUE(go.ok);
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(go.process.hProcess, 0) == WAIT_OBJECT_0; }, 20000));
    EXPECT_EQ(ExitCode(go), 0u);
    EXPECT_TRUE(PumpUntil([&] { return Probing(window); }, 20000)) << "the running copy took /go";
    Started exit = StartProgram(nullptr, "/exit");
    ASSERT_TRUE(exit.ok);
    EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(exit.process.hProcess, 0) == WAIT_OBJECT_0; }, 20000));
    EXPECT_EQ(ExitCode(exit), 0u);
    EXPECT_TRUE(Exited(first, 20000)) << "the running copy took /exit";
    EXPECT_EQ(foreign.SwitchesTaken(), 0) << "another program's windows got switches";
    Release(go);
    Release(exit);
    Release(first);
}

// The program copied under another file name into the test's own folder, as a browser names a
// second download; empty when it could not be copied.
std::string CopyOfTheProgram(const std::string &folder, const char *name)
{
    const std::string path = folder + "\\" + name;
    return CopyFileA(kProgram, path.c_str(), FALSE) ? path : std::string();
}

// A copy of the program is the program whatever its file is named: a second start of either
// reaches the one that runs, and another program's windows of the class still get nothing.
TEST_F(BuiltProgramTest, ARenamedCopyAndTheProgramFileReachEachOtherAsTheRunningCopy)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    const std::string renamed = CopyOfTheProgram(directory, "TetherPro32 (1).exe");
    ASSERT_FALSE(renamed.empty()) << GetLastError();
    const struct Row {
        const char *label;
        std::string running;
        std::string startedAgain;
    } rows[] = {
        {"the renamed copy started again", renamed, renamed},
        {"the renamed copy started while the program file runs", kProgram, renamed},
        {"the program file started while the renamed copy runs", renamed, kProgram},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Started first = StartProgram(directory.c_str(), "", row.running);
        ASSERT_TRUE(first.ok) << row.running;
        HWND window = RunningCopyWindow(first);
        ASSERT_NE(window, nullptr);
        ForeignPrograms foreign;  // above the copy's window
        ASSERT_TRUE(foreign.Ready());
        const int foreignWindows = static_cast<int>(foreign.Windows().size());
        const struct Step {
            const char *switches;
            std::function<bool()> done;
        } steps[] = {
            {"/tray", [&] { return !IsWindowVisible(window); }},  // as the Run value starts it
            {"", [&] { return IsWindowVisible(window) != FALSE; }},
            {"/go", [&] { return Probing(window); }},
            {"/tray", [&] { return !IsWindowVisible(window); }},
            {"/show", [&] { return IsWindowVisible(window) != FALSE; }},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string("second start with \"") + step.switches + "\"");
            Started second = StartProgram(nullptr, step.switches, row.startedAgain);
            ASSERT_TRUE(second.ok);
            EXPECT_TRUE(Exited(second, 20000)) << "the second start ends by itself";
            EXPECT_EQ(ExitCode(second), 0u);
            EXPECT_TRUE(PumpUntil(step.done, 20000));
            EXPECT_EQ(CountMainWindows() - foreignWindows, 1);
            Release(second);
        }
        Started exit = StartProgram(nullptr, "/exit", row.startedAgain);
        ASSERT_TRUE(exit.ok);
        EXPECT_TRUE(Exited(exit, 20000));
        EXPECT_EQ(ExitCode(exit), 0u);
        EXPECT_TRUE(Exited(first, 20000)) << "/exit ends the running copy";
        EXPECT_EQ(ExitCode(first), 0u);
        Release(exit);
        Release(first);
        EXPECT_EQ(foreign.SwitchesTaken(), 0) << "another program's windows got switches";
    }
}

// The one-copy mutex held without a main window, as a copy that hangs in its start-up holds it.
TEST_F(BuiltProgramTest, ACopyThatShowsNoWindowIsSaidNotToAnswerAndTheStartEndsWithOne)
{
    unique_handle held(CreateMutexA(nullptr, FALSE, "Local\\TetherPro32.OneRunningCopy"));
    ASSERT_TRUE(held);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ForeignPrograms foreign;  // which are not a running copy either
    ASSERT_TRUE(foreign.Ready());
    struct Row {
        const char *switches;
        bool box;
    } rows[] = {{"", true}, {"/go", true}, {"/tray", false}, {"/go /tray", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.switches);
        Started start = StartProgram(directory.c_str(), row.switches);
        ASSERT_TRUE(start.ok);
        HWND box = nullptr;
        bool ended = false;
        ASSERT_TRUE(PumpUntil(
            [&] {
                box = FindWindowA("#32770", "TetherPro32 v3.1");
                ended = WaitForSingleObject(start.process.hProcess, 0) == WAIT_OBJECT_0;
                return box != nullptr || ended;
            },
            30000));
        if (row.box) {
            ASSERT_NE(box, nullptr) << "no box";
            std::string text;
            PumpUntil(
                [&] {
                    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
                        if (WindowText(child).find("TetherPro32") != std::string::npos)
                            text = WindowText(child);
                    return !text.empty();
                },
                5000);
            EXPECT_EQ(text, "TetherPro32 is already running but does not answer.");
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(Exited(start, 20000));
        } else {
            EXPECT_EQ(box, nullptr) << "no box with /tray";
            EXPECT_TRUE(ended);
        }
        EXPECT_EQ(ExitCode(start), 1u);
        Release(start);
    }
    EXPECT_EQ(foreign.SwitchesTaken(), 0);
}

// What a running copy has open when /exit comes, opened as a user opens it.
struct OpenWhat {
    const char *label;
    UINT message;
    WPARAM wParam;
    int thenPressed;  // a button of what opened, which opens more; 0 for none
};

// Carries the owner to look for into the enumeration and the window found back out, through the
// single parameter Windows passes along.
struct OwnedSearch {
    HWND owner;
    HWND found;
};

// Accepts only visible windows, as a window may also own hidden ones the user never sees.
// Returning FALSE at the first match stops the enumeration.
BOOL CALLBACK FindOwned(HWND window, LPARAM param)
{
    auto &search = *reinterpret_cast<OwnedSearch *>(param);
    if (GetWindow(window, GW_OWNER) == search.owner && IsWindowVisible(window))
        search.found = window;
    return search.found == nullptr;
}

// Null when nothing is open yet, so callers can poll it. For a dialog that has opened another, the
// dialog itself is the owner to pass.
HWND OwnedWindowOf(HWND owner)
{
    OwnedSearch search = {owner, nullptr};
    EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Each row leaves a modal window open, in one case a file picker on top of a dialog, and /exit
// must get through all of them. The host in the settings is not in the host list, so the + button
// has something new to confirm.
TEST_F(BuiltProgramTest, ExitClosesWhatIsOpenAndTheStartEndsOnceTheCopyHasEnded)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=new.tether.test\r\nHostList=127.0.0.1;\r\n");
    const OpenWhat rows[] = {
        {"the confirmation of + (a message box)", WM_COMMAND, 103, 0},
        {"Tether Pro Options", WM_SYSCOMMAND, 400, 0},
        {"Tether Pro Options with its file picker for the IP file", WM_SYSCOMMAND, 400, 101},
        {"Program Buttons to Press", WM_SYSCOMMAND, 401, 0},
    };
    for (const OpenWhat &row : rows) {
        SCOPED_TRACE(row.label);
        Started first = StartProgram(directory.c_str());
        ASSERT_TRUE(first.ok);
        HWND window = ShownMainWindow();
        ASSERT_NE(window, nullptr);
        // Posted rather than sent: a sent message would not return until the modal window it opens
        // is closed, and the test would wait for ever.
        PostMessageA(window, row.message, row.wParam, 0);
        HWND open = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (open = OwnedWindowOf(window)) != nullptr; }, 20000)) << "nothing opened";
        if (row.thenPressed != 0) {
            PostMessageA(open, WM_COMMAND, static_cast<WPARAM>(row.thenPressed), 0);
            HWND picker = nullptr;
            // The picker belongs to the options dialog, not to the main window, so the search goes
            // one level further down.
            ASSERT_TRUE(PumpUntil([&] { return (picker = OwnedWindowOf(open)) != nullptr; }, 20000))
                << "no file picker opened";
        }

        Started exit = StartProgram(nullptr, "/exit");
        ASSERT_TRUE(exit.ok);
        EXPECT_TRUE(Exited(exit, 30000));
        EXPECT_EQ(ExitCode(exit), 0u);
        // A zero wait on purpose. The start that sent /exit has just ended, so the running copy
        // must already be gone at this moment, without any further grace.
        EXPECT_EQ(WaitForSingleObject(first.process.hProcess, 0), static_cast<DWORD>(WAIT_OBJECT_0))
            << "the start that sent /exit ends only once the copy has ended";
        EXPECT_TRUE(Exited(first, 20000));
        EXPECT_EQ(ExitCode(first), 0u);
        Release(exit);
        Release(first);
    }
}

// Switches work from left to right: /exit ends the copy that is running, and what follows is done
// by the new start, which takes its place.
TEST_F(BuiltProgramTest, SwitchesAfterExitStartTheProgramAfresh)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    Started first = StartProgram(directory.c_str());
    ASSERT_TRUE(first.ok);
    // The first copy must have its window before the next start, so that there is something to
    // receive the /exit.
    ASSERT_NE(ShownMainWindow(), nullptr);

    Started again = StartProgram(directory.c_str(), "/exit /go");
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(Exited(first, 20000)) << "/exit ended the running copy";
    // Looks for the window by the process of the second start, which proves that this start stayed
    // and did not hand /go to the old copy.
    HWND window = RunningCopyWindow(again);
    ASSERT_NE(window, nullptr) << "the start that sent /exit runs as the copy now";
    EXPECT_TRUE(PumpUntil([&] { return Probing(window); }, 20000)) << "and does its /go";
    EXPECT_EQ(CountMainWindows(), 1);

    Started exit = StartProgram(nullptr, "/exit");
    ASSERT_TRUE(exit.ok);
    EXPECT_TRUE(Exited(exit, 20000));
    EXPECT_EQ(ExitCode(exit), 0u);
    EXPECT_TRUE(Exited(again, 20000));
    EXPECT_EQ(ExitCode(again), 0u);
    Release(exit);
    Release(again);
    Release(first);

    // With no copy running, what follows the last /exit is this start's own.
    Started fresh = StartProgram(directory.c_str(), "/go /exit /go");
    ASSERT_TRUE(fresh.ok);
    window = RunningCopyWindow(fresh);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Probing(window); }, 20000));
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Exited(fresh, 20000));
    EXPECT_EQ(ExitCode(fresh), 0u);
    Release(fresh);
}

// A copy that takes /exit but does not end within the deadline: its thread held still.
TEST_F(BuiltProgramTest, ACopyThatDoesNotEndAfterExitEndsTheStartWithOne)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    Started first = StartProgram(directory.c_str());
    ASSERT_TRUE(first.ok);
    HWND window = ShownMainWindow();
    ASSERT_NE(window, nullptr);
    // GetWindowThreadProcessId returns the id of the thread that made the window, the one that
    // handles its messages. Suspended, it leaves window and mutex in place and posted messages in
    // its queue, which looks like a copy that hangs.
    unique_handle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr)));
    ASSERT_TRUE(thread);
    ASSERT_NE(SuspendThread(thread.get()), static_cast<DWORD>(-1));

    Started exit = StartProgram(nullptr, "/exit");
    ASSERT_TRUE(exit.ok);
    // The result is kept and judged only after the thread runs again, and the 30 seconds leave
    // room for the start's own 10-second limit.
    bool ended = Exited(exit, 30000);
    ResumeThread(thread.get());
    EXPECT_TRUE(ended);
    EXPECT_EQ(ExitCode(exit), 1u) << "the copy did not end within 10 seconds";
    // The /exit posted during the standstill is still in the queue, so the copy ends normally
    // although the start has given up on it.
    EXPECT_TRUE(Exited(first, 20000)) << "the copy does its /exit once it runs again";
    EXPECT_EQ(ExitCode(first), 0u);
    Release(exit);
    Release(first);
}

// Fails as the system does, with FALSE and the error set, so the caller meets both signs of a
// refused post.
BOOL WINAPI RefusedPost(HWND, UINT, WPARAM, LPARAM)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// This test program is a second start: a post the system refuses (as to a copy that runs with
// higher rights) ends the start with 1.
TEST_F(BuiltProgramTest, ASwitchWhosePostIsRefusedEndsTheStartWithOne)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    Started first = StartProgram(directory.c_str());
    ASSERT_TRUE(first.ok);
    HWND window = ShownMainWindow();
    ASSERT_NE(window, nullptr);

    // Stays empty as long as this process is not the running copy; the test checks that a refused
    // start does not keep the mutex.
    unique_handle guard;
    int code = -1;
    // Replaces the call in this test process only; the started copy keeps the real one. It is put
    // back before the test goes on, as later posts depend on it.
    Platform.PostMessageA = RefusedPost;
    CommandLine line = ParseCommandLine("/go");
    // False means this process should end, with the code handed back in the last argument.
    EXPECT_FALSE(BecomeTheRunningCopy(guard, line, code));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(guard);
    Platform.PostMessageA = ::PostMessageA;
    // A short wait is enough here, because it is expected to run out: it gives a wrongly delivered
    // /go time to show itself.
    EXPECT_FALSE(PumpUntil([&] { return Probing(window); }, 500)) << "refused: not done";

    // The same switch with the real post now succeeds with 0, so the earlier 1 came from the
    // refusal and not from the copy or the switch.
    line = ParseCommandLine("/go");
    EXPECT_FALSE(BecomeTheRunningCopy(guard, line, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(PumpUntil([&] { return Probing(window); }, 20000));
    line = ParseCommandLine("/exit");
    EXPECT_FALSE(BecomeTheRunningCopy(guard, line, code));
    EXPECT_EQ(code, 0);
    // The call made for /exit has only just returned, and the copy must have ended by then, just
    // as with a separate second start.
    EXPECT_EQ(WaitForSingleObject(first.process.hProcess, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(ExitCode(first), 0u);
    Release(first);
}

// The box of a started copy, found by its caption, its text read and closed as a user closes it.
TEST_F(BuiltProgramTest, UnknownSwitchesAndHelpShowTheListOfSwitches)
{
    // An unknown switch gives 2 and is named on the first line; asking for help gives 0 and shows
    // the list alone. In "/go /nap" the valid /go is not carried out either: one unknown switch
    // stops the whole line.
    struct Case {
        const char *switches;
        DWORD code;
        const char *firstLine;  // "": the list begins the box
    } cases[] = {
        {"/bogus", 2, "Unknown switch: /bogus"},
        {"/go /nap", 2, "Unknown switch: /nap"},
        {"/?", 0, ""},
        {"-?", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.switches);
        Started program = StartProgram(directory.c_str(), c.switches);
        ASSERT_TRUE(program.ok);
        // The box is found as soon as it exists; its text is there only once its dialog is made.
        HWND box = nullptr;
        HWND text = nullptr;
        // Finds the box anew on each turn and then its text. A message box can hold more than one
        // Static child, the icon being one too, so the length over 50 picks out the list. Both
        // handles stay outside the lambda, so the failure message can tell a missing box from a
        // missing text.
        const auto boxText = [&] {
            box = FindWindowA("#32770", "TetherPro32 - Command line");
            text = nullptr;
            for (HWND child = box != nullptr ? GetWindow(box, GW_CHILD) : nullptr; child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                char name[32] = {};
                GetClassNameA(child, name, sizeof name);
                if (lstrcmpiA(name, "Static") == 0 && GetWindowTextLengthA(child) > 50)
                    text = child;
            }
            return text != nullptr;
        };
        ASSERT_TRUE(PumpUntil(boxText, 20000)) << (box == nullptr ? "no box" : "no text in the box");
        const std::string shown = WindowText(text);
        if (c.firstLine[0] != '\0') {
            EXPECT_EQ(shown.rfind(std::string(c.firstLine) + "\n", 0), 0u) << shown;
        } else {
            EXPECT_EQ(shown.rfind("TetherPro32.exe [/go] [/stop] [/tray] [/show] [/exit]", 0), 0u) << shown;
        }
        // The line break in front demands that each switch begins a line of its own; being named
        // in the summary of the usage does not count.
        for (const char *listed : {"/go", "/stop", "/tray", "/show", "/exit", "/?"})
            EXPECT_NE(shown.find(std::string("\n") + listed), std::string::npos) << listed;
        // Checked while the box is still open, when a main window made by mistake would be there
        // to see.
        EXPECT_EQ(CountMainWindows(), 0) << "nothing started";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(Exited(program, 20000)) << "the box closed ends the start";
        EXPECT_EQ(ExitCode(program), c.code);
        Release(program);
    }
}

}  // namespace
