// The probe core on its own: no dialog, a recording front end, real sockets on loopback. What the
// core reads comes from the recorder's fields; what it shows, reports and asks for is recorded in
// the order it happened.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "common/local_time.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/link_notices.h"
#include "probe/probe_core.h"
#include "settings/settings_file.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"
#include "tests/support/probe_core_steps.h"
#include "tests/support/recording_front_end.h"

namespace {

class ProbeCoreTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        front.settings.StopErrorCount = 100;
        front.settings.LogErrors = 1;
    }
    void TearDown() override
    {
        ProbeCoreSteps(core).CloseProbe();
        DrainMessages();
        ProgramTest::TearDown();
    }

    // The next due probe: at a run's first tick, which starts the clock, at once; after that at its
    // due time, the ticks a second apart.
    void TickToTheDueProbe()
    {
        if (ProbeCoreSteps(core).Sleep().tickedThisRun)
            TicksUntil(core, core.schedule.NextProbeTick);
        else
            core.Tick();
    }
    bool PumpUntilClosed()
    {
        return PumpUntil([this] { return !core.AnyProbeActive(); });
    }

    ProbeCore *corePointer = nullptr;
    RecordingFrontEnd front{corePointer};
    RecordingLog records;
    ProbeCore core{front, records};

  public:
    ProbeCoreTest() { corePointer = &core; }
};

TEST_F(ProbeCoreTest, TheFirstDueProbeIsWwwAndEveryStepReachesTheFrontEnd)
{
    LoopbackServer www(80, CloseAtOnce());
    REQUIRE_LISTENING(www);
    TickToTheDueProbe();
    EXPECT_EQ(front.onlineTime, "00:00:00");
    EXPECT_EQ(front.charge, "$0.00");
    ASSERT_TRUE(PumpUntilClosed());
    const std::vector<std::string> expected = {
        "status: Resolving host address..", "sent 1",    "received 1", "status: Connecting Socket..",
        "status: Socket Connected..",       "next host", "tray"};
    EXPECT_EQ(front.notes, expected);
    EXPECT_EQ(front.title, "TetherPro32 v3.1 online for 00:00:00; @IP 127.0.0.1")
        << "the report names the connection's local address and the time on line";
    EXPECT_EQ(records.ipFile, "127.0.0.1");
    EXPECT_EQ(core.counters.FailureCount, 0);
    TicksUntil(core, Seen.tick + 19000);
    EXPECT_EQ(front.onlineTime, "00:00:19");
    EXPECT_EQ(front.buttonTurns, 20) << "a turn at every tick of the 19 seconds, and at the first";
    EXPECT_EQ(front.answerTurns, 20);
    EXPECT_EQ(core.counters.SentCount, 1) << "the next probe an interval after the first";
}

TEST_F(ProbeCoreTest, AReplyIsReportedWithTheHostTheFrontEndGave)
{
    LoopbackServer daytime(13, SendThenHold("Sat Jan  6 10:00:00 2024\r\n"));
    REQUIRE_LISTENING(daytime);
    front.selected = Service::DayTime;
    core.counters.SentCount = 1;  // not the fifth: the chosen service, not WWW
    TickToTheDueProbe();
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(front.Heard("results: Reading"));
    EXPECT_TRUE(front.Heard("status: Time from 127.0.0.1: Sat Jan  6 10:00:00 2024\r\n"));
    EXPECT_TRUE(front.Heard("received 1"));
    EXPECT_TRUE(front.Heard("next host"));
    EXPECT_EQ(core.counters.SentCount, 2);
}

TEST_F(ProbeCoreTest, FingerAsksForTheUserTheFrontEndGave)
{
    LoopbackServer finger(79, AnswerQuery("no such user\r\n"));
    REQUIRE_LISTENING(finger);
    front.selected = Service::Finger;
    front.user = "alice";
    core.counters.SentCount = 1;
    TickToTheDueProbe();
    ASSERT_TRUE(PumpUntilClosed());
    ASSERT_TRUE(PumpUntil([&] { return finger.Finished() == 1; }));
    EXPECT_EQ(finger.Received(), "alice\r\n");
    EXPECT_TRUE(front.Heard("sent 3")) << "the query counts as sent too";
    EXPECT_TRUE(front.Heard("results: Fingered 127.0.0.1, got no such user\r\n"));
}

TEST_F(ProbeCoreTest, FailuresAskForStopAndRotationFollowsTheSetting)
{
    front.settings.StopErrorCount = 2;
    ProbeCoreSteps(core).CountFailure();
    EXPECT_FALSE(front.Heard("stop"));
    ProbeCoreSteps(core).CountFailure();
    EXPECT_TRUE(front.Heard("stop"));

    front.notes.clear();
    front.settings.RotateHosts = 0;
    ProbeCoreSteps(core).RotateHost();
    EXPECT_TRUE(front.notes.empty()) << "rotation off: the host stays";
    front.settings.RotateHosts = 1;
    ProbeCoreSteps(core).RotateHost();
    EXPECT_EQ(front.notes, std::vector<std::string>{"next host"});
}

TEST_F(ProbeCoreTest, TheCountsHideShowAndStopThroughTheFrontEnd)
{
    LoopbackServer knock(23, NeverAnswer());
    REQUIRE_LISTENING(knock);
    struct Case {
        const char *label;
        int32_t goMin, alarm, stopValue, autoStop;
        std::vector<std::string> tail;  // what follows the counts of the probe
    } cases[] = {
        {"the minimise count", 2, 0, 0, 0, {"hide"}},
        {"the alarm", 99, 2, 0, 0, {"show and beep"}},
        {"the stop count with AutoStop", 99, 0, 2, 1, {"show and beep", "stop", "results: Stopped as ordered.."}},
        {"the stop count without AutoStop", 99, 0, 2, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ProbeCoreSteps(core).CloseProbe();
        DrainMessages();
        core.BeginRun();
        front.notes.clear();
        core.counters.SentCount = 1;
        front.settings.GoMin = c.goMin;
        front.settings.Alarm = c.alarm;
        front.settings.StopValue = c.stopValue;
        front.settings.AutoStop = c.autoStop;
        TickToTheDueProbe();
        std::vector<std::string> expected = {"status: Resolving host address..", "sent 2", "received 1"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(front.notes, expected);
        EXPECT_EQ(core.AnyProbeActive(), c.autoStop == 0) << "Stop's close comes with the stop count alone";
    }
}

TEST_F(ProbeCoreTest, AnErrorActionThatCannotRunIsToldInTheFrontEndsBox)
{
    WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=\"unclosed.exe\r\n");
    front.settings.StopErrorCount = 1;
    ProbeCoreSteps(core).CountFailure();
    ProbeCoreSteps(core).RunErrorAction();
    ASSERT_FALSE(front.notes.empty());
    EXPECT_EQ(front.notes.back(),
              "box Program not run: \"unclosed.exe was not run: only the program's path, at the start, may be in "
              "quotes.");
    EXPECT_EQ(core.counters.FailureCount, 0) << "the counts are cleared before the program is tried";
    EXPECT_TRUE(Seen.boxes.empty()) << "the core itself opens no box";
}

TEST_F(ProbeCoreTest, ARestartIsAskedOfTheFrontEndAndMadeOnlyWhenItAnswers)
{
    int restarts = 0;
    static int *counted = nullptr;
    counted = &restarts;
    Platform.RestartComputer = [] { return ++*counted, TRUE; };
    WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\n");
    front.settings.StopErrorCount = 1;
    ProbeCoreSteps(core).DescribeWinsockError(10060);
    core.counters.FailureCount = 1;
    ProbeCoreSteps(core).RunErrorAction();
    ASSERT_FALSE(front.notes.empty());
    EXPECT_EQ(front.notes.back(),
              std::string("warn of restart: Probing stopped after 1 failure in a row, and the last "
                          "error is one to act upon:\r\n") +
                  core.texts.ErrorDescription);
    EXPECT_TRUE(core.RestartWaiting());
    EXPECT_EQ(restarts, 0);
    const size_t notesAtWarning = front.notes.size();  // the Stop's line, then the warning
    ProbeCoreSteps(core).RunErrorAction();
    EXPECT_EQ(front.notes.size(), notesAtWarning) << "asked once while the answer waits";
    core.GoAheadWithRestart();
    EXPECT_EQ(restarts, 1);
    core.GoAheadWithRestart();
    core.CancelRestart();
    EXPECT_EQ(restarts, 1) << "one answer for one warning";
    EXPECT_EQ(front.notes.size(), notesAtWarning);
}

TEST_F(ProbeCoreTest, ErrorDescriptionsNameTheHostTheFrontEndGave)
{
    front.host = "unreachable.example";
    std::string description = ProbeCoreSteps(core).DescribeWinsockError(10061);
    EXPECT_NE(description.find("unreachable.example"), std::string::npos) << description;
    EXPECT_STREQ(core.texts.LastErrorCode, "10061");
}

TEST_F(ProbeCoreTest, TwoCoresKeepTheirOwnState)
{
    ProbeCore *otherPointer = nullptr;
    RecordingFrontEnd otherFront{otherPointer};
    RecordingLog otherRecords;
    ProbeCore other{otherFront, otherRecords};
    otherPointer = &other;
    ProbeCoreSteps(core).CountFailure();
    ProbeCoreSteps(core).CountFailure();
    EXPECT_EQ(core.counters.FailureCount, 2);
    EXPECT_EQ(other.counters.FailureCount, 0);
    EXPECT_TRUE(otherFront.notes.empty());
}

// The computer sleeping is not the link failing. A run of ticks a second apart, then a suspend.
TEST_F(ProbeCoreTest, ASuspendClosesTheOpenProbeWithoutCountingIt)
{
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    front.selected = Service::DayTime;
    core.counters.SentCount = 1;  // not the fifth: DayTime, open until its reply
    TickToTheDueProbe();
    ASSERT_TRUE(PumpUntil([&] { return daytime.Accepted() == 1; }));
    DrainMessages();
    ASSERT_TRUE(core.AnyProbeActive());
    core.counters.FailureCount = 1;
    front.notes.clear();

    core.OnSuspend();
    EXPECT_FALSE(core.AnyProbeActive());
    EXPECT_FALSE(core.state.probeSocket) << "the socket is closed";
    EXPECT_TRUE(PumpUntil([&] { return daytime.Finished() == 1; })) << "the server saw the connection end";
    EXPECT_EQ(core.counters.FailureCount, 1) << "no failure counted";
    EXPECT_EQ(core.counters.SentCount, 2);
    EXPECT_TRUE(front.notes.empty()) << "nothing reported, no host rotation";

    // Ticks that come while the computer goes to sleep do nothing, however due a probe is.
    int buttonTurns = front.buttonTurns;
    std::string shown = front.onlineTime;
    for (int second = 1; second <= 5; ++second) {
        Seen.tick += 1000;
        core.schedule.NextProbeTick = Seen.tick;
        core.Tick();
    }
    EXPECT_TRUE(front.notes.empty());
    EXPECT_EQ(front.buttonTurns, buttonTurns);
    EXPECT_EQ(front.onlineTime, shown);
    EXPECT_FALSE(core.AnyProbeActive());
}

TEST_F(ProbeCoreTest, AResumeStartsTheFailuresAgainAndTheNextProbeTenSecondsLater)
{
    front.settings.Interval = 60;
    front.settings.RatePerSecond = 1.0f;
    core.BeginRun();
    core.Tick();  // the clock's base, and Go's probe
    Seen.tick += 5000;
    core.Tick();
    ASSERT_EQ(front.onlineTime, "00:00:05");
    core.counters.FailureCount = 2;
    core.counters.StartFailureCount = 1;

    core.OnSuspend();
    Seen.tick += 3600000;  // an hour asleep
    core.OnResume();
    const uint32_t woke = Seen.tick;
    EXPECT_EQ(core.counters.FailureCount, 0);
    EXPECT_EQ(core.counters.StartFailureCount, 0);
    EXPECT_EQ(core.schedule.NextProbeTick, woke + 10000u);
    EXPECT_EQ(core.SecondsToNextProbe(), 10u);
    EXPECT_EQ(front.notes.back(), "results: Awake again after sleep: the next probe in 10 seconds.");

    core.Tick();
    EXPECT_EQ(front.onlineTime, "00:00:05") << "the hour asleep is no time on line";
    EXPECT_EQ(front.charge, "$5.00") << "nor charged";

    // The system tells one wake twice when a person comes back to it: the second does nothing.
    core.counters.FailureCount = 1;
    Seen.tick += 4000;
    core.OnResume();
    EXPECT_EQ(core.counters.FailureCount, 1);
    EXPECT_EQ(core.schedule.NextProbeTick, woke + 10000u);
    EXPECT_EQ(core.SecondsToNextProbe(), 6u);

    Seen.tick = woke + 9000;
    core.Tick();
    EXPECT_FALSE(core.AnyProbeActive()) << "not yet due";
    Seen.tick = woke + 10000;
    front.notes.clear();
    core.Tick();
    EXPECT_TRUE(front.Heard("sent 2")) << "due ten seconds after the wake";
    EXPECT_EQ(front.onlineTime, "00:00:15");

    // Stopped, a sleep has no next probe to announce on waking.
    core.EndRunForStop();
    front.notes.clear();
    core.OnSuspend();
    Seen.tick += 60000;
    core.OnResume();
    EXPECT_FALSE(front.Heard("results: Awake again after sleep: the next probe in 10 seconds."))
        << "stopped: no probe is coming";
}

// A sleep no power message told: ticks come a second apart while probing, so a gap of more than
// half a minute between two follows one, whether or not a probe fell due meanwhile. A machine that
// is only busy delays its ticks by seconds, not half a minute.
TEST_F(ProbeCoreTest, AGapOfMoreThanThirtySecondsBetweenTicksIsASleep)
{
    struct Case {
        const char *label;
        int32_t interval;
        uint32_t gapMs;
        bool firstTickOfTheRun;
        bool wake;
    } cases[] = {
        {"29 seconds: a busy machine", 600, 29000, false, false},
        {"30 seconds", 600, 30000, false, false},
        {"31 seconds, ended long before the next probe was due", 600, 31000, false, true},
        {"31 seconds, ended past the due time", 20, 31000, false, true},
        {"an hour", 600, 3600000, false, true},
        {"a day past the due time", 20, 86400000, false, true},
        {"the first tick after a Go: the pause of a stop", 20, 86400000, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ProbeCoreSteps(core).CloseProbe();
        DrainMessages();
        core.schedule = SchedulerState{};
        ProbeCoreSteps(core).Sleep() = SleepState{};
        core.BeginRun();
        front.settings.Interval = c.interval;
        Seen.tick = 1000000;
        core.Tick();  // Go's probe
        ASSERT_TRUE(PumpUntilClosed());
        core.counters = ProbeCounters{};
        core.counters.SentCount = 1;
        core.counters.FailureCount = 2;
        core.counters.StartFailureCount = 1;
        TicksUntil(core, Seen.tick + 10000);
        const std::string before = front.onlineTime;
        ASSERT_EQ(before, "00:00:10");
        ASSERT_FALSE(core.AnyProbeActive());
        if (c.firstTickOfTheRun)
            core.BeginRun();
        core.counters.SentCount = 1;
        front.notes.clear();
        Seen.tick += c.gapMs;
        core.Tick();
        if (c.wake) {
            EXPECT_EQ(core.counters.FailureCount, 0);
            EXPECT_EQ(core.counters.StartFailureCount, 0);
            EXPECT_FALSE(core.AnyProbeActive()) << "the probe waits for the link";
            EXPECT_EQ(core.schedule.NextProbeTick, Seen.tick + 10000u);
            EXPECT_EQ(core.SecondsToNextProbe(), 10u);
            EXPECT_EQ(front.onlineTime, before) << "the time asleep is no time on line";
            EXPECT_TRUE(front.Heard("results: Awake again after sleep: the next probe in 10 seconds."));
            TicksUntil(core, Seen.tick + 9000);
            EXPECT_FALSE(core.AnyProbeActive()) << "not before ten seconds";
            TicksUntil(core, Seen.tick + 1000);
            EXPECT_TRUE(front.Heard("sent 2")) << "due ten seconds after the wake";
        } else {
            EXPECT_EQ(core.counters.FailureCount, c.firstTickOfTheRun ? 0 : 2) << "Go alone counts from 0";
            EXPECT_FALSE(front.Heard("results: Awake again after sleep: the next probe in 10 seconds."));
            EXPECT_NE(front.onlineTime, before) << "awake all along";
            if (c.firstTickOfTheRun)
                EXPECT_TRUE(front.Heard("sent 2")) << "Go's first tick probes at once";
            else
                EXPECT_EQ(core.schedule.NextProbeTick - Seen.tick + c.gapMs + 10000u,
                          static_cast<uint32_t>(c.interval) * 1000u)
                    << "the due time stands";
        }
    }
}

// A probe open when the computer slept unannounced: closed at the wake without counting it, as a
// suspend would have closed it, and not held open until its next due tick. A lookup left open over
// the sleep is no loss of the host's.
TEST_F(ProbeCoreTest, AProbeOpenAcrossASleepFoundFromTheTicksIsClosedUncounted)
{
    REQUIRE_NAME_SERVER();
    front.host = kSilentName;
    front.settings.Interval = 600;
    core.BeginRun();
    core.counters.SentCount = 1;  // not the fifth: Knock
    TickToTheDueProbe();
    ASSERT_TRUE(core.state.active[Service::Knock]) << "the lookup is under way";
    core.counters.FailureCount = 1;
    TicksUntil(core, Seen.tick + 5000);
    ASSERT_TRUE(core.state.active[Service::Knock]) << "never answered";
    const uint32_t due = core.schedule.NextProbeTick;

    Seen.tick += 45000;  // asleep, and awake again long before the next due time
    core.Tick();
    EXPECT_FALSE(core.AnyProbeActive());
    EXPECT_EQ(core.counters.FailureCount, 0);
    EXPECT_EQ(core.counters.SentCount, 2);
    ASSERT_EQ(core.history.Count(), 1u);
    EXPECT_EQ(core.history.Newest(0).outcome, ProbeOutcome::Stopped) << "neither answered nor lost";
    EXPECT_EQ(core.schedule.NextProbeTick, Seen.tick + 10000u) << "ten seconds after the wake";
    EXPECT_NE(core.schedule.NextProbeTick, due);
    // The lookup's late answer, should one come, belongs to no probe.
    bool answered = false;
    PumpWatching(
        [&](MSG &message) {
            answered = answered || message.message == WM_PROBE_RESOLVED;
            return true;
        },
        [&] { return answered; }, 3000);
    EXPECT_EQ(core.counters.FailureCount, 0);
    ASSERT_EQ(core.history.Count(), 1u) << "no record of its own";
    EXPECT_EQ(core.history.Newest(0).outcome, ProbeOutcome::Stopped);
}

// A suspend that is not followed by sleep (or by a resume message) does not hold probing for good.
TEST_F(ProbeCoreTest, TicksLongAfterASuspendWithoutAResumeWakeTheCore)
{
    front.settings.Interval = 20;
    core.Tick();
    core.counters.FailureCount = 2;
    core.OnSuspend();
    for (int second = 1; second <= 30; ++second) {
        Seen.tick += 1000;
        core.Tick();
        ASSERT_TRUE(ProbeCoreSteps(core).Sleep().asleep) << second;
    }
    EXPECT_EQ(core.counters.FailureCount, 2);
    Seen.tick += 1000;
    core.Tick();
    EXPECT_FALSE(ProbeCoreSteps(core).Sleep().asleep);
    EXPECT_EQ(core.counters.FailureCount, 0);
    EXPECT_EQ(front.onlineTime, "00:00:30") << "awake all along: only the last second is taken off";
    EXPECT_EQ(core.schedule.NextProbeTick, Seen.tick + 10000u);
}

uint64_t FileTimeNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

HANDLE PASCAL RefusedLookup(HWND, u_int, const char *, char *, int)
{
    WSASetLastError(WSAENOBUFS);
    return nullptr;
}

// Every way a probe ends leaves one record: its start, host, service, outcome with the Winsock code,
// and the connect's round trip when the connect came to an end.
TEST_F(ProbeCoreTest, EachProbeLeavesItsRecordWithItsOutcome)
{
    enum class Ending { Pumped, NextDueTick, Stop, Exit, Suspend, TimedOutEvent, LookupRefused };
    struct Row {
        const char *label;
        Service service;
        std::string host;
        bool server;      // a server on the service's port that takes the connection
        bool needsNames;  // the fake name server must answer
        Ending ending;
        ProbeOutcome outcome;
        int32_t code;
        bool roundTrip;
    } rows[] = {
        {"connected", Service::Knock, "127.0.0.1", true, false, Ending::Pumped, ProbeOutcome::Connected, 0, true},
        {"connected by name, WWW", Service::WWW, kKnownName, true, true, Ending::Pumped, ProbeOutcome::Connected, 0,
         true},
        {"refused", Service::Knock, "127.0.0.1", false, false, Ending::Pumped, ProbeOutcome::Refused, 10061, true},
        {"lookup failed", Service::Knock, kUnknownName, false, true, Ending::Pumped, ProbeOutcome::LookupFailed, 11001,
         false},
        {"the lookup could not begin", Service::Knock, kKnownName, false, false, Ending::LookupRefused,
         ProbeOutcome::LookupFailed, WSAENOBUFS, false},
        {"closed unanswered at the next due tick", Service::Knock, kSilentName, false, true, Ending::NextDueTick,
         ProbeOutcome::ClosedUnanswered, 0, false},
        {"timed out", Service::Knock, "127.0.0.1", true, false, Ending::TimedOutEvent, ProbeOutcome::TimedOut, 10060,
         true},
        {"ended by Stop", Service::DayTime, kSilentName, false, true, Ending::Stop, ProbeOutcome::Stopped, 0, false},
        {"ended by Exit", Service::Users, kSilentName, false, true, Ending::Exit, ProbeOutcome::Stopped, 0, false},
        {"ended by the computer going to sleep", Service::Knock, kSilentName, false, true, Ending::Suspend,
         ProbeOutcome::Stopped, 0, false},
    };
    int leftOut = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        if (row.needsNames && !FakeNameServerPresent()) {
            ++leftOut;
            continue;
        }
        std::unique_ptr<LoopbackServer> server;
        if (row.server) {
            server = std::make_unique<LoopbackServer>(ServicePort(row.service), NeverAnswer());
            ASSERT_TRUE(server->Listening()) << server->BindError();
        }
        ProbeCoreSteps(core).CloseProbe();
        DrainMessages();
        core.BeginRun();
        core.schedule = SchedulerState{};
        core.counters.SentCount = row.service == Service::WWW ? 0 : 1;
        front.selected = row.service;
        front.host = row.host;
        if (row.ending == Ending::LookupRefused)
            Platform.WSAAsyncGetHostByName = RefusedLookup;
        uint64_t before = FileTimeNow();
        TickToTheDueProbe();
        Platform.WSAAsyncGetHostByName = ::WSAAsyncGetHostByName;
        switch (row.ending) {
        case Ending::Pumped: ASSERT_TRUE(PumpUntil([&] { return core.history.Count() > 0; })); break;
        case Ending::LookupRefused: break;
        case Ending::NextDueTick:
            ASSERT_FALSE(PumpUntil([&] { return core.history.Count() > 0; }, 300)) << "nothing answers";
            TicksUntil(core, core.schedule.NextProbeTick);
            break;
        case Ending::Stop: core.EndRunForStop(); break;
        case Ending::Exit: core.CloseProbeForExit(); break;
        case Ending::Suspend:
            core.OnSuspend();
            core.OnResume();
            break;
        case Ending::TimedOutEvent: {
            // The connect's own completion is held back; a time-out is told in its place.
            ASSERT_TRUE(PumpWatching([](MSG &message) { return message.message != WM_PROBE_SOCKET; },
                                     [&] { return static_cast<bool>(core.state.probeSocket); }));
            SendMessageA(front.EventWindow(), WM_PROBE_SOCKET, static_cast<WPARAM>(core.state.probeSocket.get()),
                         WSAMAKESELECTREPLY(FD_CONNECT, WSAETIMEDOUT));
            break;
        }
        }
        // A failed lookup leaves its probe stalled until the next due tick, as before.
        if (row.outcome != ProbeOutcome::LookupFailed) {
            EXPECT_FALSE(core.AnyProbeActive());
        }
        ASSERT_EQ(core.history.Count(), 1u);
        const ProbeRecord &record = core.history.Newest(0);
        EXPECT_EQ(record.outcome, row.outcome) << ProbeOutcomeText(record.outcome);
        EXPECT_EQ(record.code, row.code);
        EXPECT_STREQ(record.host, row.host.c_str());
        EXPECT_EQ(record.service, static_cast<uint8_t>(row.service));
        EXPECT_GE(record.when, before);
        EXPECT_LE(record.when, FileTimeNow());
        if (row.roundTrip) {
            EXPECT_GE(record.roundTrip, 0);
            EXPECT_LT(record.roundTrip, 100000) << "tenths of a millisecond: a loopback connect takes no 10 s";
        } else {
            EXPECT_EQ(record.roundTrip, -1);
        }
    }
    SKIP_WHEN_ROWS_NEEDED_NAMES(leftOut);
}

TEST_F(ProbeCoreTest, GoBeginsANewSessionOfTheHistory)
{
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(knock);
    front.selected = Service::Knock;
    for (int probe = 0; probe < 3; ++probe) {
        core.counters.SentCount = 1;
        TickToTheDueProbe();
        ASSERT_TRUE(PumpUntilClosed());
    }
    ASSERT_EQ(core.history.Count(), 3u);
    ASSERT_EQ(core.history.Added(), 3u);
    for (size_t age = 0; age < 3; ++age) {
        EXPECT_EQ(core.history.Newest(age).outcome, ProbeOutcome::Connected) << "age " << age;
        EXPECT_GE(core.history.Newest(age).roundTrip, 0) << "age " << age;
    }

    uint64_t before = FileTimeNow();
    core.BeginRun();
    EXPECT_EQ(core.history.Count(), 0u);
    EXPECT_EQ(core.history.Added(), 0u);
    EXPECT_EQ(core.history.TotalAdded(), 3u) << "the records before it are still there for a window to take";
    EXPECT_GE(core.history.SessionStart(), before);
}

// A log that cannot be had is said in Results once, not logged (there is nowhere to), and said
// again after a new log; refused with the IP file, both are said in one message.
std::string Reported(const std::string &message) { return message + "\r\nRotating to next host\r\n"; }

TEST_F(ProbeCoreTest, ALogThatCannotBeHadIsSaidOnce)
{
    records.logRefusal = "Error log not written: C:\\x\\tether.err cannot be made or written. Probing goes on.";
    core.ReportStatus("first error", true);
    EXPECT_EQ(front.results, Reported(records.logRefusal));
    core.ReportStatus("second error", true);
    EXPECT_EQ(front.results, Reported("second error")) << "said once";
    core.ReportStatus("progress", false);
    records.ClearLog();
    core.ReportStatus("after a new log", true);
    EXPECT_EQ(front.results, Reported(records.logRefusal)) << "said again in the new session";

    records.ClearLog();
    records.refusal = "IP file not written: C:\\y\\MYIP.TXT cannot be made or written. Probing goes on.";
    CopyField(core.texts.LocalAddress, "192.168.0.2");
    core.ReportStatus("both", true);
    EXPECT_EQ(front.results, Reported(records.refusal + "\r\n" + records.logRefusal));
    core.ReportStatus("again", true);
    EXPECT_EQ(front.results, Reported("again"));
    EXPECT_EQ(records.log, "") << "nothing was logged";
}

// ---- the probe log, as the core writes it

std::vector<ProbeLogKind> KindsOf(const std::vector<ProbeLogRow> &rows)
{
    std::vector<ProbeLogKind> kinds;
    for (const ProbeLogRow &row : rows)
        kinds.push_back(row.kind);
    return kinds;
}

// Each probe is a row as it closes, and each moment that makes a gap between probes is a row of its
// own: the start, Go, a sleep told and its wake, a sleep found from the ticks (dated at the last
// moment known awake) and its wake, and Stop.
TEST_F(ProbeCoreTest, TheProbeLogHoldsEachProbeAndTheMomentsThatExplainItsGaps)
{
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(knock);
    front.selected = Service::Knock;
    front.host = "127.0.0.1";
    front.settings.Interval = 20;
    const uint64_t began = FileTimeNow();
    core.RecordMoment(ProbeLogKind::Started);
    core.BeginRun();
    core.counters.SentCount = 1;  // Knock, not the WWW of a first probe
    TickToTheDueProbe();
    ASSERT_TRUE(PumpUntilClosed());

    core.OnSuspend();
    Seen.tick += 3600000;
    core.OnResume();
    core.OnSuspend();
    core.OnSuspend();  // one sleep told twice: one row
    core.OnResume();
    core.OnResume();  // and its wake told twice: one row
    core.Tick();
    Seen.tick += 40000;  // ticks 40 seconds apart: a sleep no message told
    core.Tick();
    core.EndRunForStop();

    using K = ProbeLogKind;
    const std::vector<K> expected = {K::Started, K::Go,   K::Probe, K::Sleep, K::Wake,
                                     K::Sleep,   K::Wake, K::Sleep, K::Wake,  K::Stop};
    ASSERT_EQ(KindsOf(records.probeRows), expected);
    const std::vector<ProbeLogRow> &rows = records.probeRows;
    const ProbeRecord &probe = rows[2].record;
    EXPECT_STREQ(probe.host, "127.0.0.1");
    EXPECT_EQ(probe.service, static_cast<uint8_t>(Service::Knock));
    EXPECT_EQ(probe.outcome, ProbeOutcome::Connected);
    EXPECT_GE(probe.roundTrip, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The sleep found late is dated back by the ticks' clock, which the test moves.
        const uint64_t least = i == 7 ? began - 60 * kFileTimeSecond : began;
        EXPECT_GE(rows[i].record.when, least) << "row " << i << " has its moment";
    }
    // The unannounced sleep began at the last tick before the gap, 40 seconds before its wake.
    const uint64_t asleep = rows[8].record.when - rows[7].record.when;
    EXPECT_GE(asleep, 40 * kFileTimeSecond);
    EXPECT_LT(asleep, 45 * kFileTimeSecond);
}

// The files of days no longer kept go at the start and whenever a tick finds the local date
// changed (midnight passed), with the days [Special] HistoryDays keeps; with 0 no row is written.
TEST_F(ProbeCoreTest, TheProbeLogsOldDaysGoAtTheStartAndAtMidnight)
{
    front.settings.HistoryDays = 7;
    core.RecordMoment(ProbeLogKind::Started);
    EXPECT_EQ(records.deletions, std::vector<int32_t>{7}) << "at the start";
    core.BeginRun();
    core.Tick();
    TicksUntil(core, Seen.tick + 5000);
    EXPECT_EQ(records.deletions.size(), 1u) << "the same day: nothing more to delete";
    const int64_t today = ProbeCoreSteps(core).ProbeLog().day;
    ProbeCoreSteps(core).ProbeLog().day = today - 1;  // the day before, as a tick before midnight saw it
    Seen.tick += 1000;
    core.Tick();
    EXPECT_EQ(records.deletions, (std::vector<int32_t>{7, 7})) << "at midnight";
    EXPECT_EQ(ProbeCoreSteps(core).ProbeLog().day, today);

    ProbeCore *none = nullptr;
    RecordingFrontEnd front0(none);
    RecordingLog records0;
    ProbeCore keepsNone(front0, records0);
    none = &keepsNone;
    front0.settings.HistoryDays = 0;
    keepsNone.RecordMoment(ProbeLogKind::Started);
    keepsNone.BeginRun();
    keepsNone.EndRunForStop();
    EXPECT_TRUE(records0.probeRows.empty()) << "none kept, none written";
    EXPECT_EQ(records0.deletions, std::vector<int32_t>{0}) << "and the files there are go";
}

// A probe log that cannot be written is said once, after the report of the event that met it, in
// the results and the error log; probing goes on. It is said again after a row was written, and
// after Go.
TEST_F(ProbeCoreTest, AProbeLogThatCannotBeWrittenIsSaidOnce)
{
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(knock);
    front.selected = Service::Knock;
    front.host = "127.0.0.1";
    front.settings.Interval = 20;
    const std::string refusal = "Probe log not written: C:\\history\\2026-12-26.csv: refused. Probing goes on.";
    records.probeLogRefusal = refusal;
    auto go = [&] {
        core.BeginRun();
        core.ReportStatus("\r\n-------- NEW SESSION STARTED -----------\r\n", true);  // as Go reports it
    };
    go();
    EXPECT_EQ(front.results, refusal + "\r\nRotating to next host\r\n") << "after the banner, not under it";
    EXPECT_EQ(LogRecordCount(records.log), 2);
    EXPECT_TRUE(LogHoldsRecordOf(records.log, refusal));

    for (int probe = 0; probe < 3; ++probe) {
        core.counters.SentCount = 1;
        TickToTheDueProbe();
        ASSERT_TRUE(PumpUntilClosed());
    }
    EXPECT_EQ(knock.Accepted(), 3) << "probing goes on";
    EXPECT_EQ(LogRecordCount(records.log), 2) << "said once";
    EXPECT_EQ(front.results, "Socket Connected..\r\nRotating to next host\r\n");

    core.EndRunForStop();
    go();
    EXPECT_TRUE(LogHoldsRecordOf(records.log, refusal)) << "said again after Go";

    // Written in between: said again at the next refusal.
    records.probeLogRefusal.clear();
    core.RecordMoment(ProbeLogKind::Stop);
    ASSERT_FALSE(records.probeRows.empty());
    records.probeLogRefusal = refusal;
    front.notes.clear();
    core.RecordMoment(ProbeLogKind::Wake);
    EXPECT_TRUE(front.Heard("status: " + refusal)) << "said again once a row was written";
}

// The link down and back, as the probes tell it: the front end hears each once, with the words
// the user reads, and the error log keeps them when errors are logged.
class OutageCoreTest : public ProbeCoreTest {
  protected:
    // One due Knock probe of 127.0.0.1 and its end: refused while nothing listens on port 23.
    void ProbeOnce()
    {
        const uint32_t before = core.history.Added();
        core.counters.SentCount = 1;  // not the WWW probe of Go and every fifth
        TickToTheDueProbe();
        ASSERT_TRUE(PumpUntil([&] { return core.history.Added() > before && !core.AnyProbeActive(); }));
    }
    void ProbesRefused(int count)
    {
        for (int i = 0; i < count; ++i)
            ProbeOnce();
    }
    // The clock ("hh:mm:ss", local) of the probe age places back.
    std::string ClockOf(size_t age) const
    {
        char clock[16];
        FormatLocalClock(clock, sizeof clock, core.history.Newest(age).when);
        return clock;
    }
    int Notes(const std::string &lead) const
    {
        int count = 0;
        for (const std::string &note : front.notes)
            count += note.rfind(lead, 0) == 0 ? 1 : 0;
        return count;
    }
    // The link's notes alone, in order.
    std::vector<std::string> LinkNotes() const
    {
        std::vector<std::string> told;
        for (const std::string &note : front.notes)
            if (note.rfind("link", 0) == 0)
                told.push_back(note);
        return told;
    }
    bool LogHolds(const std::string &text) const { return records.log.find(text) != std::string::npos; }
};

TEST_F(OutageCoreTest, TheLinkIsToldDownAtTheRowsLastFailureAndBackAtTheNextAnswer)
{
    front.selected = Service::Knock;
    front.host = "127.0.0.1";
    struct Row {
        const char *label;
        int32_t outageAfter;
        int32_t logErrors;
    } rows[] = {
        {"three failed probes, logged", 3, 1},
        {"three failed probes, errors not logged", 3, 0},
        {"one failed probe makes an outage", 1, 1},
        {"below 1 counts as 1", 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        front.settings.OutageAfter = row.outageAfter;
        front.settings.LogErrors = row.logErrors;
        core.BeginRun();                       // the threshold is taken at Go
        Platform.GetTickCount64 = TestTick64;  // the outage's length on the test's seconds
        const int after = row.outageAfter < 1 ? 1 : row.outageAfter;
        front.notes.clear();
        records.log.clear();
        DWORD firstFailure = 0;
        for (int failure = 0; failure < after; ++failure) {
            EXPECT_EQ(Notes("link down"), 0) << "not yet an outage";
            ProbeOnce();
            if (failure == 0)
                firstFailure = Seen.tick;  // the tick that made it
        }
        const DWORD madeIt = Seen.tick;
        // The log keeps the code and its words; the balloon says who has not answered for how long,
        // from the first failed probe to the one that made the outage, on the steady clock.
        const std::string since = ClockOf(static_cast<size_t>(after - 1));
        const std::string down = "Link down since " + since + ": " + std::to_string(after) +
            (after == 1 ? " probe" : " probes") + " failed (Winsock code #10061 conn refused by host 127.0.0.1)";
        char silent[40];
        FormatOutageLength(silent, sizeof silent, static_cast<uint64_t>(madeIt - firstFailure) * 10000);
        const std::string downBalloon = "Link down since " + since.substr(0, 5) + ": 127.0.0.1 " +
            (after == 1 ? std::string("did not answer (1 probe).")
                        : "has not answered for " + std::string(silent) + " (" + std::to_string(after) + " probes).");
        EXPECT_EQ(LinkNotes(), std::vector<std::string>{"link down: " + downBalloon});
        EXPECT_EQ(LogHolds(down), row.logErrors != 0);
        EXPECT_FALSE(LogHolds(downBalloon)) << "the log keeps its own record";
        if (after > 1) {
            EXPECT_NE(std::string(silent), "0 s") << "probes seconds apart";
        }
        EXPECT_TRUE(ProbeCoreSteps(core).Outage().Down());
        ProbesRefused(2);
        EXPECT_EQ(Notes("link down"), 1) << "told once, however long it lasts";

        {
            LoopbackServer knock(23, CloseAtOnce());
            REQUIRE_LISTENING(knock);
            ProbeOnce();
        }
        ASSERT_EQ(core.history.Newest(0).outcome, ProbeOutcome::Connected);
        // Measured on the steady clock from the first failed probe to the answered one.
        char length[40];
        FormatOutageLength(length, sizeof length, static_cast<uint64_t>(Seen.tick - firstFailure) * 10000);
        const std::string back = "Link back at " + ClockOf(0) + " after " + length;
        const std::string backBalloon = "Link back at " + ClockOf(0) + ", after " + length + " down.";
        EXPECT_EQ(LinkNotes(), (std::vector<std::string>{"link down: " + downBalloon, "link back: " + backBalloon}));
        EXPECT_EQ(LogHolds(back), row.logErrors != 0);
        EXPECT_FALSE(ProbeCoreSteps(core).Outage().Down());
    }
}

// The path is traced when the outage is told, to the host of its first failed probe, but only
// where that probe had the host's address: a name it could not look up is no path to trace.
TEST_F(OutageCoreTest, AnOutageIsTracedOnlyWhereItsFirstFailedProbeHadAnAddress)
{
    const std::string tooLong(250, 'n');  // refused before any lookup begins
    struct Row {
        const char *label;
        std::vector<std::string> hosts;  // one failed probe each, the last one tells the outage
        const char *traced;              // nullptr: no trace
    } rows[] = {
        {"refused by 127.0.0.1", {"127.0.0.1", "127.0.0.1", "127.0.0.1"}, "127.0.0.1 at 127.0.0.1"},
        {"a name too long to look up", {tooLong, tooLong, tooLong}, nullptr},
        {"too long first, then refused", {tooLong, "127.0.0.1", "127.0.0.1"}, nullptr},
        {"refused first, then too long", {"127.0.0.1", tooLong, tooLong}, "127.0.0.1 at 127.0.0.1"},
        // The address the probe connected to goes with the name: the trace looks nothing up again
        // (a longer name than the record keeps, or the "www." name WWW looks up, would not be it).
        {"a name, at the address its probe had", {"localhost", "localhost", "localhost"}, "localhost at 127.0.0.1"},
    };
    front.selected = Service::Knock;
    front.settings.OutageAfter = 3;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        core.linkDown = ToldOutage{};
        core.BeginRun();
        front.notes.clear();
        for (const std::string &host : row.hosts) {
            front.host = host;
            ProbeOnce();
        }
        ASSERT_TRUE(core.linkDown.down);
        std::vector<std::string> traces;
        for (const std::string &note : front.notes)
            if (note.rfind("trace the route to: ", 0) == 0)
                traces.push_back(note);
        if (row.traced != nullptr)
            EXPECT_EQ(traces, std::vector<std::string>{std::string("trace the route to: ") + row.traced});
        else
            EXPECT_TRUE(traces.empty()) << traces.front();
        core.EndRunForStop();
    }
}

// With the clock left alone the length told is the clock's own difference of the probes' times, to
// the millisecond as the probe log keeps them: the history's outage list, reading those, shows the
// same length. (The test's steady clock above runs far from the real one: that is a clock set.)
TEST_F(OutageCoreTest, AnOutageToldBackHasTheLengthTheProbeTimesShow)
{
    front.selected = Service::Knock;
    front.host = "127.0.0.1";
    front.settings.OutageAfter = 1;
    core.BeginRun();
    ProbeOnce();
    ASSERT_TRUE(core.linkDown.down);
    const ProbeRecord first = core.history.Newest(0);
    Sleep(1100);  // a real second and more on both clocks
    {
        LoopbackServer knock(23, CloseAtOnce());
        REQUIRE_LISTENING(knock);
        ProbeOnce();
    }
    ASSERT_EQ(core.history.Newest(0).outcome, ProbeOutcome::Connected);
    char length[40];
    FormatOutageLength(length, sizeof length, (core.history.Newest(0).when / 10000 - first.when / 10000) * 10000);
    EXPECT_EQ(Notes("link back"), 1);
    EXPECT_TRUE(LogHolds("Link back at " + ClockOf(0) + " after " + length)) << records.log;
}

// A sleep is no outage: one open then ends without a word (the front end only shows the state
// again), and the failures before it do not count with those after it. A Stop or a Go ends the
// row of failures too, but not what the user was told: the first answer after it tells the link
// back, once.
TEST_F(OutageCoreTest, ASleepEndsTheOutageToldAStopOrAGoLeavesItToBeToldBack)
{
    front.selected = Service::Knock;
    front.host = "127.0.0.1";
    struct Row {
        const char *label;
        std::function<void()> breakIt;
        bool toldBack;
    } rows[] = {
        {"an announced sleep",
         [&] {
             core.OnSuspend();
             Seen.tick += 60000;
             core.OnResume();
         },
         false},
        {"a sleep found from the ticks",
         [&] {
             const DWORD lastAwake = Seen.tick;
             Seen.tick += 60000;
             core.SleptUnannounced(lastAwake);
         },
         false},
        {"a sleep found at the next tick",
         [&] {
             Seen.tick += 60000;
             core.Tick();
         },
         false},
        {"Stop", [&] { core.EndRunForStop(); }, true},
        {"Go", [&] { core.BeginRun(); }, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        core.linkDown = ToldOutage{};
        core.BeginRun();
        ProbesRefused(3);
        ASSERT_TRUE(ProbeCoreSteps(core).Outage().Down());
        front.notes.clear();
        records.log.clear();
        row.breakIt();
        EXPECT_FALSE(ProbeCoreSteps(core).Outage().Down()) << "the row of failures ends";
        EXPECT_EQ(core.linkDown.down, row.toldBack);
        EXPECT_EQ(LinkNotes(), std::vector<std::string>{"link down cleared"}) << "the state shown again, no word";
        EXPECT_EQ(records.log.find("Link "), std::string::npos) << "nothing logged";
        if (!core.Probing())
            core.BeginRun();
        front.notes.clear();
        ProbesRefused(2);
        EXPECT_EQ(Notes("link down"), 0) << "the row began again, and is no news";
        {
            LoopbackServer knock(23, CloseAtOnce());
            REQUIRE_LISTENING(knock);
            ProbeOnce();
        }
        EXPECT_EQ(Notes("link back"), row.toldBack ? 1 : 0);
        EXPECT_EQ(LogHolds("Link back at "), row.toldBack);
        EXPECT_FALSE(core.linkDown.down);
    }
}

}  // namespace
