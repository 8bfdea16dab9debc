// Run by tests/user_files_test.sh under Wine as an ordinary account, on a prefix whose Windows
// folder, and a program folder that is also the working folder, refuse writes as they do for a
// standard user on Windows. The first phase looks at the choice of the settings file where there
// is no shared file; the second runs the built program twice, with the shared file the script put
// in the Windows folder, and looks at what a user would find.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "app/start_with_windows.h"
#include "resources/resource.h"
#include "settings/settings_file.h"
#include "tests/support/harness.h"

namespace {

// Wide: the account's folders, and the program's, may have names the code page cannot write.
std::wstring OwnFolder(int shellFolder)
{
    wchar_t base[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, shellFolder, nullptr, SHGFP_TYPE_CURRENT, base);
    return std::wstring(base) + L"\\TetherPro32";
}
std::wstring OwnSettingsPath() { return OwnFolder(CSIDL_APPDATA) + L"\\TETHER.INI"; }
std::wstring OwnLocalPath(const wchar_t *name) { return OwnFolder(CSIDL_LOCAL_APPDATA) + L"\\" + name; }

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring WindowsFolder()
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return windows;
}

// The error a new file in folder meets: 0 when it could be made (and it is gone again).
DWORD RefusalIn(const std::wstring &folder)
{
    std::wstring path = folder + L"\\refusal probe.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

TEST(AsAnOrdinaryAccount, TheWindowsFolderAndTheWorkingFolderRefuseWrites)
{
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(RefusalIn(WindowsFolder()), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << WindowsFolder();
    EXPECT_EQ(RefusalIn(current), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << std::wstring(current);
    if (FileExists(SettingsPath())) {
        EXPECT_FALSE(WritePrivateProfileStringA("Default", "Probe", "1", SettingsPath().c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the profile functions are refused";
    }
}

TEST(AsAnOrdinaryAccount, WithNoSharedFileTheUsersOwnIsChosen)
{
    ASSERT_FALSE(FileExists(SettingsPath())) << "this phase runs with no shared file";
    ASSERT_FALSE(FileExists(OwnSettingsPath()));
    EXPECT_EQ(std::wstring(SettingsFilePath()), OwnSettingsPath());
    char host[40] = {};
    ReadSettingText(Keys::Host, host, sizeof host);
    EXPECT_STREQ(host, "") << "no file: the defaults, no host";
    EXPECT_FALSE(FileExists(OwnSettingsPath())) << "reading makes no file";
    WriteSettingText(Keys::Host, "own.example");
    ReadSettingText(Keys::Host, host, sizeof host);
    EXPECT_STREQ(host, "own.example");
    EXPECT_TRUE(FileExists(OwnSettingsPath())) << "the first write makes it";
    EXPECT_FALSE(FileExists(SettingsPath()));

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((WindowsFolder() + L"\\TETHER.*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left in the Windows folder: " << std::wstring(found.cFileName);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);

    // The next phase starts with no file of the user's own.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, OwnSettingsPath().c_str());
    EXPECT_TRUE(DeleteFileW(OwnSettingsPath().c_str()));
}

struct Program {
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;

    bool Start()
    {
        std::wstring exe = ProgramFolder() + L"\\TetherPro32.exe";
        std::wstring commandLine = L"\"" + exe + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        // Started in its own folder, as a shortcut into Program Files starts it.
        if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, ProgramFolder().c_str(),
                            &startup, &process))
            return false;
        // Shown once its fields are filled from the settings.
        return PumpUntil(
            [&] { return (window = FindWindowA("TetherPro", nullptr)) != nullptr && IsWindowVisible(window); }, 30000);
    }
    std::string Field(int id)
    {
        char text[600] = {};
        GetDlgItemTextA(window, id, text, sizeof text);
        return text;
    }
    bool Close()
    {
        PostMessageA(window, WM_CLOSE, 0, 0);
        bool ended = PumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 20000);
        if (!ended)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        process = {};
        return ended;
    }
};

TEST(AsAnOrdinaryAccount, TheBuiltProgramKeepsItsSettingsAcrossStarts)
{
    const std::string shared = ReadFileBytes(SettingsPath());
    ASSERT_NE(shared.find("AutoStart=1"), std::string::npos) << "this phase runs with the script's shared file";
    ASSERT_FALSE(FileExists(OwnSettingsPath()));

    Program first;
    ASSERT_TRUE(first.Start()) << "the program's window did not come";
    // The shared file's AutoStart presses Go: the log is emptied and gets the session banner.
    EXPECT_TRUE(PumpUntil(
        [] { return ReadFileBytes(OwnLocalPath(L"tether.err")).find("NEW SESSION") != std::string::npos; }, 20000))
        << "no session banner in " << OwnLocalPath(L"tether.err");
    EXPECT_EQ(first.Field(IDC_TETHER_INTERVAL), "20") << "the shared settings carried over";
    EXPECT_EQ(ReadFileBytes(OwnSettingsPath()).find("Interval=20") != std::string::npos, true)
        << "the user's own file, from the shared one:\n"
        << ReadFileBytes(OwnSettingsPath());

    // The user types another interval and presses Go again.
    SendMessageTimeoutA(first.window, WM_COMMAND, IDC_TETHER_STOP, 0, SMTO_NORMAL, 10000, nullptr);
    SendMessageTimeoutA(GetDlgItem(first.window, IDC_TETHER_INTERVAL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("21"),
                        SMTO_NORMAL, 10000, nullptr);
    SendMessageTimeoutA(first.window, WM_COMMAND, IDC_TETHER_GO, 0, SMTO_NORMAL, 10000, nullptr);
    // Go probes at once; its connection gives the address.
    EXPECT_TRUE(PumpUntil([] { return ReadFileBytes(OwnLocalPath(L"MYIP.TXT")) == "127.0.0.1"; }, 60000))
        << "no address in " << OwnLocalPath(L"MYIP.TXT") << "; results: " << first.Field(IDC_TETHER_RESULTS);
    EXPECT_NE(ReadFileBytes(OwnSettingsPath()).find("Interval=21"), std::string::npos) << "Go saved the interval";
    EXPECT_EQ(ReadFileBytes(OwnSettingsPath()).find('\0'), std::string::npos) << "the file stays in the code page";
    EXPECT_NE(ReadFileBytes(OwnLocalPath(L"tether.err")).find("NEW SESSION"), std::string::npos);
    EXPECT_TRUE(first.Close()) << "closing the window ends the program";

    // The next start: the settings come back.
    Program second;
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(second.Field(IDC_TETHER_INTERVAL), "21") << "the settings saved at Go came back";
    EXPECT_EQ(second.Field(IDC_TETHER_HOST), "127.0.0.1");
    EXPECT_TRUE(second.Close());

    EXPECT_EQ(ReadFileBytes(SettingsPath()), shared) << "the shared file is left as it was";
    for (const wchar_t *name : {L"tether.err", L"MYIP.TXT", L"TETHER.INI"})
        EXPECT_FALSE(FileExists(ProgramFolder() + L"\\" + name)) << std::wstring(name) << " in the working folder";
}

// The Run value names the program by its wide path, so that a folder the code page cannot write
// still starts it at logon.
TEST(AsAnOrdinaryAccount, StartWithWindowsKeepsTheProgramsPathWhole)
{
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_EQ(SetStartWithWindows(true), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_QUERY_VALUE,
                            &key),
              ERROR_SUCCESS);
    wchar_t held[MAX_PATH + 20] = {};
    DWORD bytes = sizeof held - sizeof held[0];
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"TetherPro32", nullptr, &type, reinterpret_cast<BYTE *>(held), &bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(held), L"\"" + std::wstring(module) + L"\" /tray");
    EXPECT_TRUE(StartsWithWindows()) << "the mark shows";
    EXPECT_EQ(SetStartWithWindows(false), 0);
    EXPECT_FALSE(StartsWithWindows());
}

}  // namespace
