// The settings file as the main window reads and writes it: defaults, spellings, cuts, order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "probe/probe_state.h"
#include "resources/resource.h"
#include "settings/settings_file.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

namespace {

using SettingsTest = ProgramTest;

// A first start: no host the user did not choose, and the service today's hosts answer.
TEST_F(SettingsTest, NoFileGivesEveryDefault)
{
    HWND window = OpenMainDialog();
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "");
    EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), std::vector<std::string>{});
    EXPECT_EQ(ControlText(window, IDC_TETHER_INTERVAL), "60");
    EXPECT_EQ(App.settings.Interval, 60);
    EXPECT_EQ(ControlText(window, IDC_TETHER_USER), " ");
    EXPECT_EQ(ControlText(window, IDC_TETHER_TIMEZONE), "PST8PST");
    EXPECT_EQ(ControlText(window, IDC_TETHER_ALARM), "0");
    EXPECT_EQ(ControlText(window, IDC_TETHER_GOMIN), "2");
    EXPECT_EQ(ControlText(window, IDC_TETHER_RATE), "0");
    EXPECT_EQ(ControlText(window, IDC_TETHER_STOPVALUE), "0");
    EXPECT_EQ(ControlText(window, IDC_TETHER_CHARGE), "$0.00");
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_WWW), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_KNOCK), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_AUTOSTART), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_AUTOSTOP), BST_UNCHECKED);
    EXPECT_EQ(App.settings.RotateHosts, 1);
    EXPECT_EQ(App.settings.LogErrors, 1);
    EXPECT_EQ(App.settings.StopErrorCount, 3);
    EXPECT_FALSE(FileExists(SettingsPath())) << "opening the window must not create the file";
}

TEST_F(SettingsTest, FirstGoCreatesTheFileWithEveryDefaultKeyInOrder)
{
    HWND window = OpenMainDialogWithHost("first.example");
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    EXPECT_EQ(SettingKeysInOrder("Default"),
              (std::vector<std::string>{"Host", "HostList", "Interval", "User", "TZ", "Alarm", "GoMin", "Autostart",
                                        "Autostop", "Stop Value", "Hourly Rate", "Service"}));
    struct Row {
        const char *key;
        const char *value;
    } rows[] = {
        {"Host", "first.example"},
        {"HostList", "first.example;"},  // the host typed, and the list it joined
        {"Interval", "60"},
        {"User", ""},  // one blank, which the profile functions trim
        {"TZ", "PST8PST"},
        {"Alarm", "0"},
        {"GoMin", "2"},
        {"Autostart", "0"},
        {"Autostop", "0"},
        {"Stop Value", "0"},
        {"Hourly Rate", "0"},
        {"Service", "WWW"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ReadSetting("Default", row.key), row.value) << "key " << row.key;
}

// Settings files outlive versions: a file keeps the hosts and the service it holds, the
// placeholders of older versions among them, and one without a Service key keeps Knock. Only a
// start with no file at all is a first start.
TEST_F(SettingsTest, AStoredFileKeepsItsHostsAndItsService)
{
    struct Row {
        const char *label;
        const char *file;
        const char *host;
        std::vector<std::string> list;
        int radio;
    } rows[] = {
        {"an older version's defaults, as its first Go saved them",
         "[Default]\r\nHost=example.com\r\nHostList=example.com;example.net;example.org;\r\nService=Knock\r\n",
         "example.com",
         {"example.com", "example.net", "example.org"},
         IDC_TETHER_KNOCK},
        {"hosts and no Service key",
         "[Default]\r\nHost=isp.example\r\nHostList=isp.example;\r\n",
         "isp.example",
         {"isp.example"},
         IDC_TETHER_KNOCK},
        {"only the options dialog's keys", "[Special]\r\nStopErrorCount=5\r\n", "", {}, IDC_TETHER_KNOCK},
        {"an empty file", "", "", {}, IDC_TETHER_KNOCK},
        {"a stored service", "[Default]\r\nService=DayTime\r\n", "", {}, IDC_TETHER_DAYTIME},
        {"WWW stored", "[Default]\r\nHost=isp.example\r\nService=WWW\r\n", "isp.example", {}, IDC_TETHER_WWW},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteSettings(row.file);
        HWND window = OpenMainDialog();
        EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), row.host);
        EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), row.list);
        for (int radio : {IDC_TETHER_KNOCK, IDC_TETHER_DAYTIME, IDC_TETHER_TIME, IDC_TETHER_WWW})
            EXPECT_EQ(IsDlgButtonChecked(window, radio) == BST_CHECKED, radio == row.radio) << "radio " << radio;
        CloseMainDialog();
    }
}

// Section names and the Service value vary in case as well as the keys. Each value differs from
// its default, for example 45 against 60, so a key that was not found would show up as the
// default.
TEST_F(SettingsTest, KeysAreFoundInAnyCase)
{
    WriteSettings("[DEFAULT]\r\nhost=mixed.example\r\nINTERVAL=45\r\ntz=EST5EDT\r\nhourly rate=1.5\r\n"
                  "SERVICE=time\r\n[special]\r\nstoperrorcount=7\r\nlogerrors=0\r\nROTATEHOSTS=0\r\n");
    HWND window = OpenMainDialog();
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "mixed.example");
    EXPECT_EQ(ControlText(window, IDC_TETHER_INTERVAL), "45");
    EXPECT_EQ(ControlText(window, IDC_TETHER_TIMEZONE), "EST5EDT");
    EXPECT_EQ(ControlText(window, IDC_TETHER_RATE), "1.5");
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_TIME), BST_CHECKED);
    EXPECT_EQ(App.settings.StopErrorCount, 7);
    EXPECT_EQ(App.settings.LogErrors, 0);
    EXPECT_EQ(App.settings.RotateHosts, 0);
}

TEST_F(SettingsTest, TextValuesAreCutToEachReadersMaximum)
{
    struct Row {
        const char *key;
        int id;
        size_t most;
    } rows[] = {
        {"Host", IDC_TETHER_HOST, 39},       {"Interval", IDC_TETHER_INTERVAL, 19},   {"User", IDC_TETHER_USER, 24},
        {"TZ", IDC_TETHER_TIMEZONE, 19},     {"Alarm", IDC_TETHER_ALARM, 4},          {"GoMin", IDC_TETHER_GOMIN, 4},
        {"Hourly Rate", IDC_TETHER_RATE, 5}, {"Stop Value", IDC_TETHER_STOPVALUE, 4},
    };
    // Digits first so the numeric fields stay numbers; 10,000 characters in all.
    std::string value = "12345678" + std::string(10000 - 8, '7');
    std::string ini = "[Default]\r\n";
    for (const Row &row : rows)
        ini += std::string(row.key) + "=" + value + "\r\n";
    ini += "HostList=" + std::string(600, 'h') + "\r\n";
    WriteSettings(ini);
    HWND window = OpenMainDialog();
    for (const Row &row : rows)
        EXPECT_EQ(ControlText(window, row.id), value.substr(0, row.most)) << "key " << row.key;
    std::vector<std::string> list = ComboItems(window, IDC_TETHER_HOST);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].size(), 511u) << "the host list is read with 511 characters";
    EXPECT_EQ(App.settings.Interval, 2147483647) << "an interval past 32 bits is held at the largest";
}

TEST_F(SettingsTest, TheIpFilePathIsReadWithTheRoomTheOptionsDialogWrites)
{
    // The options dialog writes the path with up to 255 characters; the IP file's reader takes as many.
    const std::string path = "C:\\" + std::string(251, 'p');
    ASSERT_EQ(path.size(), 254u);
    // The three stored lengths are 254, 255 and 356: one below the limit, one exactly at it and
    // one past it. The last must come back as path plus "q", with the "r" and everything after it
    // cut.
    for (const std::string &stored : {path, path + "q", path + "qr" + std::string(100, 'x')}) {
        WriteSettings("[Special]\r\nMyIpPath=" + stored + "\r\n");
        // Both buffers have room for 400 characters, so a cut at 255 comes from the key's own
        // limit and not from the size passed in.
        char read[400] = {};
        ReadSettingText(Keys::MyIpPath, read, sizeof read);
        char shown[400] = {};
        ReadSettingText(Keys::OptionsMyIpPathRead, shown, sizeof shown);
        EXPECT_EQ(std::string(read), stored.substr(0, 255)) << "stored " << stored.size();
        EXPECT_EQ(std::string(read), std::string(shown)) << "stored " << stored.size();
    }
}

TEST_F(SettingsTest, AutostartInAnyCasePressesGoAndGoWritesThatSameEntry)
{
    WriteSettings("[Default]\r\nautostart=1\r\nHost=127.0.0.1\r\n");
    HWND window = OpenMainDialog();
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_AUTOSTART), BST_CHECKED);
    EXPECT_NE(App.probeTimer, 0u) << "the posted Go ran";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)));
    std::vector<std::string> keys = SettingKeysInOrder("Default");
    int entries = 0;
    for (const std::string &key : keys)
        entries += lstrcmpiA(key.c_str(), "autostart") == 0;
    EXPECT_EQ(entries, 1) << "one entry, whatever its spelling";
    EXPECT_EQ(ReadSetting("Default", "AutoStart"), "1");
}

TEST_F(SettingsTest, BadNumbersGiveTheDefinedResults)
{
    struct Row {
        const char *label;
        const char *ini;
        int32_t stopErrorCount, logErrors, autoStart;
    } rows[] = {
        {"letters", "[Special]\r\nStopErrorCount=abc\r\nLogErrors=x\r\n[Default]\r\nAutoStart=no\r\n", 0, 0, 0},
        // An empty value reads as the key's default, as the profile functions give it.
        {"empty", "[Special]\r\nStopErrorCount=\r\nLogErrors=\r\n[Default]\r\nAutoStart=\r\n", 3, 1, 0},
        {"negative", "[Special]\r\nStopErrorCount=-4\r\nLogErrors=-1\r\n", -4, -1, 0},
    };
    for (const Row &row : rows) {
        WriteSettings(row.ini);
        OpenMainDialog();
        EXPECT_EQ(App.settings.StopErrorCount, row.stopErrorCount) << row.label;
        EXPECT_EQ(App.settings.LogErrors, row.logErrors) << row.label;
        EXPECT_EQ(App.settings.AutoStart, row.autoStart) << row.label;
        EXPECT_EQ(App.probeTimer, 0u) << row.label;
        CloseMainDialog();
    }
}

TEST_F(SettingsTest, LongHostNamesAndListsAreSavedWhole)
{
    HWND window = OpenMainDialog();
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    // Clearing the box removes the default hosts, so the long name becomes the first entry. It
    // also clears the edit text, which is why the host text is set only after the list is filled.
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    std::string longName(60, 'n');
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longName.c_str()));
    // Saved whole, the list would need 40 characters for the long name, 10 entries of 18 and 20 of
    // 19, each counted with its semicolon. That makes 600, more than the 511 that are read back,
    // so some entries have to be left out.
    for (int i = 0; i < 30; ++i) {
        std::string host = "host" + std::to_string(i) + ".example.org";
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host.c_str()));
    }
    SetDlgItemTextA(window, IDC_TETHER_HOST, std::string(100, 'f').c_str());
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);

    EXPECT_EQ(ReadSetting("Default", "Host"), std::string(39, 'f'));
    std::string saved = ReadSetting("Default", "HostList");
    EXPECT_LE(saved.size(), 511u) << "the next start reads 511 characters";
    // This must stop the test, because back() on an empty string is undefined.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), ';') << "only whole entries are saved";
    EXPECT_EQ(saved.substr(0, 40), std::string(39, 'n') + ";") << "an entry is saved with 39 characters";

    // Reopening reads the saved list through the real start-up path. An entry cut in the middle
    // would come back as something like "host2" and fail the search for its ending.
    CloseMainDialog();
    window = OpenMainDialog();
    std::vector<std::string> reread = ComboItems(window, IDC_TETHER_HOST);
    ASSERT_GT(reread.size(), 1u);
    EXPECT_EQ(reread.back().substr(0, 4), "host");
    EXPECT_NE(reread.back().find(".example.org"), std::string::npos) << "the last host comes back whole";
}

}  // namespace

namespace {

// Every key of both sections holding one kind of bad value at once.
std::string EveryKey(const std::string &value)
{
    const char *defaults[] = {"Host",  "HostList",    "Interval",  "User",     "TZ",         "Alarm",
                              "GoMin", "Hourly Rate", "AutoStart", "AutoStop", "Stop Value", "Service"};
    const char *special[] = {"StopErrorCount",    "LogErrors",   "RotateHosts", "RebootOnError",
                             "RunProgramOnError", "ProgramName", "MyIpPath",    "ErrorCodes",
                             "ButtonCount",       "Button0",     "Button1"};
    std::string ini = "[Default]\r\n";
    for (const char *key : defaults)
        ini += std::string(key) + "=" + value + "\r\n";
    ini += "[Special]\r\n";
    for (const char *key : special)
        ini += std::string(key) + "=" + value + "\r\n";
    return ini;
}

TEST_F(SettingsTest, EveryKeyBadAtOnceGivesTheDefinedResults)
{
    struct Row {
        const char *label;
        std::string value;
        const char *interval;  // the field at start-up
    } rows[] = {
        {"empty", "", "20"},
        {"10,000 characters", std::string(10000, 'v'), "20"},
        {"not a number", "abc;def;;", "20"},
        {"negative", "-5", "20"},
        {"past 32 bits", "99999999999999999999", "9999999999999999999"},
    };
    for (const Row &row : rows) {
        WriteSettings(EveryKey(row.value));
        HWND window = OpenMainDialog();
        EXPECT_EQ(ControlText(window, IDC_TETHER_INTERVAL), row.interval) << row.label;
        EXPECT_LE(ControlText(window, IDC_TETHER_HOST).size(), 39u) << row.label;
        EXPECT_LE(ControlText(window, IDC_TETHER_TIMEZONE).size(), 19u) << row.label;
        EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_KNOCK), BST_CHECKED) << row.label;
        // Go, a few due probes, Stop (which runs the error action the values ask for, through the
        // recording seams), then both option dialogs opened and cancelled.
        Seen.tick = 1000000;
        SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
        DrainMessages();
        for (int tick = 0; tick < 10; ++tick) {  // ticks as far apart as a busy machine gives them
            Seen.tick += 30000;
            SendMessageA(window, WM_TIMER, kTickTimer, 0);
            DrainMessages();
        }
        SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
        DrainMessages();
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO))) << row.label;
        size_t opened = 0;
        for (UINT command : {400u, 401u})
            opened += RunModalFromMainWindow(
                command, [](HWND) { return true; }, IDCANCEL);
        EXPECT_EQ(opened, 2u) << row.label;
        CloseMainDialog();
    }
}

// What readers keep between uses stands only while the file is as they last saw it: any write,
// the program's own or another's, and a missing file make them read again.
TEST_F(SettingsTest, AStampSeesEveryChangeOfTheFile)
{
    WriteSettings("[Special]\r\nButtonCount=1\r\n");
    SettingsFileStamp stamp;
    // The call also brings the stamp up to date, so each change is reported as false once and the
    // next call returns true. Callers must reread on false, because asking again would hide the
    // change.
    EXPECT_FALSE(SettingsFileUnchanged(stamp)) << "a new stamp knows nothing yet";
    EXPECT_TRUE(SettingsFileUnchanged(stamp));
    EXPECT_TRUE(SettingsFileUnchanged(stamp)) << "nothing written in between";

    WriteSettingNumber(Keys::ButtonCount, 2);
    EXPECT_FALSE(SettingsFileUnchanged(stamp)) << "the program's own write";
    EXPECT_TRUE(SettingsFileUnchanged(stamp));
    // The file's contents are the same before and after this write, so comparing contents alone
    // would miss it.
    WriteSettingNumber(Keys::ButtonCount, 2);
    EXPECT_FALSE(SettingsFileUnchanged(stamp)) << "a write of the same value, which leaves the file as it was";
    EXPECT_TRUE(SettingsFileUnchanged(stamp));

    // This text is one character longer than the one it replaces, so the file's size changes along
    // with its contents.
    WriteSettings("[Special]\r\nButtonCount=12\r\n");
    EXPECT_FALSE(SettingsFileUnchanged(stamp)) << "another program's write";
    EXPECT_TRUE(SettingsFileUnchanged(stamp));

    // A missing file counts as a state of its own: its disappearance is reported once, and after
    // that it is unchanged until a file exists again.
    RemoveSettings();
    EXPECT_FALSE(SettingsFileUnchanged(stamp)) << "the file gone";
    EXPECT_TRUE(SettingsFileUnchanged(stamp)) << "still gone: the defaults stand";
    // This is the same text the test began with, yet it must count as a change, because the stamp
    // last saw no file at all.
    WriteSettings("[Special]\r\nButtonCount=1\r\n");
    EXPECT_FALSE(SettingsFileUnchanged(stamp)) << "the file back";
    EXPECT_TRUE(SettingsFileUnchanged(stamp));
}

}  // namespace
