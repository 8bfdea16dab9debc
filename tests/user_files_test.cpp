// Where the settings, the error log and the IP file go: the shared TETHER.INI in the Windows folder
// while it takes writes, else the user's own copy; the current folder for the log and a bare IP
// file name while it takes them, else the user's LocalAppData folder. These tests run as root, whom
// Wine lets write everywhere (read-only files and folders included), so what happens where a write
// is refused is tested on the built program run as an ordinary account: tests/user_files_test.sh.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "app/main_dialog.h"
#include "common/text_rules.h"
#include "probe/probe_state.h"
#include "resources/resource.h"
#include "settings/settings_file.h"
#include "tests/support/harness.h"

namespace {

// The account's own folders, found here apart from the code under test.
std::string OwnFolder(int shellFolder)
{
    char base[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, shellFolder | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, base);
    return std::string(base) + "\\TetherPro32";
}
std::string OwnSettingsPath() { return OwnFolder(CSIDL_APPDATA) + "\\TETHER.INI"; }
std::string OwnLocalPath(const char *name) { return OwnFolder(CSIDL_LOCAL_APPDATA) + "\\" + name; }

void FlushProfiles()
{
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, SettingsPath().c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, OwnSettingsPath().c_str());
}

void RemoveOwnFiles()
{
    FlushProfiles();
    DeleteFileA(OwnSettingsPath().c_str());
    DeleteFileA(OwnLocalPath("tether.err").c_str());
    DeleteFileA(OwnLocalPath("MYIP.TXT").c_str());
    DeleteFileA(OwnLocalPath("ip.txt").c_str());
    FlushProfiles();
    ForgetSettingsFileChoice();
}

class UserFilesTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RemoveOwnFiles();
    }
    void TearDown() override
    {
        CloseMainDialog();
        RemoveOwnFiles();
        ProgramTest::TearDown();
    }
    // A start and a Go as the user makes them, with the interval typed in the field (and a host,
    // where the settings hold none).
    HWND StartAndGo(const char *interval)
    {
        HWND window = OpenMainDialog();
        if (ControlText(window, IDC_TETHER_HOST).empty())
            SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
        SetDlgItemTextA(window, IDC_TETHER_INTERVAL, interval);
        SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
        SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
        FlushProfiles();
        return window;
    }
};

const char kShared[] = "[Default]\r\nHost=shared.example\r\nInterval=45\r\n[Special]\r\nMyIpPath=shared-ip.txt\r\n";

TEST_F(UserFilesTest, TheSharedFileIsUsedWhileItTakesWrites)
{
    struct Row {
        const char *label;
        bool sharedFile;
    } rows[] = {{"no settings file yet", false}, {"a shared file", true}};
    for (const Row &row : rows) {
        RemoveSettings();
        RemoveOwnFiles();
        if (row.sharedFile)
            WriteSettings(kShared);
        EXPECT_EQ(InCodePage(SettingsFilePath()), SettingsPath()) << row.label;
        HWND window = StartAndGo("33");
        if (row.sharedFile) {
            EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "shared.example") << row.label;
        }
        EXPECT_EQ(ReadSetting("Default", "Interval"), "33") << row.label << ": Go saved into the shared file";
        EXPECT_FALSE(FileExists(OwnSettingsPath())) << row.label << ": no file of the user's own is made";
        CloseMainDialog();
    }
    // Testing where no file is yet leaves nothing behind in the Windows folder.
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(windows) + "\\TETHER.*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a trial file was left: " << found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST_F(UserFilesTest, OnceTheUsersOwnFileExistsEveryReaderAndWriterUsesIt)
{
    WriteSettings(kShared);
    const std::string shared = ReadFileBytes(SettingsPath());
    CreateDirectoryA(OwnFolder(CSIDL_APPDATA).c_str(), nullptr);
    WriteFileBytes(OwnSettingsPath(), "[Default]\r\nHost=own.example\r\n[Special]\r\nMyIpPath=own-ip.txt\r\n");
    EXPECT_EQ(InCodePage(SettingsFilePath()), OwnSettingsPath())
        << "the shared file takes writes, but the user's own file wins";

    HWND window = StartAndGo("27");
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "own.example") << "the main window reads the user's own file";
    EXPECT_NE(ReadFileBytes(OwnSettingsPath()).find("Interval=27"), std::string::npos) << "Go writes it";
    CopyField(App.core.texts.LocalAddress, "127.0.0.1");
    App.core.ReportStatus("a report", false);
    EXPECT_EQ(ReadFileBytes(directory + "\\own-ip.txt"), "127.0.0.1") << "the report reads the IP file's name there";
    EXPECT_EQ(ReadFileBytes(SettingsPath()), shared) << "the shared file is left as it was";
}

TEST_F(UserFilesTest, TheLogAndTheIpFileStayInACurrentFolderThatTakesThem)
{
    struct Row {
        const char *label;
        const char *myIpPath;
        bool written;  // the address is in the current folder's file
    } rows[] = {
        {"a bare name", "MYIP.TXT", true},
        {"a path with a folder of its own that cannot be opened", "no\\such\\folder\\ip.txt", false},
    };
    for (const Row &row : rows) {
        RemoveOwnFiles();
        WriteSettings(std::string("[Special]\r\nMyIpPath=") + row.myIpPath + "\r\n");
        OpenMainDialog();
        CopyField(App.core.texts.LocalAddress, "127.0.0.1");
        App.records.ClearLog();
        App.core.ReportStatus("an error", true);
        EXPECT_NE(ReadFileBytes(directory + "\\tether.err").find("an error"), std::string::npos) << row.label;
        EXPECT_EQ(ReadFileBytes(directory + "\\" + row.myIpPath), row.written ? "127.0.0.1" : "") << row.label;
        for (const char *name : {"tether.err", "MYIP.TXT", "ip.txt"})
            EXPECT_FALSE(FileExists(OwnLocalPath(name))) << row.label << ": " << name << " is not in LocalAppData";
        CloseMainDialog();
    }
}

}  // namespace
