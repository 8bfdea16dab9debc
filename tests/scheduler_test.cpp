// The one-second tick driven by the clock seam: due times, the service chosen, the counters, the
// online clock and charge, the counts that hide, beep and stop, against loopback servers. The tick's
// logic runs against a recording front end; what the main window does with it (the rate it reads,
// the window hidden and shown, the buttons pressed, the power messages) on the real dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <optional>
#include <vector>

#include "app/main_dialog.h"
#include "probe/probe_core.h"
#include "probe/probe_state.h"
#include "resources/resource.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"
#include "tests/support/probe_core_steps.h"
#include "tests/support/recording_front_end.h"

namespace {

constexpr uint32_t kStart = 5000000;  // the fake clock at Go

// The service whose probe is open, if any.
std::optional<Service> ActiveService(const ProbeCore &core)
{
    for (int service = 0; service < kServiceCount; ++service)
        if (core.state.active[static_cast<Service>(service)])
            return static_cast<Service>(service);
    return std::nullopt;
}

// The tick on its own: a recording front end whose host text is 127.0.0.1, no rotation, no
// minimising.
class Scheduler : public CoreTest {
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        core.schedule = SchedulerState{};
        front.settings.RotateHosts = 0;
        front.host = "127.0.0.1";
        front.settings.GoMin = 99;
    }
    // Go at the fake clock's reading, and its first tick.
    void Go(uint32_t at = kStart) { CoreTest::Go(at); }
    // Go, and the service of the probe its first tick made, if any.
    std::optional<Service> GoAndItsProbe(uint32_t at = kStart)
    {
        Go(at);
        return ActiveService(core);
    }
    void TickAt(uint32_t reading)
    {
        Seen.tick = reading;
        core.Tick();
    }
    // Runs the ticks of every second until the next due probe has been made; the service it used,
    // if any.
    std::optional<Service> NextDueProbe()
    {
        TicksUntil(core, core.schedule.NextProbeTick);
        return ActiveService(core);
    }
};

// The tick inside the main window: what the window reads for it and does with it.
class SchedulerInTheWindow : public ProbeTest {
  protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        App.core.schedule = SchedulerState{};
        App.settings.RotateHosts = 0;
        SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
        SetDlgItemTextA(window, IDC_TETHER_GOMIN, "99");
    }
    void Command(int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // Go at the fake clock's reading, and its posted first tick.
    void Go(uint32_t at = kStart)
    {
        Seen.tick = at;
        Command(IDC_TETHER_GO);
        MSG tick;
        ASSERT_TRUE(PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_REMOVE));
        DispatchMessageA(&tick);
    }
    void TickAt(uint32_t reading)
    {
        Seen.tick = reading;
        App.core.Tick();
    }
    std::optional<Service> NextDueProbe()
    {
        TicksUntil(App.core, App.core.schedule.NextProbeTick);
        return ActiveService(App.core);
    }
    void SelectService(int radio) { CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, radio); }
};

TEST_F(Scheduler, GapsBetweenDueProbesFollowTheJitterTable)
{
    struct Row {
        int32_t interval;       // seconds, as Go takes it from the form (20 the least)
        std::vector<int> gaps;  // seconds, one full round of 22
    } rows[] = {
        {60, {60, 59, 73, 57, 61, 55, 60, 45, 61, 50, 64, 60, 61, 47, 63, 59, 65, 60, 75, 59, 70, 56}},
        {20, {20, 19, 33, 17, 21, 15, 20, 5, 21, 10, 24, 20, 21, 7, 23, 19, 25, 20, 35, 19, 30, 16}},
    };
    for (const Row &row : rows) {
        core.schedule = SchedulerState{};
        front.settings.Interval = row.interval;
        Go();
        std::vector<uint32_t> due = {kStart};
        EXPECT_EQ(core.counters.SentCount, 1) << "Go's own tick probes";
        uint32_t lastNext = core.schedule.NextProbeTick;
        EXPECT_EQ(lastNext, kStart + 1000u * static_cast<uint32_t>(row.interval))
            << "the second probe comes one plain interval after Go's";
        // A tick every second, as the timer gives them, for two rounds of the table.
        for (uint32_t t = kStart + 1000; due.size() < 45; t += 1000) {
            TickAt(t);
            if (core.schedule.NextProbeTick != lastNext) {
                due.push_back(t);
                lastNext = core.schedule.NextProbeTick;
            }
            ASSERT_LT(t, kStart + 10000000u) << "probes stopped falling due";
        }
        for (size_t i = 1; i < due.size(); ++i)
            EXPECT_EQ((due[i] - due[i - 1]) / 1000, static_cast<uint32_t>(row.gaps[(i - 1) % 22]))
                << "interval " << row.interval << ", gap " << i;
        Stop();
        DrainMessages();
        for (bool &flag : core.state.active)
            flag = false;
    }
}

TEST_F(Scheduler, FirstProbeAndEveryFifthIsWww)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(knock);
    front.selected = Service::Knock;
    std::vector<std::optional<Service>> services = {GoAndItsProbe()};
    ASSERT_TRUE(PumpUntilClosed()) << "Go's probe closes once connected";
    for (int probe = 1; probe < 11; ++probe) {
        services.push_back(NextDueProbe());
        ASSERT_TRUE(PumpUntilClosed()) << "probe " << probe << " closes once connected";
    }
    EXPECT_EQ(services,
              (std::vector<std::optional<Service>>{Service::WWW, Service::Knock, Service::Knock, Service::Knock,
                                                   Service::Knock, Service::WWW, Service::Knock, Service::Knock,
                                                   Service::Knock, Service::Knock, Service::WWW}));
    EXPECT_EQ(front.sent, "11");
    EXPECT_EQ(front.received, "11") << "Knock and WWW count as received at their start";
    // A probe closes once connected, which can be before the server's thread has accepted.
    EXPECT_TRUE(PumpUntil([&] { return www.Accepted() + knock.Accepted() == 11; }));
    EXPECT_EQ(www.Accepted(), 3);
    EXPECT_EQ(knock.Accepted(), 8);
}

TEST_F(Scheduler, FailedWwwStartLeavesTheNextDueProbeWww)
{
    // 197 characters: a Knock probe could look it up, a WWW probe ("www." in front) cannot.
    std::string host = std::string(180, 'h') + ".tether.example";
    host += std::string(197 - host.size(), 'x');
    front.host = host;
    front.selected = Service::Knock;
    Go();
    EXPECT_EQ(core.counters.SentCount, 0);
    EXPECT_EQ(core.counters.StartFailureCount, 1);
    NextDueProbe();
    EXPECT_EQ(core.counters.SentCount, 0) << "still WWW, failing again";
    EXPECT_EQ(core.counters.StartFailureCount, 2);
    EXPECT_EQ(front.sent, "0") << "Go's 0, and no count after it";
}

TEST_F(Scheduler, ProbeStillOpenAtItsDueTimeIsOnlyClosed)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(daytime);
    front.selected = Service::DayTime;
    EXPECT_EQ(GoAndItsProbe(), Service::WWW);
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(NextDueProbe(), Service::DayTime);
    ASSERT_TRUE(PumpUntil([&] { return daytime.Accepted() == 1; }));
    DrainMessages();
    EXPECT_EQ(core.counters.SentCount, 2);
    EXPECT_TRUE(core.state.active[Service::DayTime]) << "no reply: the probe stays open";

    EXPECT_EQ(NextDueProbe(), std::nullopt) << "the due tick only closes it";
    EXPECT_EQ(core.counters.SentCount, 2);
    EXPECT_EQ(front.sent, "2");
    EXPECT_EQ(NextDueProbe(), Service::DayTime) << "the next start comes one jittered interval later";
    EXPECT_EQ(core.counters.SentCount, 3);
}

TEST_F(Scheduler, WwwDueWhileAnotherProbeIsOpenClosesTheOlderOne)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(daytime);
    front.selected = Service::DayTime;
    ASSERT_EQ(GoAndItsProbe(), Service::WWW);
    ASSERT_TRUE(PumpUntilClosed());
    ASSERT_EQ(NextDueProbe(), Service::DayTime);
    ASSERT_TRUE(PumpUntil([&] { return daytime.Accepted() == 1; }));
    DrainMessages();
    SOCKET older = core.state.probeSocket.get();
    ASSERT_TRUE(SocketIsOpen(older));
    core.counters.SentCount = 5;  // the next due probe is a WWW one
    EXPECT_EQ(NextDueProbe(), Service::WWW);
    EXPECT_FALSE(SocketIsOpen(older)) << "the older probe's socket is closed, not orphaned";
    EXPECT_FALSE(core.state.active[Service::DayTime]);
    EXPECT_TRUE(PumpUntil([&] { return daytime.Finished() == 1; })) << "the server saw the connection end";
}

TEST_F(SchedulerInTheWindow, OnlineClockAndCharge)
{
    struct Row {
        const char *rate;
        uint32_t elapsedMs;
        const char *clock;
        const char *charge;
    } rows[] = {
        {"0", 360000000, "100:00:00", "$0.00"},      {"1.50", 7200000, "02:00:00", "$3.00"},
        {"3.6", 3723000, "01:02:03", "$3.72"},       {"0", 999, "00:00:00", "$0.00"},
        {"99999", 3600000, "01:00:00", "$99999.00"}, {"0", 4294966999u, "1193:02:46", "$0.00"},
    };
    for (const Row &row : rows) {
        App.core.schedule = SchedulerState{};
        SetDlgItemTextA(window, IDC_TETHER_RATE, row.rate);
        SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "99999999");
        // One tick far past the due time would follow a sleep: the long spans pass while stopped,
        // and the clock counts on across a stop from the first Go.
        Go(1000);
        Command(IDC_TETHER_STOP);
        Go(1000 + row.elapsedMs);
        EXPECT_EQ(ControlText(window, IDC_TETHER_ONLINETIME), row.clock)
            << "rate " << row.rate << ", " << row.elapsedMs;
        EXPECT_STREQ(App.core.texts.OnlineTime, row.clock);
        EXPECT_EQ(ControlText(window, IDC_TETHER_CHARGE), row.charge) << "rate " << row.rate << ", " << row.elapsedMs;
        Command(IDC_TETHER_STOP);
    }
}

TEST_F(Scheduler, SecondGoCarriesTheClockAndProbesAtOnce)
{
    front.settings.Interval = 60;
    Go();
    for (uint32_t t = kStart + 1000; t <= kStart + 600000; t += 1000)
        TickAt(t);  // ten minutes on line, a tick every second as the timer gives them
    EXPECT_EQ(front.onlineTime, "00:10:00");
    uint32_t next = core.schedule.NextProbeTick;
    Stop();
    Go(kStart + 900000);  // five minutes later
    EXPECT_EQ(front.onlineTime, "00:15:00") << "the clock counts from the first Go";
    EXPECT_NE(core.schedule.NextProbeTick, next) << "the first tick probes at once";
    EXPECT_GE(core.schedule.NextProbeTick, kStart + 900000);
}

TEST_F(Scheduler, NearTheClocksWrapProbesFallDueOnce)
{
    const uint32_t base = 0xFFFFFFFFu - 30000u;
    front.settings.Interval = 60;
    Go(base);
    int dueTicks = 0;
    uint32_t lastNext = core.schedule.NextProbeTick;
    uint32_t firstDue = 0;
    for (uint32_t step = 1; step <= 70; ++step) {
        uint32_t t = base + step * 1000u;  // wraps past zero after 30 ticks
        TickAt(t);
        if (core.schedule.NextProbeTick != lastNext) {
            if (dueTicks++ == 0)
                firstDue = t;
            lastNext = core.schedule.NextProbeTick;
        }
    }
    EXPECT_EQ(dueTicks, 1) << "a due time past the wrap is not taken as passed";
    EXPECT_EQ(firstDue, base + 60000u);
    EXPECT_EQ(front.onlineTime, "00:01:10") << "the clock runs on across the wrap";
}

// Every Go probes at its first tick, whatever was left of the last run's wait, and the probe after
// it comes an interval later.
TEST_F(Scheduler, GoAfterAStopProbesAtOnceHoweverLongTheStop)
{
    const uint32_t kDay = 86400000u;
    struct Row {
        const char *label;
        uint32_t stoppedMs;
    } rows[] = {
        {"a stop of a second", 1000u},
        {"a stop shorter than what was left of the wait", 60000u},
        {"a stop of ten minutes", 600000u},
        {"a stop of 24 days", 24 * kDay},
        // Past 24.8 days a due time compared with now alone looks as if it were still to come.
        {"a stop of 25 days", 25 * kDay},
        {"a stop of 40 days", 40 * kDay},
        {"a stop of 49 days", 49 * kDay},
    };
    front.settings.Interval = 600;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        core.schedule = SchedulerState{};
        Go();
        ASSERT_EQ(core.counters.SentCount, 1) << "at Go's own tick";
        TickAt(kStart + 1000);
        Stop();
        DrainMessages();
        const uint32_t again = kStart + 1000 + row.stoppedMs;
        Go(again);
        EXPECT_EQ(core.counters.SentCount, 1) << "at the first tick after Go";
        // The second due probe of the table: the interval less one second.
        EXPECT_EQ(core.schedule.NextProbeTick, again + 599000u) << "the next an interval later";
        TickAt(again + 1000);
        EXPECT_EQ(core.counters.SentCount, 1) << "and not at the tick after";
        Stop();
        DrainMessages();
    }
}

// A Go within the grace a wake gives the link waits for its end, as the run it woke would have.
TEST_F(Scheduler, GoWithinAWakesGraceProbesWhenTheGraceEnds)
{
    front.settings.Interval = 60;
    Go();
    ASSERT_EQ(core.counters.SentCount, 1);
    Stop();
    DrainMessages();
    core.OnSuspend();
    Seen.tick += 3600000;
    core.OnResume();
    const uint32_t woke = Seen.tick;
    Go(woke + 2000);
    EXPECT_EQ(core.counters.SentCount, 0) << "two seconds after the wake";
    EXPECT_EQ(core.SecondsToNextProbe(), 8u);
    TickAt(woke + 9000);
    EXPECT_EQ(core.counters.SentCount, 0);
    TickAt(woke + 10000);
    EXPECT_EQ(core.counters.SentCount, 1) << "due ten seconds after the wake";
}

// The connect completion of a probe that was closed before the completion was handled: the probe
// closed by its own due tick, the completion handled before the next tick; and the probe closed by
// the WWW probe due while it was open, its completion queued ahead of what the WWW probe brings.
TEST_F(Scheduler, ALateConnectCompletionLeavesTheNextProbeAlone)
{
    LoopbackServer www(80, NeverAnswer());
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(daytime);
    struct Row {
        const char *label;
        bool closedByItsOwnDueTick;
    } rows[] = {{"closed by its own due tick", true}, {"closed by the WWW probe due while it was open", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        core.schedule = SchedulerState{};
        const int wwwBefore = www.Accepted();
        const int daytimeBefore = daytime.Accepted();
        front.selected = Service::DayTime;
        ASSERT_EQ(GoAndItsProbe(), Service::WWW);
        ASSERT_TRUE(PumpUntilClosed());
        ASSERT_TRUE(PumpUntil([&] { return www.Accepted() == wwwBefore + 1; }));
        ASSERT_EQ(NextDueProbe(), Service::DayTime);
        // Its connect ends, but the completion is kept back until the probe has been closed.
        MSG held = {};
        ASSERT_TRUE(PumpWatching(
            [&](MSG &message) {
                if (message.message != WM_PROBE_SOCKET || WSAGETSELECTEVENT(message.lParam) != FD_CONNECT)
                    return true;
                held = message;
                return false;
            },
            [&] { return held.message != 0; }));
        core.counters.FailureCount = 0;
        const int recordsBefore = LogRecords();
        if (row.closedByItsOwnDueTick) {
            const std::string results = Results();
            ASSERT_EQ(NextDueProbe(), std::nullopt) << "the due tick only closes it";
            PostMessageA(front.EventWindow(), held.message, held.wParam, held.lParam);
            DrainMessages();
            EXPECT_EQ(Results(), results) << "the completion of a closed probe shows nothing";
            EXPECT_EQ(LogRecords(), recordsBefore);
            EXPECT_EQ(core.counters.FailureCount, 0);
        } else {
            PostMessageA(front.EventWindow(), held.message, held.wParam, held.lParam);
        }
        core.counters.SentCount = 5;  // the next due probe is a WWW one
        ASSERT_EQ(NextDueProbe(), Service::WWW);
        ASSERT_TRUE(PumpUntilClosed());
        EXPECT_TRUE(PumpUntil([&] { return www.Accepted() == wwwBefore + 2; })) << "the WWW probe was made";
        DrainMessages();
        EXPECT_EQ(www.Accepted(), wwwBefore + 2);
        EXPECT_EQ(Results(), AsReported("Socket Connected.."));
        EXPECT_EQ(LogRecords(), recordsBefore) << "no failure that did not happen";
        EXPECT_EQ(core.counters.FailureCount, 0);
        Stop();
        ASSERT_TRUE(
            PumpUntil([&] { return www.Finished() == wwwBefore + 2 && daytime.Finished() == daytimeBefore + 1; }));
    }
}

TEST_F(SchedulerInTheWindow, MinimiseAndAlarmCountsRepeatWhileSentStays)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(knock);
    SetDlgItemTextA(window, IDC_TETHER_GOMIN, "2");
    SetDlgItemTextA(window, IDC_TETHER_ALARM, "3");
    SelectService(IDC_TETHER_KNOCK);
    Go();  // Sent 1 at Go's own tick
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(IsWindowVisible(window));
    NextDueProbe();  // Sent 2: hide into the tray
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(App.tray.iconShown);
    NextDueProbe();  // Sent 3: the alarm shows the window and beeps
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(App.tray.iconShown);
    EXPECT_EQ(Seen.beeps, 1);

    // A start that fails leaves Sent at 3: the next due tick sounds the alarm again.
    SetDlgItemTextA(window, IDC_TETHER_HOST, std::string(250, 'n').c_str());
    NextDueProbe();
    EXPECT_EQ(App.core.counters.SentCount, 3);
    EXPECT_EQ(Seen.beeps, 2);
}

TEST_F(Scheduler, StopValueStopsOnlyWithAutostop)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(knock);
    struct Row {
        bool autoStop;
        bool stops;
    } rows[] = {{false, false}, {true, true}};
    for (const Row &row : rows) {
        core.schedule = SchedulerState{};
        front.notes.clear();
        front.settings.StopValue = 2;
        front.settings.AutoStop = row.autoStop ? 1 : 0;
        front.selected = Service::Knock;
        Go();
        ASSERT_TRUE(PumpUntilClosed());
        front.results.clear();
        NextDueProbe();
        bool posted = front.StopRequestQueued();
        EXPECT_EQ(posted, row.stops) << "autostop " << row.autoStop;
        EXPECT_EQ(front.results == "Stopped as ordered..", row.stops) << "autostop " << row.autoStop;
        EXPECT_EQ(front.Times("show and beep"), row.stops ? 1 : 0) << "autostop " << row.autoStop;
        ASSERT_TRUE(PumpUntilClosed());
        DrainMessages();
        EXPECT_EQ(!core.Probing(), row.stops) << "the posted Stop ran";
        Stop();
    }
}

// The probe made at the stop count is closed by the queued Stop: nothing of it is shown or logged
// after the stop message, whether its completion was queued ahead of the Stop (a dotted address)
// or comes after it (a name looked up).
TEST_F(Scheduler, AutostopEndsOnTheStopMessage)
{
    LoopbackServer www(80, NeverAnswer());
    REQUIRE_LISTENING(www);
    struct Row {
        const char *label;
        const char *host;
    } rows[] = {{"a dotted address", "127.0.0.1"}, {"a name", kKnownName}};
    int leftOut = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        if (row.host == kKnownName && !FakeNameServerPresent()) {
            ++leftOut;
            continue;
        }
        core.schedule = SchedulerState{};
        core.counters.FailureCount = 0;
        front.host = row.host;
        front.settings.StopValue = 1;
        front.settings.AutoStop = 1;
        Go();  // the stop count is reached at Go's own tick; nothing of its probe has come yet
        const int recordsBefore = LogRecords();
        const int accepted = www.Accepted();
        ASSERT_EQ(core.counters.SentCount, 1) << "the WWW probe was started";
        EXPECT_EQ(Results(), "Stopped as ordered..");
        bool lateEvent = false;
        auto watch = [&](MSG &message) {
            lateEvent = lateEvent || message.message == WM_PROBE_SOCKET || message.message == WM_PROBE_RESOLVED;
            return true;
        };
        ASSERT_TRUE(PumpWatching(watch, [&] { return !core.Probing(); })) << "the posted Stop ran";
        // What the probe may still bring: its lookup's answer, its connect's end (bounded wait).
        PumpWatching(
            watch, [&] { return www.Accepted() > accepted && lateEvent; }, 1000);
        DrainMessages();
        EXPECT_EQ(Results(), "Stopped as ordered..");
        EXPECT_EQ(LogRecords(), recordsBefore) << "no record follows the stop";
        EXPECT_EQ(core.counters.FailureCount, 0);
        EXPECT_EQ(core.state.probeSocket.get(), INVALID_SOCKET);
        PumpUntil([&] { return www.Finished() == www.Accepted(); });
    }
    SKIP_WHEN_ROWS_NEEDED_NAMES(leftOut);
}

TEST_F(Scheduler, FingersExtraCountPassesOverAStopValue)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer finger(79, AnswerQuery("nobody here\r\n"));
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(finger);
    front.settings.StopValue = 3;
    front.settings.AutoStop = 1;
    front.selected = Service::Finger;
    EXPECT_EQ(GoAndItsProbe(), Service::WWW);  // Sent 1
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(NextDueProbe(), Service::Finger);  // Sent 2, then 3 when the query is sent
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(core.counters.SentCount, 3);
    EXPECT_EQ(NextDueProbe(), Service::Finger);  // Sent 4 at this due tick: 3 was never seen at one
    EXPECT_EQ(core.counters.SentCount, 4);
    EXPECT_FALSE(front.StopRequestQueued());
    EXPECT_TRUE(core.Probing()) << "still probing";
}

TEST_F(Scheduler, HostBoxTextIsHandedToTheStartAsItStands)
{
    struct Row {
        const char *label;
        std::string host;
        int32_t sent, startFailures;
    } rows[] = {
        {"empty", "", 1, 0},  // looked up as "www.", which fails later, not at the start
        {"10,000 characters", std::string(10000, 'h'), 0, 1},  // read as 511, too long to look up
    };
    for (const Row &row : rows) {
        core.schedule = SchedulerState{};
        front.host = row.host;
        front.selected = Service::Knock;
        Go();
        EXPECT_EQ(core.counters.SentCount, row.sent) << row.label;
        EXPECT_EQ(core.counters.StartFailureCount, row.startFailures) << row.label;
        EXPECT_NE(front.results, "") << row.label;
        EXPECT_LE(strlen(core.state.targetHost), 79u) << row.label;
        Stop();
        DrainMessages();
    }
}

// A window of the test's own whose commands are recorded.
std::vector<WPARAM> PressedCommands;
LRESULT CALLBACK RecordPress(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        PressedCommands.push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Listed buttons: at the run's first tick, on ticks whose reading is a multiple of 20, and whenever
// 20 seconds have passed since the last pass.
TEST_F(SchedulerInTheWindow, ListedButtonsArePressedOnTicksWhoseReadingIsAMultipleOfTwenty)
{
    WNDCLASSA target = {};
    target.lpfnWndProc = RecordPress;
    target.hInstance = App.instance;
    target.lpszClassName = "TetherPressTarget";
    RegisterClassA(&target);
    HWND pressed = CreateWindowA("TetherPressTarget", "Idle Prompt", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                 App.instance, nullptr);
    ASSERT_NE(pressed, nullptr);
    WriteSettings("[Special]\r\nButtonCount=1\r\nButton0=Idle Prompt;Stay online;7\r\n");
    PressedCommands.clear();
    SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "99999");
    struct Step {
        const char *label;
        DWORD reading;
        bool presses;
    } steps[] = {
        {"Go: the run's first tick", 123461, true}, {"a second later, not a multiple of 20", 124461, false},
        {"a multiple of 20", 125460, true},         {"19 seconds after that pass", 144461, false},
        {"20 seconds after it", 145461, true},      {"a second later", 146461, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        PressedCommands.clear();
        if (step.reading == 123461)
            Go(step.reading);
        else
            TickAt(step.reading);
        DrainMessages();
        EXPECT_EQ(PressedCommands, step.presses ? std::vector<WPARAM>{7} : std::vector<WPARAM>{});
    }
    DestroyWindow(pressed);
}

// The suspend and the wake as the main window hands them on: a suspend closes the open probe
// uncounted, the wake starts the failures again, puts the next probe 10 seconds off and keeps the
// time asleep off the clock and the charge.
TEST_F(Scheduler, ASuspendAndTheWakeAfterItPauseTheProbing)
{
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    front.selected = Service::DayTime;
    front.settings.Interval = 60;
    front.settings.HourlyRate = 3600.0f;  // a dollar a second
    front.settings.RatePerSecond = 1.0f;
    ASSERT_EQ(GoAndItsProbe(), Service::WWW);
    ASSERT_TRUE(PumpUntilClosed()) << "nothing on port 80: refused";
    ASSERT_EQ(NextDueProbe(), Service::DayTime);
    ASSERT_TRUE(PumpUntil([&] { return daytime.Accepted() == 1; }));
    DrainMessages();
    ASSERT_TRUE(core.state.active[Service::DayTime]);
    core.counters.FailureCount = 2;
    EXPECT_EQ(front.onlineTime, "00:01:00");

    core.OnSuspend();
    DrainMessages();
    EXPECT_FALSE(core.AnyProbeActive());
    EXPECT_TRUE(PumpUntil([&] { return daytime.Finished() == 1; })) << "the server saw the connection end";
    EXPECT_EQ(core.counters.FailureCount, 2) << "the probe closed is not counted";
    EXPECT_EQ(front.sent, "2");

    Seen.tick += 3600000;  // an hour asleep
    core.OnResume();
    DrainMessages();
    const uint32_t woke = Seen.tick;
    EXPECT_EQ(core.counters.FailureCount, 0);
    EXPECT_EQ(core.schedule.NextProbeTick, woke + 10000u);
    EXPECT_EQ(Results(), "Awake again after sleep: the next probe in 10 seconds.");

    // A person coming back tells the same wake again: nothing more happens.
    core.counters.FailureCount = 1;
    Seen.tick += 3000;
    core.OnResume();
    DrainMessages();
    EXPECT_EQ(core.counters.FailureCount, 1);
    EXPECT_EQ(core.schedule.NextProbeTick, woke + 10000u);

    TickAt(woke + 3000);
    EXPECT_EQ(front.onlineTime, "00:01:03") << "the hour asleep is no time on line";
    EXPECT_EQ(front.charge, "$63.00") << "nor charged";
    TickAt(woke + 9000);
    EXPECT_FALSE(core.AnyProbeActive());
    TickAt(woke + 10000);
    EXPECT_TRUE(core.state.active[Service::DayTime]) << "due ten seconds after the wake";
    EXPECT_EQ(front.sent, "3");
}

// Whichever resume messages come, one sleep is woken from once; a resume with no suspend before it
// (the tick clock showing no gap) is no wake.
TEST_F(SchedulerInTheWindow, OneSleepIsWokenFromOnceWhateverResumesAreTold)
{
    struct Case {
        const char *label;
        std::vector<WPARAM> events;
        int wakes;
    } cases[] = {
        {"the automatic resume, then the person's", {PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND}, 1},
        {"the person's resume alone", {PBT_APMSUSPEND, PBT_APMRESUMESUSPEND}, 1},
        {"a resume after a critical suspend", {PBT_APMSUSPEND, PBT_APMRESUMECRITICAL, PBT_APMRESUMEAUTOMATIC}, 1},
        {"a resume with no suspend", {PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND}, 0},
        {"two sleeps", {PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMSUSPEND, PBT_APMRESUMESUSPEND}, 2},
        {"other power news", {PBT_APMPOWERSTATUSCHANGE, PBT_APMQUERYSUSPEND}, 0},
    };
    SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "60");
    for (const Case &c : cases) {
        Go();
        int wakes = 0;
        for (WPARAM event : c.events) {
            App.core.counters.FailureCount = 5;
            Seen.tick += 500;
            TickAt(Seen.tick);
            PostMessageA(window, WM_POWERBROADCAST, event, 0);
            DrainMessages();
            if (App.core.counters.FailureCount == 0)
                ++wakes;
        }
        EXPECT_EQ(wakes, c.wakes) << c.label;
        EXPECT_FALSE(ProbeCoreSteps(App.core).Sleep().asleep) << c.label;
        Command(IDC_TETHER_STOP);
    }
}

}  // namespace
