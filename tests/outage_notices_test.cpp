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
#include "common/local_time.h"
#include "common/seams.h"
#include "probe/link_notices.h"
#include "probe/probe_log_files.h"
#include "probe/route_tracer.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

using OutageNoticesTest = ProgramTest;

// SendMessageA returns only after the window procedure has handled the command, so its direct
// effects can be checked on the next line. What the command itself posts still needs
// DrainMessages.
void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
// Items of the system menu reach a window as WM_SYSCOMMAND, not as the WM_COMMAND that buttons
// send.
void MenuCommand(HWND window, int id) { SendMessageA(window, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0); }
bool MenuChecked(HWND window, int id)
{
    // FALSE asks for the window's present system menu. TRUE would reset that menu to the standard
    // one and lose the program's own items and their check marks.
    return (GetMenuState(GetSystemMenu(window, FALSE), static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// Probing 127.0.0.1 every 20 seconds, hidden into the tray at Go, no Stop from the failures; the
// first hiding's balloon given before.
void WriteProbeSettings(const std::string &special)
{
    WriteSettings("[Special]\r\nStopErrorCount=100\r\nLogErrors=1\r\nTrayHintGiven=1\r\n" + special +
                  "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=0\r\nService=Knock\r\n");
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
// The path to the host traced when the outage was told has ended, and its end been handled: the
// loopback answers at once, as the host itself.
void WaitForRouteTrace()
{
    EXPECT_TRUE(PumpUntil([] { return !RouteTraceRunning(); }, 30000)) << "the trace never ended";
    DrainMessages();
}
constexpr char kLoopbackWhere[] = " The host itself does not answer, the path to it does.";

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
        Platform.GetTickCount64 = TestTick64;  // the outage's length on the test's seconds
        size_t mark = Seen.tray.size();
        ASSERT_TRUE(GoAndItsProbe(window));  // the first failure, at Go
        const DWORD firstFailure = Seen.tick;
        ASSERT_TRUE(App.tray.iconShown);
        EXPECT_EQ(LastFace(), probing);
        ASSERT_TRUE(ProbeOnce(window));
        EXPECT_EQ(LastFace(), probing) << "two failures are no outage";
        ASSERT_TRUE(ProbeOnce(window));
        const DWORD madeIt = Seen.tick;
        const uint64_t since = App.core.history.Newest(2).when;
        // The log's record keeps the Winsock code and its words; the balloon says it plainly: since
        // the first failure's minute, silent from it to the probe that made the outage.
        const std::string downNotice = "Link down since " + ClockOf(since) +
            ": 3 probes failed (Winsock code #10061 conn refused by host 127.0.0.1)";
        char silent[40];
        FormatOutageLength(silent, sizeof silent, static_cast<uint64_t>(madeIt - firstFailure) * 10000);
        ASSERT_NE(std::string(silent), "0 s");
        const std::string downBalloon = "Link down since " + ClockOf(since).substr(0, 5) +
            ": 127.0.0.1 has not answered for " + silent + " (3 probes).";
        EXPECT_TRUE(IsIconFace(LastFace(), IconFace::LinkDown)) << "down: the red face";
        EXPECT_NE(LastTip().find("\ndown since " + ClockOf(since) + "\n"), std::string::npos) << LastTip();
        // Told at once; and again, with where it broke, once the path to the host is traced.
        WaitForRouteTrace();
        std::vector<SeamLog::TrayCall> balloons = BalloonsSince(mark);
        ASSERT_EQ(balloons.size(), row.balloons ? 2u : 0u);
        if (row.balloons) {
            EXPECT_STREQ(balloons[0].data.szInfoTitle, "TetherPro32 - Link down");
            EXPECT_EQ(std::string(balloons[0].data.szInfo), downBalloon);
            EXPECT_EQ(balloons[0].data.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
            EXPECT_EQ(balloons[0].data.cbSize, 488u);
            EXPECT_EQ(balloons[0].action, static_cast<DWORD>(NIM_MODIFY));
            EXPECT_STREQ(balloons[1].data.szInfoTitle, "TetherPro32 - Link down");
            EXPECT_EQ(std::string(balloons[1].data.szInfo), downBalloon + kLoopbackWhere);
            EXPECT_EQ(balloons[1].data.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
        }

        mark = Seen.tray.size();
        ASSERT_TRUE(ProbeOnce(window));
        EXPECT_TRUE(BalloonsSince(mark).empty()) << "told once";
        {
            LoopbackServer knock(23, CloseAtOnce()), www(80, CloseAtOnce());
            REQUIRE_LISTENING(knock);
            REQUIRE_LISTENING(www);
            ASSERT_TRUE(ProbeOnce(window));
        }
        ASSERT_EQ(App.core.history.Newest(0).outcome, ProbeOutcome::Connected);
        EXPECT_EQ(LastFace(), probing) << "the icon returns";
        EXPECT_EQ(LastTip().find("down since"), std::string::npos) << LastTip();
        balloons = BalloonsSince(mark);
        ASSERT_EQ(balloons.size(), row.balloons ? 1u : 0u);
        // How long on the steady clock, which a clock set meanwhile does not move: the test's
        // seconds here, far more than the real ones that pass.
        char length[40];
        FormatOutageLength(length, sizeof length, static_cast<uint64_t>(Seen.tick - firstFailure) * 10000);
        ASSERT_NE(std::string(length), "0 s");
        const std::string backClock = ClockOf(App.core.history.Newest(0).when);
        const std::string backNotice = "Link back at " + backClock + " after " + length;
        const std::string backBalloon = "Link back at " + backClock + ", after " + length + " down.";
        if (row.balloons) {
            EXPECT_STREQ(balloons[0].data.szInfoTitle, "TetherPro32 - Link back");
            EXPECT_EQ(std::string(balloons[0].data.szInfo), backBalloon);
            EXPECT_EQ(balloons[0].data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
        }

        const std::string log = ReadFileBytes("tether.err");
        // With LogErrors on, both are records of the error log, each on lines of its own.
        EXPECT_TRUE(LogHoldsRecordOf(log, downNotice)) << log;
        EXPECT_TRUE(LogHoldsRecordOf(log, backNotice)) << log;
        EXPECT_TRUE(LogHoldsRecordOf(
            log, "Where it broke: the host itself does not answer, the path to it does (the route to 127.0.0.1)"))
            << log;
        EXPECT_EQ(log.find(downBalloon), std::string::npos) << "the balloon's words are not the log's";
        EXPECT_EQ(log.find(backBalloon), std::string::npos);

        Command(window, IDC_TETHER_STOP);
        EXPECT_TRUE(IsIconFace(LastFace(), IconFace::Stopped)) << "stopped: the grey face";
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
        {"a sleep and the wake",
         [](HWND window) {
             SendMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
             Seen.tick += 60000;
             SendMessageA(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
         },
         true},
        {"a sleep no message told",
         [](HWND window) {
             Seen.tick += 60000;
             SendMessageA(window, WM_TIMER, kTickTimer, 0);
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteProbeSettings("");
        HWND window = OpenMainDialog();
        ASSERT_TRUE(GoAndItsProbe(window));
        for (int i = 1; i < 3; ++i)
            ASSERT_TRUE(ProbeOnce(window));
        ASSERT_TRUE(IsIconFace(LastFace(), IconFace::LinkDown));
        WaitForRouteTrace();
        const size_t mark = Seen.tray.size();
        row.breakIt(window);
        DrainMessages();
        EXPECT_TRUE(row.probingAfter ? LastFace() == App.programIcon : IsIconFace(LastFace(), IconFace::Stopped));
        EXPECT_TRUE(BalloonsSince(mark).empty()) << "nothing shown";
        EXPECT_EQ(LastTip().find("down since"), std::string::npos) << LastTip();
        EXPECT_EQ(ReadFileBytes("tether.err").find("Link back"), std::string::npos);
        CloseMainDialog();
    }
}

// Told down, the user is told what follows: the failure Stop or their own Stop, and then "Link
// back" at the first answer, also when it comes after the next Go. A sleep is no outage: the wake
// starts afresh.
TEST_F(OutageNoticesTest, ALinkToldDownIsToldBackAfterAStopAndTheNextGo)
{
    struct Row {
        const char *label;
        const char *special;  // beside LogErrors=1
        bool userStops;       // else the failure count stops it (Errors before action 3)
    } rows[] = {
        {"the defaults: told down and stopped by the same probe", "StopErrorCount=3\r\n", false},
        {"Errors before action 2: stopped before it was down", "StopErrorCount=2\r\nOutageAfter=1\r\n", false},
        {"the user's Stop during the outage", "StopErrorCount=100\r\n", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteSettings(std::string("[Special]\r\nLogErrors=1\r\nTrayHintGiven=1\r\n") + row.special +
                      "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=0\r\nService=Knock\r\n");
        DeleteFileA("tether.err");
        HWND window = OpenMainDialog();
        Platform.GetTickCount64 = TestTick64;
        const size_t mark = Seen.tray.size();
        ASSERT_TRUE(GoAndItsProbe(window));
        const DWORD firstFailure = Seen.tick;  // Go's tick made it
        for (int probe = 1; probe < 3 && App.core.Probing(); ++probe)
            ASSERT_TRUE(ProbeOnce(window));
        WaitForRouteTrace();
        ASSERT_TRUE(App.core.linkDown.down) << "told down";
        if (row.userStops) {
            ASSERT_TRUE(App.core.Probing());
            SendMessageA(GetDlgItem(window, IDC_TETHER_STOP), BM_CLICK, 0, 0);
        }
        ASSERT_FALSE(App.core.Probing());
        const std::string results = ControlText(window, IDC_TETHER_RESULTS);
        EXPECT_EQ(results.rfind("Stopped: ", 0) == 0, !row.userStops) << results;
        EXPECT_TRUE(IsIconFace(LastFace(), IconFace::Stopped));
        // Go empties the log: what this run told is read now.
        const std::string stoppedLog = ReadFileBytes("tether.err");
        const size_t down = stoppedLog.find("Link down since"), stopped = stoppedLog.find("Stopped: ");
        ASSERT_NE(down, std::string::npos) << stoppedLog;
        if (!row.userStops) {
            ASSERT_NE(stopped, std::string::npos) << stoppedLog;
            EXPECT_LT(down, stopped) << "told down, then why probing stopped";
        }

        Seen.tick += 5 * 60 * 1000;  // five minutes stopped
        LoopbackServer knock(23, CloseAtOnce()), www(80, CloseAtOnce());
        REQUIRE_LISTENING(knock);
        REQUIRE_LISTENING(www);
        Command(window, IDC_TETHER_GO);
        EXPECT_TRUE(App.core.linkDown.down) << "still down until an answer says otherwise";
        ASSERT_TRUE(PumpUntil([&] {
            return App.core.history.Count() > 0 && App.core.history.Newest(0).outcome == ProbeOutcome::Connected;
        })) << "Go probes at its first tick";
        DrainMessages();
        EXPECT_FALSE(App.core.linkDown.down);
        EXPECT_EQ(LastFace(), App.programIcon);
        // Down, where it broke (told while the link is still told down, stopped or not), and back.
        std::vector<SeamLog::TrayCall> balloons = BalloonsSince(mark);
        ASSERT_EQ(balloons.size(), 3u);
        EXPECT_STREQ(balloons[0].data.szInfoTitle, "TetherPro32 - Link down");
        EXPECT_NE(std::string(balloons[1].data.szInfo).find(kLoopbackWhere), std::string::npos);
        balloons.erase(balloons.begin() + 1);
        EXPECT_STREQ(balloons[1].data.szInfoTitle, "TetherPro32 - Link back");
        char length[40];
        FormatOutageLength(length, sizeof length, static_cast<uint64_t>(Seen.tick - firstFailure) * 10000);
        const std::string clock = ClockOf(App.core.history.Newest(0).when);
        EXPECT_EQ(std::string(balloons[1].data.szInfo), "Link back at " + clock + ", after " + length + " down.");
        const std::string log = ReadFileBytes("tether.err");
        EXPECT_NE(log.find("Link back at " + clock + " after " + length), std::string::npos)
            << "the log and the balloon tell one length: " << log;
        Command(window, IDC_TETHER_STOP);
        CloseMainDialog();
    }
}

// The settings file's OutageAfter may be changed while the program runs; Go takes it.
TEST_F(OutageNoticesTest, GoTakesOutageAfterFromTheSettingsFile)
{
    WriteProbeSettings("OutageAfter=3\r\n");
    HWND window = OpenMainDialog();
    ASSERT_EQ(App.settings.OutageAfter, 3);
    WritePrivateProfileStringA("Special", "OutageAfter", "1", "TETHER.INI");
    const size_t mark = Seen.tray.size();
    ASSERT_TRUE(GoAndItsProbe(window));
    EXPECT_EQ(App.settings.OutageAfter, 1);
    // Down at the first failed probe; told again, the same words and where it broke after them,
    // once its trace has ended.
    WaitForRouteTrace();
    std::vector<SeamLog::TrayCall> balloons = BalloonsSince(mark);
    ASSERT_EQ(balloons.size(), 2u) << "down at the first failed probe, then where it broke";
    const std::string down = balloons[0].data.szInfo;
    EXPECT_NE(down.find(": 127.0.0.1 did not answer (1 probe)."), std::string::npos) << down;
    EXPECT_EQ(std::string(balloons[1].data.szInfo), down + kLoopbackWhere);
    Command(window, IDC_TETHER_STOP);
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
    EXPECT_FALSE(App.notify);
    EXPECT_EQ(ReadSetting("Special", "Notify"), "0");
    window = OpenMainDialog();
    EXPECT_FALSE(MenuChecked(window, IDM_TETHER_NOTIFY)) << "the next start reads it";
    EXPECT_FALSE(App.notify);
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
        {"", 3},
        {"OutageAfter=5\r\n", 5},
        {"OutageAfter=1\r\n", 1},
        {"OutageAfter=0\r\n", 3},
        {"OutageAfter=-2\r\n", 3},
        {"OutageAfter=many\r\n", 3},
        {"OutageAfter=\r\n", 3},
    };
    for (const Row &row : rows) {
        WriteProbeSettings(row.line);
        OpenMainDialog();
        EXPECT_EQ(App.settings.OutageAfter, row.after) << row.line;
        CloseMainDialog();
    }
}

}  // namespace
