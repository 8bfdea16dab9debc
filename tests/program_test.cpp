// The built program itself, started as a user starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

const char kProgram[] = TETHER_BINARY_DIR "/TetherPro32.exe";

struct Started {
    PROCESS_INFORMATION process = {};
    bool ok = false;
};

// Every copy a test started, so that one a failed test leaves running is ended before the next.
std::vector<HANDLE> StartedHere;

Started StartProgram(const char *directory = nullptr, const std::string &switches = "")
{
    Started started;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string commandLine = std::string("\"") + kProgram + "\"";
    if (!switches.empty())
        commandLine += " " + switches;
    started.ok = CreateProcessA(kProgram, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory, &startup,
                                &started.process) != FALSE;
    HANDLE kept = nullptr;
    if (started.ok && DuplicateHandle(GetCurrentProcess(), started.process.hProcess, GetCurrentProcess(), &kept, 0,
                                      FALSE, DUPLICATE_SAME_ACCESS))
        StartedHere.push_back(kept);

    return started;
}

void Release(Started &started)
{
    if (started.process.hThread)
        CloseHandle(started.process.hThread);
    if (started.process.hProcess)
        CloseHandle(started.process.hProcess);
    started = Started{};
}

BOOL CALLBACK CountMainWindow(HWND window, LPARAM counter)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "TetherPro") == 0)
        ++*reinterpret_cast<int *>(counter);
    return TRUE;
}

int CountMainWindows()
{
    int count = 0;
    EnumWindows(CountMainWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

bool Exited(const Started &started, DWORD timeoutMs)
{
    bool done = false;
    PumpUntil([&] { return done = WaitForSingleObject(started.process.hProcess, 0) == WAIT_OBJECT_0; }, timeoutMs);
    return done;
}

class BuiltProgramTest : public ProgramTest {
  protected:
    void TearDown() override
    {
        for (HANDLE process : StartedHere) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
                ADD_FAILURE() << "a started copy was still running";
                TerminateProcess(process, 1);
                WaitForSingleObject(process, 10000);
            }
            CloseHandle(process);
        }
        StartedHere.clear();
        ProgramTest::TearDown();
    }
};

TEST_F(BuiltProgramTest, StartsAndASecondStartBringsBackTheRunningCopy)
{
    ASSERT_EQ(CountMainWindows(), 0);
    Started first = StartProgram();
    ASSERT_TRUE(first.ok) << kProgram;
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); },
                          20000));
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

std::string WindowText(HWND window, int id = 0)
{
    char text[600] = {};
    if (id == 0)
        GetWindowTextA(window, text, sizeof text);
    else
        GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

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

    // The first probe falls due one interval after Go, and is a WWW one; the next uses DayTime.
    int wwwWhenDaytimeCame = -1;
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (daytime.Accepted() > 0 && wwwWhenDaytimeCame < 0)
                wwwWhenDaytimeCame = www.Accepted();
            return daytime.Finished() > 0 && WindowText(window, 111) == "2";
        },
        90000))
        << "sent " << WindowText(window, 110) << ", received " << WindowText(window, 111);
    EXPECT_EQ(wwwWhenDaytimeCame, 1) << "the first probe went to port 80";
    EXPECT_EQ(WindowText(window, 110), "2");
    EXPECT_EQ(WindowText(window, 111), "2");
    std::string title = WindowText(window);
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
    HMODULE image = LoadLibraryExA(path, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (image == nullptr)
        return names;
    const BYTE *base = reinterpret_cast<const BYTE *>(image);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress != 0) {
        for (const auto *entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
             entry->Name != 0; ++entry) {
            std::string name = reinterpret_cast<const char *>(base + entry->Name);
            for (char &c : name)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            names.push_back(name);
        }
    }
    FreeLibrary(image);
    return names;
}

TEST(BuiltProgram, TakesWinsockFromWs2_32Only)
{
    // WSOCK32.dll is looked for beside the program first, where a planted copy would run;
    // WS2_32.dll is a known DLL, loaded only from the system's folder.
    std::vector<std::string> dlls = ImportedDlls(kProgram);
    ASSERT_FALSE(dlls.empty()) << "no import table read from " << kProgram;
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), "WS2_32.DLL"), dlls.end());
    EXPECT_EQ(std::find(dlls.begin(), dlls.end(), "WSOCK32.DLL"), dlls.end());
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
    ASSERT_TRUE(PumpUntil([&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); },
                          20000));
    EXPECT_EQ(WaitForSingleObject(running->process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the other runs on";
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
    ASSERT_TRUE(PumpUntil([&] { return WindowText(window, 120).find("NEW SESSION STARTED") != std::string::npos; }, 20000))
        << "Go ran";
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

DWORD ExitCode(const Started &started)
{
    DWORD code = 259;
    GetExitCodeProcess(started.process.hProcess, &code);
    return code;
}

bool Probing(HWND window) { return !IsWindowEnabled(GetDlgItem(window, 201)); }

TEST_F(BuiltProgramTest, SwitchesGoToTheRunningCopyAndTheSecondStartEndsWithZero)
{
    WriteSettings("[Default]\r\nInterval=600\r\nGoMin=99\r\nHost=127.0.0.1\r\nHostList=127.0.0.1;\r\n");
    ASSERT_EQ(CountMainWindows(), 0);
    Started first = StartProgram(directory.c_str());
    ASSERT_TRUE(first.ok);
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); },
                          20000));
    struct Step {
        const char *switches;
        std::function<bool()> done;
    } steps[] = {
        {"/go", [&] { return Probing(window) && WindowText(window, 120).find("NEW SESSION") != std::string::npos; }},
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
    EXPECT_TRUE(PumpUntil([&] { return Probing(window); }, 20000)) << "probing";
    EXPECT_NE(WindowText(window, 120).find("NEW SESSION"), std::string::npos);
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

// The box of a started copy, found by its caption, its text read and closed as a user closes it.
TEST_F(BuiltProgramTest, UnknownSwitchesAndHelpShowTheListOfSwitches)
{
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
        for (const char *listed : {"/go", "/stop", "/tray", "/show", "/exit", "/?"})
            EXPECT_NE(shown.find(std::string("\n") + listed), std::string::npos) << listed;
        EXPECT_EQ(CountMainWindows(), 0) << "nothing started";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(Exited(program, 20000)) << "the box closed ends the start";
        EXPECT_EQ(ExitCode(program), c.code);
        Release(program);
    }
}

}  // namespace
