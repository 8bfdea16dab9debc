// Days of use where the features meet, through the clock, power and settings seams, driving the real
// main window and probe core against loopback servers: probing with a host that answers, one that
// holds the connection open and one that cannot even be looked up; sleeps announced and not, during a
// probe and during the restart warning; failures reaching the error action while "Errors before
// action" is changed at OK; a restart cancelled, then Go; a second start's switches; a Time server
// that answers ahead of the computer's clock at every probe; a listed button of a window of the
// test's own. The computer's clock is the test's, read and set through the seams: the real clock
// stays as it is. The test keeps its own account of what must have happened, and after every step
// checks the promises: no restart without its full warning while awake, nor within the hour of the
// last one by the clock less the moves the Time service made; no action lost or run twice; the
// counts and the time on line exact; the log's records those expected, in the order they happened;
// the clock moved by a day at most in all in a run of the program; the listed button pressed at
// least every 20 seconds while probing, and never while stopped or asleep.
//
// A step is a row of the script: a new kind of event is a new member of Do, its case in Run, and
// rows that use it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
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
// The ticks' phase on the millisecond clock: as on Windows and Wine, a 1000 ms timer ticks at a
// fixed phase, here one at which no reading is a multiple of 20.
constexpr DWORD kTickPhaseMs = 7;
constexpr DWORD kRestartTakesMs = 2 * kMinute;  // from the restart until the program runs again
constexpr DWORD kPressGapMs = 20 * kSecond;     // a listed button is pressed at least this often
constexpr int64_t kDaySeconds = 24 * 60 * 60;
constexpr int64_t kHourSeconds = 60 * 60;
constexpr int64_t kSeconds1900To1970 = 2208988800LL;
constexpr int64_t kMs1601To1970 = 11644473600000LL;
constexpr const char kTargetTitle[] = "Simulated Days: Save changes?";
constexpr WORD kTargetCancel = 2;       // the listed button: its Cancel
const std::string kLongName(250, 'n');  // too long to look up: the probe cannot start
const std::string kDaytimeText = "Sat Jan  6 10:00:00 2024\r\n";

enum class Host { Answers, Holds, CannotStart };
enum class Action { Restart, Program };

enum class Do {
    Go,                // the Go button
    Stop,              // the Stop button
    GoSwitch,          // a second start's /go
    StopSwitch,        // a second start's /stop
    Awake,             // value seconds awake: a tick each second while probing, the warning's turns
    AwakeProbes,       // awake until value more probes have fallen due
    AwakeToStop,       // awake until probing stops (at most value seconds)
    UseHost,           // the host box, as value (a Host) says
    ErrorsBefore,      // "Errors before action" set to value, as the options' OK sets it in force
    UseAction,         // the error action, as value (an Action) says
    Suspend,           // the suspend message, value seconds asleep, then the resume message
    SleepUntold,       // value seconds asleep with no power message
    CancelRestart,     // the warning's "Cancel restart"
    UseService,        // the service's radio button, as value (a Service) says
    TimeAhead,         // the Time server answers value seconds ahead of the computer's clock
    AwakeTimeReplies,  // awake until value more Time replies have been read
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
    bool waitingAfterWake = false;  // a wake set nextDue: even a Go's first tick waits for it
    bool probeOpen = false;         // a DayTime probe the server holds
    int dueProbes = 0;
    std::string online = "00:00:00";  // the time on line the last tick showed
    Service service = Service::DayTime;
    int64_t timeAhead = 0;  // seconds the Time server answers ahead
    int timeReplies = 0;
    int64_t stepped = 0;       // the seconds the Time service moved the clock in this run
    int64_t lastRestart = -1;  // LastRestart as the last restart wrote it; -1: none
    DWORD lastPress = 0;       // the last tick at which the listed button was pressed
    bool pressedEver = false;
    bool warning = false;
    DWORD lastTurn = 0;       // the warning's start or its last turn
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

// The computer's clock as the program reads it through the seams: the real clock at the test's
// start, run on by the millisecond clock, moved only by the settings the program makes.
struct WallClock {
    int64_t startMs = 0;  // since 1970 UTC
    DWORD startTick = 0;
    int64_t movedMs = 0;     // by the program's settings in all
    int64_t runMovedMs = 0;  // by those of this run of the program
    // Each setting made, by the millisecond clock (which runs on across runs and restarts), and how
    // far the settings in all had moved the clock before it and after it.
    struct Setting {
        DWORD tick;
        int64_t movedBefore;
        int64_t movedAfter;
    };
    std::vector<Setting> settings;
};
WallClock Wall;

// The settings of a day: each less than a day after the one before. The clock stands within a day
// of where it stood before the first of them, whatever runs and restarts came between.
constexpr DWORD kDayMs = 86400 * 1000;
bool WithinADayOfTheDaysStart(const WallClock &wall)
{
    const WallClock::Setting &last = wall.settings.back();
    int64_t before = last.movedBefore;
    DWORD at = last.tick;
    for (size_t i = wall.settings.size() - 1; i > 0 && at - wall.settings[i - 1].tick < kDayMs; --i) {
        before = wall.settings[i - 1].movedBefore;
        at = wall.settings[i - 1].tick;
    }
    const int64_t apart = last.movedAfter - before;
    return apart <= static_cast<int64_t>(kDayMs) + 1000 && -apart <= static_cast<int64_t>(kDayMs) + 1000;
}

int64_t WallMs() { return Wall.startMs + static_cast<int64_t>(Seen.tick - Wall.startTick) + Wall.movedMs; }
int64_t WallSeconds() { return WallMs() / 1000; }

void WINAPI ReadWall(LPFILETIME now)
{
    const uint64_t ticks = static_cast<uint64_t>(WallMs() + kMs1601To1970) * 10000ULL;
    now->dwLowDateTime = static_cast<DWORD>(ticks);
    now->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

ULONGLONG WINAPI ReadTick64() { return Seen.tick; }  // the test's clock never wraps

BOOL WINAPI SetWall(const SYSTEMTIME *time)
{
    FILETIME file = {};
    if (!SystemTimeToFileTime(time, &file)) {
        Made.broken.push_back("a clock setting that is no time");
        return FALSE;
    }
    const uint64_t ticks = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    const int64_t moved = static_cast<int64_t>(ticks / 10000ULL) - kMs1601To1970 - WallMs();
    Wall.settings.push_back({Seen.tick, Wall.movedMs, Wall.movedMs + moved});
    Wall.movedMs += moved;
    Wall.runMovedMs += moved;
    if (Wall.runMovedMs > kDaySeconds * 1000 || Wall.runMovedMs < -kDaySeconds * 1000)
        Made.broken.push_back("the clock moved by " + std::to_string(Wall.runMovedMs / 1000) +
                              " seconds in all in one run");
    if (!WithinADayOfTheDaysStart(Wall))
        Made.broken.push_back("the clock moved by more than a day in a day of settings, across runs");
    return TRUE;
}

// The window of a program of its own (a "save changes?" box) whose Cancel is listed to be
// pressed: each press is counted as it arrives.
int Presses = 0;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == kTargetCancel)
        ++Presses;
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND OpenTarget()
{
    WNDCLASSA kind = {};
    kind.lpfnWndProc = TargetProc;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.lpszClassName = "SimulatedDaysTarget";
    RegisterClassA(&kind);  // again in a later case: already there
    HWND window = CreateWindowA("SimulatedDaysTarget", kTargetTitle, WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                kind.hInstance, nullptr);
    CreateWindowA("BUTTON", "Cancel", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, window,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTargetCancel)), kind.hInstance, nullptr);
    return window;
}

// A Time reply's time as the results show it, in the zone GMT0. The zone's name is the run-time
// library's (Windows keeps three letters, Wine two), read under that zone.
std::string ShownTime(int64_t seconds)
{
    const __time64_t when = seconds;
    const tm *utc = _gmtime64(&when);
    char text[64] = {};
    if (utc == nullptr || strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", utc) == 0)
        return "<no time>";
    _putenv("TZ=GMT0");
    _tzset();
    const std::string zone = _tzname[0];
    _putenv("TZ=");
    return std::string(text) + " " + zone;
}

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

// The simulation gives the program every tick at its own clock's seconds. The timers' own ticks
// come at this machine's seconds, whenever a step happens to pump (a wake's drain among them), and
// would tick at a clock the account has not reached: they are made WM_NULL. Go's posted first tick
// (no timer number) and timers with a procedure of their own stay.
LRESULT CALLBACK DropTheTimersOwnTicks(int code, WPARAM wParam, LPARAM lParam)
{
    MSG *message = reinterpret_cast<MSG *>(lParam);
    if (code == HC_ACTION && message->message == WM_TIMER && message->wParam != 0 && message->lParam == 0 &&
        message->hwnd != nullptr && (message->hwnd == App.window || message->hwnd == RestartWarningWindow()))
        message->message = WM_NULL;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class SimulatedDays : public ProbeTest {
  protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        ownTicks = SetWindowsHookExA(WH_GETMESSAGE, DropTheTimersOwnTicks, nullptr, GetCurrentThreadId());
        Made = Recorded{};
        Expected = &account;
        Platform.RestartComputer = RecordRestart;
        Platform.WinExec = RecordLaunch;
        Seen.tick += kTickPhaseMs;
        FILETIME real = {};
        ::GetSystemTimeAsFileTime(&real);
        Wall = WallClock{};
        Wall.startMs =
            static_cast<int64_t>(((static_cast<uint64_t>(real.dwHighDateTime) << 32) | real.dwLowDateTime) / 10000ULL) -
            kMs1601To1970;
        Wall.startTick = Seen.tick;
        Platform.GetSystemTimeAsFileTime = ReadWall;
        Platform.GetTickCount64 = ReadTick64;
        Platform.SetSystemTime = SetWall;
        Presses = 0;
        target = OpenTarget();
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        program = self;  // a program that is there, quoted: run as every version runs it
        UseAction(Action::Restart);
        StartProgram();
    }
    void TearDown() override
    {
        Expected = nullptr;
        if (target != nullptr)
            DestroyWindow(target);
        if (ownTicks != nullptr)
            UnhookWindowsHookEx(ownTicks);
        ProbeTest::TearDown();
    }
    HHOOK ownTicks = nullptr;

    // The program's start (again after a restart): the main window with the settings of the test.
    void StartProgram()
    {
        window = OpenMainDialog();
        App.settings.LogErrors = 1;
        App.settings.RotateHosts = 0;
        SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_RESETCONTENT, 0, 0);
        SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "20");
        SetDlgItemTextA(window, IDC_TETHER_GOMIN, "9999");
        SetDlgItemTextA(window, IDC_TETHER_TIMEZONE, "GMT0");
        UseHost(account.host);
        UseService(account.service);
        Wall.runMovedMs = 0;
        Account fresh;
        fresh.stopCount = account.stopCount;
        fresh.action = account.action;
        fresh.host = account.host;
        fresh.service = account.service;
        fresh.timeAhead = account.timeAhead;
        fresh.timeReplies = account.timeReplies;
        fresh.lastRestart = account.lastRestart;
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

    void UseService(Service service)
    {
        account.service = service;
        CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW,
                         service == Service::Time ? IDC_TETHER_TIME : IDC_TETHER_DAYTIME);
    }

    // The settings file as the options' OK writes it, with the listed button and the time of the
    // last restart kept.
    void UseAction(Action action)
    {
        account.action = action;
        std::string text = "[Special]\r\nStopErrorCount=" + std::to_string(account.stopCount) + "\r\n";
        if (action == Action::Restart)
            text += "RebootOnError=1\r\nErrorCodes=10063 \r\n";
        else
            text += "RunProgramOnError=1\r\nProgramName=\"" + program + "\" /redial\r\n";
        text += "ButtonCount=1\r\nButton0=" + std::string(kTargetTitle) + ";Cancel;" + std::to_string(kTargetCancel) +
            "\r\n";
        if (account.lastRestart >= 0)
            text += "LastRestart=" + std::to_string(account.lastRestart) + "\r\n";
        if (keptClock.set)
            text += "LastClockSet=" + std::to_string(keptClock.at) +
                "\r\nLastClockMove=" + std::to_string(keptClock.move) + "\r\n";
        WriteSettings(text);
    }

    // The hour between restarts as the account counts it: by the clock, and by the clock less the
    // moves the Time service made in this run.
    bool WithinTheHourOfTheLastRestart() const
    {
        if (account.lastRestart < 0)
            return false;
        for (int64_t now : {WallSeconds(), WallSeconds() - account.stepped})
            if (now - account.lastRestart < kHourSeconds && account.lastRestart - now < kHourSeconds)
                return true;
        return false;
    }

    // --- the account of what the program must do ---

    // Stop, however it came: only a run ends, and the end of the one the failure count asked for
    // runs the action once a count has reached the number. The user's Stop is only a Stop.
    void AccountStop(bool byTheFailureCount)
    {
        if (!account.probing)
            return;
        account.probing = false;
        account.probeOpen = false;
        ++account.beeps;
        if (!byTheFailureCount)
            return;
        int32_t count = account.stopCount;
        if (count < 1 || (account.failures < count && account.startFailures < count))
            return;
        // The Stop says it came from the count, and what follows it, in one line.
        const int32_t reached = account.failures >= count ? account.failures : account.startFailures;
        const std::string stopped = "Stopped: " + std::to_string(reached) + " failed probe" +
            (reached == 1 ? "" : "s") + " in a row reached Errors before action. ";
        if (account.action == Action::Program) {
            ++account.launches;
            account.failures = account.startFailures = 0;
            account.log.push_back(stopped + "Running \"" + program + "\" /redial.");
        } else if (!account.codeListed && !account.warning) {
            account.log.push_back(stopped + "The last error is not one the restart is set for: nothing more is done.");
        } else if (account.codeListed && !account.warning && WithinTheHourOfTheLastRestart()) {
            account.log.push_back(stopped +
                                  "Restart not made: the computer was restarted for errors less than an hour "
                                  "ago. Probing stays stopped.");
        } else if (account.codeListed && !account.warning) {
            account.log.push_back(stopped + "The computer restarts after its warning.");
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
        account.sent = account.received = account.failures = account.startFailures = 0;  // a run counts its own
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
        account.waitingAfterWake = true;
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
            account.lastTick = now;
        }
        if (!account.tickedThisRun && !account.waitingAfterWake)
            account.nextDue = now;  // Go probes at its first tick
        account.tickedThisRun = true;
        const bool due = !woke && static_cast<int32_t>(now - account.nextDue) >= 0;
        if (due)
            account.waitingAfterWake = false;
        account.lastTick = now;
        const bool wasOpen = account.probeOpen;
        const bool www = account.sent % 5 == 0;
        const int held = daytime.Accepted();
        if (Presses != pressesAccounted) {
            problem = "the listed button pressed while stopped or asleep";
            return false;
        }
        const int64_t wallBefore = WallMs();
        const int64_t reply = WallSeconds() + account.timeAhead;
        timeReply = reply;
        const int64_t movedBefore = Wall.movedMs;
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
            if (!www && account.service == Service::Time && account.host == Host::Answers &&
                !TimeReplied(reply, wallBefore, movedBefore, problem))
                return false;
        }
        DrainMessages();  // the Stops the probe posted, the presses
        return Pressed(now, problem);
    }

    // The last setting the settings file keeps, as the account expects it: when, and the day's move.
    struct KeptSetting {
        bool set = false;
        int64_t at = 0;
        int64_t move = 0;
    };
    KeptSetting keptClock;

    // A Time reply read: set on the clock when within a day of the clock as it stood at the start
    // of this run, carried forward, and of the clock as it would stand without the settings of the
    // day before it (each less than a day after the one before), of any run; else refused, and that
    // logged.
    bool TimeReplied(int64_t reply, int64_t wallBefore, int64_t movedBefore, std::string &problem)
    {
        ++account.timeReplies;
        const int64_t reference = (wallBefore - Wall.runMovedMs + (Wall.movedMs - movedBefore)) / 1000;
        const int64_t now = wallBefore / 1000;
        const bool counts = keptClock.set && now - keptClock.at < kDaySeconds && keptClock.at - now < kDaySeconds;
        const int64_t unmoved = now - (counts ? keptClock.move : 0);
        const bool believed = reply - reference <= kDaySeconds && reference - reply <= kDaySeconds &&
            reply - unmoved <= kDaySeconds && unmoved - reply <= kDaySeconds;
        if (believed)
            keptClock = KeptSetting{true, reply, reply - unmoved};
        const int64_t expectedMove = believed ? reply * 1000 - wallBefore : 0;
        if (Wall.movedMs - movedBefore != expectedMove) {
            problem = "the reply moved the clock by " + std::to_string(Wall.movedMs - movedBefore) + " ms, expected " +
                std::to_string(expectedMove);
            return false;
        }
        if (believed)
            account.stepped += reply - wallBefore / 1000;
        else
            account.log.push_back("Time from 127.0.0.1: " + ShownTime(reply) +
                                  "\r\nThe clock was not set: it would move the clock by more than a day.");
        return true;
    }

    // The listed button at a tick while probing: pressed at the first, and then at least every 20
    // seconds of the millisecond clock.
    bool Pressed(DWORD now, std::string &problem)
    {
        if (Presses > pressesAccounted) {
            account.lastPress = now;
            account.pressedEver = true;
        }
        pressesAccounted = Presses;
        if (!account.pressedEver || now - account.lastPress > kPressGapMs) {
            problem = account.pressedEver
                ? "the listed button not pressed for " + std::to_string(now - account.lastPress) + " ms while probing"
                : "the listed button never pressed";
            return false;
        }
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
                AccountStop(true);  // posted: it runs once the tick is over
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
            settled =
                PumpUntil([&] { return Results() == AsReported("Socket Connected..") && daytime.Accepted() > held; });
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
                // The time of the restart kept, the computer restarts, and the program starts
                // again with it.
                account.lastRestart = WallSeconds();
                const std::string kept = ReadSetting("Special", "LastRestart");
                if (kept != std::to_string(account.lastRestart)) {
                    problem = "LastRestart kept as " + kept + ", expected " + std::to_string(account.lastRestart);
                    return false;
                }
                Seen.tick += kRestartTakesMs;
                StartProgram();
                return true;
            }
        }
        if (account.probing && (Seen.tick - kTickPhaseMs) % kSecond == 0)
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
            AccountStop(false);
            SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
            DrainMessages();
            break;
        case Do::StopSwitch:
            AccountStop(false);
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
        case Do::UseHost: UseHost(static_cast<Host>(step.value)); break;
        case Do::ErrorsBefore:  // as the options' OK: in force at once, and in the file for the next start
            account.stopCount = static_cast<int32_t>(step.value);
            App.settings.StopErrorCount = account.stopCount;
            WriteSettingNumber(Keys::StopErrorCount, account.stopCount);
            break;
        case Do::UseAction: UseAction(static_cast<Action>(step.value)); break;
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
        case Do::UseService: UseService(static_cast<Service>(step.value)); break;
        case Do::TimeAhead: account.timeAhead = step.value; break;
        case Do::AwakeTimeReplies: {
            const int until = account.timeReplies + static_cast<int>(step.value);
            for (long quarter = 0; account.timeReplies < until && problem.empty(); ++quarter)
                if (quarter > 4 * 1200 || !account.probing)
                    problem = "no Time reply came";
                else
                    Quarter(problem);
            break;
        }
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
            return ::testing::AssertionFailure()
                << Made.restarts << " restarts made, " << account.restarts << " expected";
        if (Made.launches != account.launches)
            return ::testing::AssertionFailure()
                << Made.launches << " programs run, " << account.launches << " expected";
        if ((RestartWarningWindow() != nullptr) != account.warning || App.core.RestartWaiting() != account.warning)
            return ::testing::AssertionFailure() << (account.warning ? "no warning on show" : "a warning on show");
        if (Seen.beeps != account.beeps)
            return ::testing::AssertionFailure() << Seen.beeps << " beeps, " << account.beeps << " expected";
        if (Presses != pressesAccounted)
            return ::testing::AssertionFailure() << "the listed button pressed while stopped or asleep";
        if (Wall.runMovedMs > kDaySeconds * 1000 || Wall.runMovedMs < -kDaySeconds * 1000)
            return ::testing::AssertionFailure() << "the clock moved by " << Wall.runMovedMs / 1000 << " s in this run";
        if (!Seen.boxes.empty())
            return ::testing::AssertionFailure() << "a box: " << Seen.boxes.front().text;
        if (App.core.texts.OnlineTime != account.online)
            return ::testing::AssertionFailure()
                << "time on line " << App.core.texts.OnlineTime << ", expected " << account.online;
        if (App.core.Probing() && ControlText(window, IDC_TETHER_ONLINETIME) != account.online)
            return ::testing::AssertionFailure() << "the window shows " << ControlText(window, IDC_TETHER_ONLINETIME);
        std::string problem;
        std::vector<std::string> titles;
        std::vector<std::string> logged = LoggedMessages(ErrorLog(), problem, &titles);
        if (!problem.empty())
            return ::testing::AssertionFailure() << "error log: " << problem;
        DropLinkNotices(logged, &titles);  // the account is of the error records
        for (size_t i = 0; i < logged.size() || i < account.log.size(); ++i) {
            std::string got = i < logged.size() ? logged[i] : "<none>";
            std::string want = i < account.log.size() ? AsLogged(account.log[i]) : "<none>";
            if (got != want)
                return ::testing::AssertionFailure()
                    << "log record " << i << " is \"" << got << "\", expected \"" << want << "\"";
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
    HWND target = nullptr;
    int pressesAccounted = 0;
    std::atomic<int64_t> timeReply{0};  // seconds since 1970 the Time server answers with
    LoopbackServer time37{37, [this](SOCKET connection, LoopbackServer &server) {
                              const uint32_t count =
                                  htonl(static_cast<uint32_t>(timeReply.load() + kSeconds1900To1970));
                              SendThenClose(std::string(reinterpret_cast<const char *>(&count), 4))(connection, server);
                          }};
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
    REQUIRE_LISTENING(time37);
    const long kTime = static_cast<long>(Service::Time);
    const long kDayTime = static_cast<long>(Service::DayTime);
    const long kAnswers = static_cast<long>(Host::Answers);
    const long kHolds = static_cast<long>(Host::Holds);
    const long kCannotStart = static_cast<long>(Host::CannotStart);
    const Step script[] = {
        // Monday: an hour of probing, a lunch break asleep, a probe held open through sleeps.
        {"Monday: Go", Do::Go, 0},
        {"an hour of answered probes", Do::Awake, 3600},
        {"the Time service", Do::UseService, kTime},
        {"a Time server 23 h 53 min ahead of the clock at every probe", Do::TimeAhead, 23 * 3600 + 53 * 60},
        {"twelve Time replies: the clock set once", Do::AwakeTimeReplies, 12},
        {"DayTime again", Do::UseService, kDayTime},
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
        // A night long enough that Monday's setting of the clock lies more than a day back by
        // Thursday: a new day's allowance then.
        {"the night asleep, stopped, and a long morning", Do::Suspend, 14 * kHour / kSecond},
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
        // Thursday, minutes after the restart: a Time reply two hours ahead does not lift the hour
        // between restarts; an hour later a restart is warned of again.
        {"Thursday: the Time service", Do::UseService, kTime},
        {"a Time server two hours ahead", Do::TimeAhead, 2 * 3600},
        {"the host answers again", Do::UseHost, kAnswers},
        {"Go", Do::Go, 0},
        {"one Time reply: the clock two hours ahead", Do::AwakeTimeReplies, 1},
        {"the line is down again", Do::UseHost, kCannotStart},
        {"failures until Stop: no restart within the hour", Do::AwakeToStop, 300},
        {"over an hour, stopped", Do::Awake, 3700},
        {"Go after the hour", Do::Go, 0},
        {"the next failure warns of the restart", Do::AwakeToStop, 120},
        {"Cancel that restart", Do::CancelRestart, 0},
        {"DayTime", Do::UseService, kDayTime},
        // Then the program action, with the number raised meanwhile.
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
    EXPECT_GE(account.warnings, 5);
    EXPECT_EQ(account.timeReplies, 13);
    EXPECT_GE(account.lastRestart, 0) << "the restart's time kept";
}

}  // namespace
