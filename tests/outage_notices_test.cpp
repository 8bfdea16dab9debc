// Word when the link goes down and comes back, in the main window: the tray icon's faces and tip,
// the balloons asked of the shell (through the seam: a real balloon cannot be read back), the
// error log's records, and the system menu's "Tell me when the link goes down". Real probes of
// 127.0.0.1: refused while nothing listens, answered by servers on the probes' ports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/outage_notices.h"
#include "common/seams.h"
#include "probe/link_notices.h"
#include "probe/probe_log_files.h"
#include "resources/resource.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

using OutageNoticesTest = ProgramTest;

void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
void MenuCommand(HWND window, int id) { SendMessageA(window, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0); }
bool MenuChecked(HWND window, int id)
{
    return (GetMenuState(GetSystemMenu(window, FALSE), static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// Probing 127.0.0.1 every 20 seconds, hidden into the tray at Go, no Stop from the failures.
void WriteProbeSettings(const std::string &special)
{
    WriteSettings("[Special]\r\nStopErrorCount=100\r\nLogErrors=1\r\n" + special +
                  "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=0\r\nService=Knock\r\n");
}

// Ticks a second apart until the next due probe has ended.
void ProbeOnce(HWND window)
{
    const uint32_t before = App.core.history.Added();
    const int32_t sent = App.core.counters.SentCount;
    for (int second = 0; second < 120 && App.core.counters.SentCount == sent; ++second) {
        Seen.tick += 1000;
        SendMessageA(window, WM_TIMER, kTickTimer, 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return App.core.history.Added() > before && !App.core.AnyProbeActive(); }))
        << "a probe was made and ended";
}

// The calls to the shell since mark: the balloons, and the faces given.
std::vector<SeamLog::TrayCall> BalloonsSince(size_t mark)
{
    std::vector<SeamLog::TrayCall> balloons;
    for (size_t i = mark; i < Seen.tray.size(); ++i)
        if ((Seen.tray[i].data.uFlags & NIF_INFO) != 0)
            balloons.push_back(Seen.tray[i]);
    return balloons;
}
HICON LastFace()
{
    for (size_t i = Seen.tray.size(); i > 0; --i)
        if ((Seen.tray[i - 1].data.uFlags & NIF_ICON) != 0)
            return Seen.tray[i - 1].data.hIcon;
    return nullptr;
}
std::string LastTip()
{
    for (size_t i = Seen.tray.size(); i > 0; --i)
        if ((Seen.tray[i - 1].data.uFlags & NIF_TIP) != 0)
            return Seen.tray[i - 1].data.szTip;
    return "";
}
std::string ClockOf(uint64_t when)
{
    char clock[16];
    FormatLocalClock(clock, sizeof clock, when);
    return clock;
}

TEST_F(OutageNoticesTest, TheIconTipAndBalloonsTellTheLinkDownAndBack)
{
    struct Row {
        const char *label;
        const char *special;
        bool balloons;
    } rows[] = {
        {"Notify by default", "", true},
        {"Notify=1", "Notify=1\r\n", true},
        {"Notify=0: the icon alone", "Notify=0\r\n", false},
    };
    const HICON probing = App.programIcon;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteProbeSettings(row.special);
        HWND window = OpenMainDialog();
        const HICON down = LoadIconA(App.instance, IDI_TETHERDOWN);
        Command(window, IDC_TETHER_GO);
        DrainMessages();
        ASSERT_TRUE(App.TrayIconShown);
        EXPECT_EQ(LastFace(), probing);

        size_t mark = Seen.tray.size();
        ProbeOnce(window);
        ProbeOnce(window);
        EXPECT_EQ(LastFace(), probing) << "two failures are no outage";
        ProbeOnce(window);
        const uint64_t since = App.core.history.Newest(2).when;
        const std::string downNotice = "Link down since " + ClockOf(since) +
                                       ": 3 probes failed (Winsock code #10061 conn refused by host 127.0.0.1)";
        EXPECT_EQ(LastFace(), down);
        EXPECT_NE(LastTip().find("\ndown since " + ClockOf(since) + "\n"), std::string::npos) << LastTip();
        std::vector<SeamLog::TrayCall> balloons = BalloonsSince(mark);
        ASSERT_EQ(balloons.size(), row.balloons ? 1u : 0u);
        if (row.balloons) {
            EXPECT_STREQ(balloons[0].data.szInfoTitle, "TetherPro32 - Link down");
            EXPECT_EQ(std::string(balloons[0].data.szInfo), downNotice);
            EXPECT_EQ(balloons[0].data.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
            EXPECT_EQ(balloons[0].data.cbSize, 488u);
            EXPECT_EQ(balloons[0].action, static_cast<DWORD>(NIM_MODIFY));
        }

        mark = Seen.tray.size();
        ProbeOnce(window);
        EXPECT_TRUE(BalloonsSince(mark).empty()) << "told once";
        {
            LoopbackServer knock(23, CloseAtOnce()), www(80, CloseAtOnce());
            REQUIRE_LISTENING(knock);
            REQUIRE_LISTENING(www);
            ProbeOnce(window);
        }
        ASSERT_EQ(App.core.history.Newest(0).outcome, ProbeOutcome::Connected);
        EXPECT_EQ(LastFace(), probing) << "the icon returns";
        EXPECT_EQ(LastTip().find("down since"), std::string::npos) << LastTip();
        balloons = BalloonsSince(mark);
        ASSERT_EQ(balloons.size(), row.balloons ? 1u : 0u);
        char length[40];
        FormatOutageLength(length, sizeof length, App.core.history.Newest(0).when - since);
        const std::string backNotice = std::string("Link back after ") + length;
        if (row.balloons) {
            EXPECT_STREQ(balloons[0].data.szInfoTitle, "TetherPro32 - Link back");
            EXPECT_EQ(std::string(balloons[0].data.szInfo), backNotice);
            EXPECT_EQ(balloons[0].data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
        }

        const std::string log = ReadFileBytes("tether.err");
        // With LogErrors on, both are records of the error log, each on lines of its own.
        EXPECT_TRUE(LogHoldsRecordOf(log, downNotice)) << log;
        EXPECT_TRUE(LogHoldsRecordOf(log, backNotice)) << log;

        Command(window, IDC_TETHER_STOP);
        EXPECT_EQ(LastFace(), LoadIconA(App.instance, IDI_TETHERSTOPPED)) << "stopped: the grey face";
        CloseMainDialog();
    }
}

// A sleep or a Stop is no news of the link: the face shows the state again, with no balloon.
TEST_F(OutageNoticesTest, ASleepOrAStopDuringAnOutageRestoresTheFaceWithoutABalloon)
{
    struct Row {
        const char *label;
        std::function<void(HWND)> breakIt;
        bool probingAfter;
    } rows[] = {
        {"Stop", [](HWND window) { Command(window, IDC_TETHER_STOP); }, false},
        {"a sleep and the wake", [](HWND window) {
             SendMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
             Seen.tick += 60000;
             SendMessageA(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
         }, true},
        {"a sleep no message told", [](HWND window) {
             Seen.tick += 60000;
             SendMessageA(window, WM_TIMER, kTickTimer, 0);
         }, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteProbeSettings("");
        HWND window = OpenMainDialog();
        Command(window, IDC_TETHER_GO);
        DrainMessages();
        for (int i = 0; i < 3; ++i)
            ProbeOnce(window);
        ASSERT_EQ(LastFace(), LoadIconA(App.instance, IDI_TETHERDOWN));
        const size_t mark = Seen.tray.size();
        row.breakIt(window);
        DrainMessages();
        EXPECT_EQ(LastFace(), row.probingAfter ? App.programIcon : LoadIconA(App.instance, IDI_TETHERSTOPPED));
        EXPECT_TRUE(BalloonsSince(mark).empty()) << "nothing shown";
        EXPECT_EQ(LastTip().find("down since"), std::string::npos) << LastTip();
        EXPECT_EQ(ReadFileBytes("tether.err").find("Link back"), std::string::npos);
        CloseMainDialog();
    }
}

TEST_F(OutageNoticesTest, TheMenuItemTurnsTheBalloonsOffAndOnAndIsSaved)
{
    HWND window = OpenMainDialog();
    char text[80] = {};
    GetMenuStringA(GetSystemMenu(window, FALSE), IDM_TETHER_NOTIFY, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Tell me when the link goes down");
    EXPECT_TRUE(MenuChecked(window, IDM_TETHER_NOTIFY)) << "on when the settings file has no key";
    MenuCommand(window, IDM_TETHER_NOTIFY);
    EXPECT_FALSE(MenuChecked(window, IDM_TETHER_NOTIFY));
    EXPECT_FALSE(App.Notify);
    EXPECT_EQ(ReadSetting("Special", "Notify"), "0");
    window = OpenMainDialog();
    EXPECT_FALSE(MenuChecked(window, IDM_TETHER_NOTIFY)) << "the next start reads it";
    EXPECT_FALSE(App.Notify);
    MenuCommand(window, IDM_TETHER_NOTIFY);
    EXPECT_TRUE(MenuChecked(window, IDM_TETHER_NOTIFY));
    EXPECT_EQ(ReadSetting("Special", "Notify"), "1");
}

// [Special] OutageAfter: a count of at least 1; anything else is the default, 3.
TEST_F(OutageNoticesTest, OutageAfterIsReadAsACount)
{
    struct Row {
        const char *line;
        int32_t after;
    } rows[] = {
        {"", 3}, {"OutageAfter=5\r\n", 5}, {"OutageAfter=1\r\n", 1}, {"OutageAfter=0\r\n", 3},
        {"OutageAfter=-2\r\n", 3}, {"OutageAfter=many\r\n", 3}, {"OutageAfter=\r\n", 3},
    };
    for (const Row &row : rows) {
        WriteProbeSettings(row.line);
        OpenMainDialog();
        EXPECT_EQ(App.settings.OutageAfter, row.after) << row.line;
        CloseMainDialog();
    }
}

}  // namespace
