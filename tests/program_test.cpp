// The built program itself, started as a user starts it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"

namespace {

const char kProgram[] = TETHER_BINARY_DIR "/TetherPro32.exe";

struct Started {
    PROCESS_INFORMATION process = {};
    bool ok = false;
};

Started StartProgram()
{
    Started started;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string commandLine = std::string("\"") + kProgram + "\"";
    started.ok = CreateProcessA(kProgram, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &started.process) != FALSE;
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

using BuiltProgramTest = ProgramTest;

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

}  // namespace
