// Days of use where the features meet, through the clock, power and settings seams, driving the real
// main window and probe core against loopback servers: probing with a host that answers, one that
// holds the connection open and one that cannot even be looked up; sleeps announced and not, during a
// probe and during the restart warning; failures reaching the error action while "Errors before
// action" is changed at OK; a restart cancelled, then Go; a second start's switches. The test keeps
// its own account of what must have happened, and after every step checks the promises: no restart
// without its full warning while awake; no action lost or run twice; the counts and the time on line
// exact; the log's records those expected, in the order they happened.
//
// A step is a row of the script: a new kind of event (a Time reply that walks the clock ahead, a
// press of a listed button) is a new member of Do, its case in Run, and rows that use it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/window_switches.h"
#include "app/restart_warning.h"
#include "common/seams.h"
#include "probe/probe_core.h"
#include "probe/probe_state.h"
#include "resources/resource.h"
#include "settings/settings_file.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

constexpr DWORD kSecond = 1000;
constexpr DWORD kMinute = 60 * kSecond;
constexpr DWORD kHour = 60 * kMinute;
constexpr DWORD kTurnMs = 250;  // the restart warning's turns, four a second
const std::string kLongName(250, 'n');  // too long to look up: the probe cannot start
const std::string kDaytimeText = "Sat Jan  6 10:00:00 2024\r\n";

enum class Host { Answers, Holds, CannotStart };
enum class Action { Restart, Program };

enum class Do {
    Go,             // the Go button
    Stop,           // the Stop button
    GoSwitch,       // a second start's /go
    StopSwitch,     // a second start's /stop
    Awake,          // value seconds awake: a tick each second while probing, the warning's turns
    AwakeProbes,    // awake until value more probes have fallen due
    AwakeToStop,    // awake until probing stops (at most value seconds)
    UseHost,        // the host box, as value (a Host) says
    ErrorsBefore,   // "Errors before action" set to value, as the options' OK sets it in force
    UseAction,      // the error action, as value (an Action) says
    Suspend,        // the suspend message, value seconds asleep, then the resume message
    SleepUntold,    // value seconds asleep with no power message
    CancelRestart,  // the warning's "Cancel restart"
};

struct Step {
    const char *label;
    Do what;
    long value;
};

// What must have happened, as the test works it out.
struct Account {
    bool probing = false;
    int32_t sent = 0, received = 0, failures = 0, startFailures = 0;
    int32_t stopCount = 3;
    Action action = Action::Restart;
    Host host = Host::Answers;
    bool codeListed = false;  // the last error described is one the restart acts upon
    bool tickedThisRun = false;
    bool baseTaken = false;
    DWORD base = 0;      // the online clock's base, moved on by each sleep taken off
    DWORD lastTick = 0;  // the last moment the core knows awake
    DWORD nextDue = 0;
    bool probeOpen = false;  // a DayTime probe the server holds
    int dueProbes = 0;
    std::string online = "00:00:00";  // the time on line the last tick showed
    bool warning = false;
    DWORD lastTurn = 0;  // the warning's start or its last turn
    DWORD warnedAwakeMs = 0;  // how long the warning on show has been on show while awake
    int warnings = 0;
    int restarts = 0;
    int launches = 0;
    int beeps = 0;
    std::vector<std::string> log;
};

struct Recorded {
    int restarts = 0;
    int launches = 0;
    std::vector<std::string> broken;  // promises found broken by the seams, as they were called
};
Recorded Made;
Account *Expected = nullptr;

BOOL RecordRestart()
{
    ++Made.restarts;
    if (Expected != nullptr && Expected->warnedAwakeMs < 30000)
        Made.broken.push_back("a restart after only " + std::to_string(Expected->warnedAwakeMs) +
                              " ms of warning while awake");
    return TRUE;
}

UINT WINAPI RecordLaunch(LPCSTR, UINT)
{
    ++Made.launches;
    return 33;
}

std::string Clock(DWORD ms)
{
    DWORD seconds = ms / 1000;
    char text[32];
    snprintf(text, sizeof text, "%02lu:%02lu:%02lu", static_cast<unsigned long>(seconds / 3600),
             static_cast<unsigned long>(seconds / 60 % 60), static_cast<unsigned long>(seconds % 60));
    return text;
}

std::string NameTooLong(const std::string &shown)
{
    return "Winsock code #10063 name too long " + shown.substr(0, 49) +
           ":\r\nConnection impossible\r\nCouldn't resolve host " + kLongName.substr(0, 79);
}

class SimulatedDays : public ProbeTest {
  protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        Made = Recorded{};
        Expected = &account;
        Platform.RestartComputer = RecordRestart;
        Platform.WinExec = RecordLaunch;
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        program = self;  // a program that is there, quoted: run as every version runs it
        UseAction(Action::Restart);
        StartProgram();
    }
    void TearDown() override
    {
        Expected = nullptr;
        ProbeTest::TearDown();
    }

    // The program's start (again after a restart): the main window with the settings of the test.
    void StartProgram()
    {
        window = OpenMainDialog();
        App.settings.LogErrors = 1;
        App.settings.RotateHosts = 0;
        SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_RESETCONTENT, 0, 0);
        SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "20");
        SetDlgItemTextA(window, IDC_TETHER_GOMIN, "9999");
        CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, IDC_TETHER_DAYTIME);
        UseHost(account.host);
        Account fresh;
        fresh.stopCount = account.stopCount;
        fresh.action = account.action;
        fresh.host = account.host;
        fresh.warnings = account.warnings;
        fresh.restarts = account.restarts;
        fresh.launches = account.launches;
        fresh.log = account.log;  // the log stays as it was until the next Go
        account = fresh;
        Seen.beeps = 0;
    }

    void UseHost(Host host)
    {
        account.host = host;
        holding = host == Host::Holds;
        SetDlgItemTextA(window, IDC_TETHER_HOST, host == Host::CannotStart ? kLongName.c_str() : "127.0.0.1");
    }

    void UseAction(Action action)
    {
        account.action = action;
        const std::string count = "StopErrorCount=" + std::to_string(account.stopCount) + "\r\n";
        if (action == Action::Restart)
            WriteSettings("[Special]\r\n" + count + "RebootOnError=1\r\nErrorCodes=10063 \r\n");
        else
            WriteSettings("[Special]\r\n" + count + "RunProgramOnError=1\r\nProgramName=\"" + program + "\" /redial\r\n");
    }

    // --- the account of what the program must do ---

    // Stop, however it came: only a run ends, and its end runs the action once a count has reached
    // the number.
    void AccountStop()
    {
        if (!account.probing)
            return;
        account.probing = false;
        account.probeOpen = false;
        ++account.beeps;
        int32_t count = account.stopCount;
        if (count < 1 || (account.failures < count && account.startFailures < count))
            return;
        if (account.action == Action::Program) {
            ++account.launches;
            account.failures = account.startFailures = 0;
        } else if (account.codeListed && !account.warning) {
            account.warning = true;
            account.warnedAwakeMs = 0;
            account.lastTurn = Seen.tick;
            ++account.warnings;
        }
    }

    void AccountGo()
    {
        if (account.probing)
            return;
        if (account.warning)
            AccountCancel();  // Go during the warning: the restart is not wanted
        account.log = {"\r\n-------- NEW SESSION STARTED -----------\r\n"};
        account.probing = true;
        account.tickedThisRun = false;
        account.sent = account.received = account.startFailures = 0;
    }

    void AccountCancel()
    {
        account.warning = false;
        account.failures = account.startFailures = 0;
        account.log.push_back("Restart cancelled.");
    }

    // A sleep from lastAwake to now, as the core takes it off: the open probe closed uncounted, a
    // waiting restart dropped, the counts and the next probe started afresh.
    void AccountSleep(DWORD lastAwake, DWORD now)
    {
        if (account.baseTaken)
            account.base += now - lastAwake;
        account.probeOpen = false;
        if (account.warning) {
            account.warning = false;
            account.log.push_back("Restart cancelled: the computer went to sleep.");
        }
        account.failures = account.startFailures = 0;
        account.lastTick = now;
        account.nextDue = now + 10000;
    }

    // One tick at the clock's reading, as the timer gives it; false with why when the program went
    // otherwise.
    bool Tick(std::string &problem)
    {
        const DWORD now = Seen.tick;
        bool woke = false;
        if (account.tickedThisRun && now - account.lastTick > 30000) {
            AccountSleep(account.lastTick, now);
            woke = true;
        }
        if (!account.baseTaken) {
            account.baseTaken = true;
            account.base = now;
            account.nextDue = now + 20000;
            account.lastTick = now;
        }
        account.tickedThisRun = true;
        const bool due = !woke && static_cast<int32_t>(now - account.nextDue) >= 0;
        account.lastTick = now;
        const bool wasOpen = account.probeOpen;
        const bool www = account.sent % 5 == 0;
        const int held = daytime.Accepted();
        SendMessageA(window, WM_TIMER, 1, 0);
        account.online = Clock(now - account.base);
        if (woke && Results() != "Awake again after sleep: the next probe in 10 seconds.") {
            problem = "the wake was not seen: results \"" + Results() + "\"";
            return false;
        }
        if (due) {
            account.nextDue = App.core.schedule.NextProbeTick;
            if (account.nextDue - now < 5000 || account.nextDue - now > 35000) {
                problem = "the next probe due in " + std::to_string(account.nextDue - now) + " ms";
                return false;
            }
            ++account.dueProbes;
            if (!Probe(www, wasOpen, held, problem))
                return false;
        }
        DrainMessages();  // the Stops the probe posted
        return true;
    }

    // The due probe: what the host does, as the account has it.
    bool Probe(bool www, bool wasOpen, int held, std::string &problem)
    {
        if (wasOpen && !www) {  // still open from last time: only closed
            account.probeOpen = false;
            return true;
        }
        account.probeOpen = false;
        if (account.host == Host::CannotStart) {
            ++account.failures;
            ++account.startFailures;
            account.codeListed = true;
            account.log.push_back(NameTooLong(ControlText(window, IDC_TETHER_HOST)));
            int32_t count = account.stopCount;
            if (count >= 1 && (account.failures >= count || account.startFailures == count))
                AccountStop();  // posted: it runs once the tick is over
            return true;
        }
        ++account.sent;
        account.startFailures = 0;
        account.failures = 0;  // the lookup of a dotted address never fails
        bool settled;
        if (www || account.host == Host::Answers) {  // WWW counts as received at its start; DayTime at its reply
            ++account.received;
            settled = PumpUntilClosed();
        } else {
            account.probeOpen = true;
            settled = PumpUntil([&] { return Results() == AsReported("Socket Connected..") && daytime.Accepted() > held; });
        }
        if (!settled)
            problem = "the probe did not settle: results \"" + Results() + "\"";
        return settled;
    }

    // One quarter of a second awake: a turn of the warning on show, and at each whole second a tick
    // while probing.
    bool Quarter(std::string &problem)
    {
        Seen.tick += kTurnMs;
        HWND warning = RestartWarningWindow();
        if (account.warning != (warning != nullptr)) {
            problem = account.warning ? "the warning is gone" : "a warning no one expected";
            return false;
        }
        if (warning != nullptr) {
            const DWORD gap = Seen.tick - account.lastTurn;
            account.lastTurn = Seen.tick;
            if (gap > 30000) {
                AccountSleep(Seen.tick - gap, Seen.tick);  // the turn finds the sleep
            } else {
                account.warnedAwakeMs += kTurnMs;
                if (account.warnedAwakeMs >= 30000) {
                    account.warning = false;
                    ++account.restarts;
                }
            }
            SendMessageA(warning, WM_TIMER, 1, 0);
            if (Made.restarts != account.restarts) {
                problem = Made.restarts > account.restarts ? "a restart before the warning ran out"
                                                           : "no restart when the warning ran out";
                return false;
            }
            if (account.warnedAwakeMs >= 30000) {
                // The computer restarts, and the program starts again with it, over an hour later.
                WritePrivateProfileStringA("Special", "LastRestart", nullptr, SettingsFilePath());
                StartProgram();
                return true;
            }
        }
        if (account.probing && Seen.tick % kSecond == 0)
            return Tick(problem);
        return true;
    }

    void Run(const Step &step)
    {
        std::string problem;
        switch (step.what) {
        case Do::Go:
            AccountGo();
            SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
            FirstTick(problem);
            break;
        case Do::GoSwitch:
            AccountGo();
            SendMessageA(window, SwitchMessage(), static_cast<WPARAM>(Switch::Go), 0);
            FirstTick(problem);
            break;
        case Do::Stop:
            AccountStop();
            SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
            DrainMessages();
            break;
        case Do::StopSwitch:
            AccountStop();
            SendMessageA(window, SwitchMessage(), static_cast<WPARAM>(Switch::Stop), 0);
            DrainMessages();
            break;
        case Do::Awake:
            for (long quarter = 0; quarter < step.value * 4 && problem.empty(); ++quarter)
                Quarter(problem);
            break;
        case Do::AwakeProbes: {
            const int until = account.dueProbes + static_cast<int>(step.value);
            for (long quarter = 0; account.dueProbes < until && problem.empty(); ++quarter)
                if (quarter > 4 * 600 || !account.probing)
                    problem = "no probe fell due";
                else
                    Quarter(problem);
            break;
        }
        case Do::AwakeToStop:
            for (long quarter = 0; account.probing && problem.empty(); ++quarter)
                if (quarter > 4 * step.value)
                    problem = "probing did not stop";
                else
                    Quarter(problem);
            break;
        case Do::UseHost:
            UseHost(static_cast<Host>(step.value));
            break;
        case Do::ErrorsBefore:  // as the options' OK: in force at once, and in the file for the next start
            account.stopCount = static_cast<int32_t>(step.value);
            App.settings.StopErrorCount = account.stopCount;
            WriteSettingNumber(Keys::StopErrorCount, account.stopCount);
            break;
        case Do::UseAction:
            UseAction(static_cast<Action>(step.value));
            break;
        case Do::Suspend: {
            const DWORD asleep = Seen.tick;
            SendMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            DrainMessages();
            if (daytime.Accepted() > daytime.Finished())
                PumpUntil([&] { return daytime.Accepted() == daytime.Finished(); });
            Seen.tick += static_cast<DWORD>(step.value) * kSecond;
            SendMessageA(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
            SendMessageA(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);  // the person's, later
            DrainMessages();
            AccountSleep(asleep, Seen.tick);
            if (account.probing && Results() != "Awake again after sleep: the next probe in 10 seconds.")
                problem = "the wake was not told: results \"" + Results() + "\"";
            break;
        }
        case Do::SleepUntold:
            // Only the tick or the warning's turn after it can tell.
            Seen.tick += static_cast<DWORD>(step.value) * kSecond;
            break;
        case Do::CancelRestart:
            if (!account.warning) {
                problem = "no warning to cancel";
                break;
            }
            AccountCancel();
            SendMessageA(GetDlgItem(RestartWarningWindow(), IDC_RESTARTWARN_CANCEL), BM_CLICK, 0, 0);
            break;
        }
        ASSERT_TRUE(problem.empty()) << problem;
    }

    void FirstTick(std::string &problem)
    {
        MSG tick;
        if (!PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            problem = "Go posted no tick";
            return;
        }
        // The posted tick runs as the timer's do, and is accounted as one.
        Tick(problem);
    }

    // The promises, after a step.
    ::testing::AssertionResult PromisesKept()
    {
        if (!Made.broken.empty())
            return ::testing::AssertionFailure() << Made.broken.front();
        const ProbeCounters &counters = App.core.counters;
        if (counters.SentCount != account.sent || counters.ReceivedCount != account.received ||
            counters.FailureCount != account.failures || counters.StartFailureCount != account.startFailures)
            return ::testing::AssertionFailure()
                   << "counts sent/received/failures/start failures " << counters.SentCount << "/"
                   << counters.ReceivedCount << "/" << counters.FailureCount << "/" << counters.StartFailureCount
                   << ", expected " << account.sent << "/" << account.received << "/" << account.failures << "/"
                   << account.startFailures;
        if (App.core.Probing() != account.probing)
            return ::testing::AssertionFailure() << (account.probing ? "stopped" : "still probing");
        if (Made.restarts != account.restarts)
            return ::testing::AssertionFailure() << Made.restarts << " restarts made, " << account.restarts << " expected";
        if (Made.launches != account.launches)
            return ::testing::AssertionFailure() << Made.launches << " programs run, " << account.launches << " expected";
        if ((RestartWarningWindow() != nullptr) != account.warning || App.core.RestartWaiting() != account.warning)
            return ::testing::AssertionFailure() << (account.warning ? "no warning on show" : "a warning on show");
        if (Seen.beeps != account.beeps)
            return ::testing::AssertionFailure() << Seen.beeps << " beeps, " << account.beeps << " expected";
        if (!Seen.boxes.empty())
            return ::testing::AssertionFailure() << "a box: " << Seen.boxes.front().text;
        if (App.core.OnlineTime != account.online)
            return ::testing::AssertionFailure() << "time on line " << App.core.OnlineTime << ", expected " << account.online;
        if (App.core.Probing() && ControlText(window, IDC_TETHER_ONLINETIME) != account.online)
            return ::testing::AssertionFailure() << "the window shows " << ControlText(window, IDC_TETHER_ONLINETIME);
        std::string problem;
        std::vector<std::string> titles;
        std::vector<std::string> logged = LoggedMessages(ErrorLog(), problem, &titles);
        if (!problem.empty())
            return ::testing::AssertionFailure() << "error log: " << problem;
        for (size_t i = 0; i < logged.size() || i < account.log.size(); ++i) {
            std::string got = i < logged.size() ? logged[i] : "<none>";
            std::string want = i < account.log.size() ? account.log[i] : "<none>";
            if (got != want)
                return ::testing::AssertionFailure() << "log record " << i << " is \"" << got << "\", expected \""
                                                     << want << "\"";
        }
        // Each record carries the title as it stood: after the banner's (the title before Go), the
        // time on line in it never goes back.
        std::string last;
        for (size_t i = 1; i < titles.size(); ++i) {
            const std::string &title = titles[i];
            size_t at = title.find(" online for ");
            std::string shown = at == std::string::npos ? "" : title.substr(at + 12, title.find(';', at) - at - 12);
            if (shown.size() < last.size() || (shown.size() == last.size() && shown < last))
                return ::testing::AssertionFailure() << "a record of " << shown << " after one of " << last;
            last = shown;
        }
        return ::testing::AssertionSuccess();
    }

    Account account;
    std::string program;
    std::atomic<bool> holding{false};
    LoopbackServer daytime{13, [this](SOCKET connection, LoopbackServer &server) {
                               if (holding.load())
                                   NeverAnswer()(connection, server);
                               else
                                   SendThenClose(kDaytimeText)(connection, server);
                           }};
    LoopbackServer www80{80, CloseAtOnce()};
};

TEST_F(SimulatedDays, PromisesHoldWhereTheFeaturesMeet)
{
    REQUIRE_LISTENING(daytime);
    REQUIRE_LISTENING(www80);
    const long kAnswers = static_cast<long>(Host::Answers);
    const long kHolds = static_cast<long>(Host::Holds);
    const long kCannotStart = static_cast<long>(Host::CannotStart);
    const Step script[] = {
        // Monday: an hour of probing, a lunch break asleep, a probe held open through sleeps.
        {"Monday: Go", Do::Go, 0},
        {"an hour of answered probes", Do::Awake, 3600},
        {"lunch, asleep as the system tells", Do::Suspend, kHour / kSecond},
        {"the afternoon", Do::Awake, 1800},
        {"a host that holds the connection", Do::UseHost, kHolds},
        {"a probe held open", Do::AwakeProbes, 1},
        {"the lid closed with the probe open, no power message", Do::SleepUntold, 25 * 60},
        {"awake again", Do::Awake, 120},
        {"a probe held open again", Do::AwakeProbes, 1},
        {"a sleep shorter than the next probe's wait, untold", Do::SleepUntold, 31},
        {"on", Do::Awake, 30},
        {"held open once more", Do::AwakeProbes, 1},
        {"a sleep told, with the probe open", Do::Suspend, 600},
        {"the evening", Do::Awake, 600},
        {"Stop", Do::Stop, 0},
        {"Stop again: nothing", Do::Stop, 0},
        {"a second start's /stop while stopped: nothing", Do::StopSwitch, 0},
        {"the night asleep, stopped", Do::Suspend, 10 * kHour / kSecond},
        // Tuesday: the link fails; the number is lowered at OK between failures; a restart cancelled.
        {"Tuesday: /go", Do::GoSwitch, 0},
        {"the host answers", Do::UseHost, kAnswers},
        {"a quarter of an hour", Do::Awake, 900},
        {"the line is down", Do::UseHost, kCannotStart},
        {"two failures", Do::AwakeProbes, 2},
        {"Errors before action 3 -> 1 at OK", Do::ErrorsBefore, 1},
        {"the next failure stops, and the restart is warned of", Do::AwakeToStop, 120},
        {"ten seconds of the warning", Do::Awake, 10},
        {"Cancel restart", Do::CancelRestart, 0},
        {"Stop while stopped: no warning again", Do::Stop, 0},
        {"a while stopped", Do::Awake, 300},
        {"Go", Do::Go, 0},
        {"the next failure warns again, once", Do::AwakeToStop, 120},
        {"/stop while stopped, during the warning", Do::StopSwitch, 0},
        {"twenty seconds of the warning", Do::Awake, 20},
        {"the lid closed during the warning, told", Do::Suspend, 2 * kHour / kSecond},
        {"long after: no restart", Do::Awake, 120},
        // Wednesday: a warning across a sleep nobody told of; then one that runs its full time.
        {"Errors before action 2", Do::ErrorsBefore, 2},
        {"Wednesday: Go", Do::Go, 0},
        {"failures until the warning", Do::AwakeToStop, 300},
        {"half the warning", Do::Awake, 15},
        {"asleep, untold, during the warning", Do::SleepUntold, 5 * kHour / kSecond},
        {"awake: no restart", Do::Awake, 120},
        {"Go", Do::Go, 0},
        {"failures until the next warning", Do::AwakeToStop, 300},
        {"twenty seconds of it", Do::Awake, 20},
        {"twenty seconds asleep, untold", Do::SleepUntold, 20},
        {"the warning's full thirty seconds awake, then the restart", Do::Awake, 15},
        // Thursday, after the restart: the program action, with the number raised meanwhile.
        {"the program action", Do::UseAction, static_cast<long>(Action::Program)},
        {"Thursday: Go", Do::Go, 0},
        {"one failure", Do::AwakeProbes, 1},
        {"Errors before action 2 -> 5 at OK", Do::ErrorsBefore, 5},
        {"failures up to five: the program, once", Do::AwakeToStop, 600},
        {"Go again", Do::Go, 0},
        {"the host is back", Do::UseHost, kAnswers},
        {"an hour", Do::Awake, 3600},
        {"asleep over the weekend, untold", Do::SleepUntold, 60 * kHour / kSecond},
        {"Monday again", Do::Awake, 600},
        {"Stop by /stop", Do::StopSwitch, 0},
    };
    for (const Step &step : script) {
        SCOPED_TRACE(step.label);
        Run(step);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(PromisesKept()) << "after \"" << step.label << "\"";
    }
    EXPECT_EQ(account.restarts, 1) << "the script reaches one restart";
    EXPECT_EQ(account.launches, 1) << "and one program run";
    EXPECT_GE(account.warnings, 4);
}

}  // namespace
