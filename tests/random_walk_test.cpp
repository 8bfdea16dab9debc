// A seeded random walk through the real main window and probe core: Go and Stop by the buttons and
// by a second start's switches, hosts typed and added, the options dialog changed and cancelled,
// hosts that answer, refuse, hold the connection or reply with garbage, sleeps told and untold, the
// Time service's replies sane and wild, the clock set, local midnight, the restart warning's turns
// and its Cancel, the program action, Probe History opened, reopened and closed, the icon's menu
// (Show, Go, Stop, Probe History, or Escape), /exit and a new start. After every step every promise
// of tests/support/promises.h is checked.
//
// A failing walk prints its seed and its steps, then the shortest walk found by dropping steps
// while it still fails. TETHER_WALK_SEED=n replays one seed (TETHER_WALK_STEPS=k for its length);
// TETHER_WALK_SECONDS=s walks new seeds for s seconds (a night's run: tools/walk.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/restart_warning.h"
#include "app/tray.h"
#include "app/window_switches.h"
#include "common/file_time.h"
#include "common/local_time.h"
#include "common/seams.h"
#include "history/history_window.h"
#include "probe/probe_core.h"
#include "probe/probe_log_files.h"
#include "probe/route_tracer.h"
#include "resources/resource.h"
#include "settings/settings_file.h"
#include "tests/support/answer_watch.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"
#include "tests/support/promises.h"

namespace {

constexpr DWORD kSecond = 1000;
constexpr DWORD kQuarter = 250;    // the restart warning's turns, four a second
constexpr DWORD kTickPhaseMs = 7;  // the ticks' phase on the millisecond clock, as the timer keeps it
constexpr int64_t kSeconds1900To1970 = 2208988800LL;
constexpr int64_t kMs1601To1970 = 11644473600000LL;
// The walk's clock starts on a day of its own, so the probe log's files it writes are its own.
constexpr int64_t kWalkStartMs = 1930867200000LL;  // 2031-03-10 00:00:00 UTC
const std::string kLongName(250, 'n');             // too long to look up: the probe cannot start

enum class Event {
    Go,
    Stop,
    GoSwitch,
    StopSwitch,
    ExitAndStart,
    TypeHost,
    AddHost,
    Awake,
    Suspend,
    SleepUntold,
    Link,
    TimeAhead,
    ClockSet,
    Midnight,
    UseService,
    OptionsOk,
    OptionsCancel,
    UseAction,
    CancelRestart,
    HistoryOpen,
    HistoryClose,
    HistoryReopen,
    LowerCountThenStop,
    TrayMenu,
    SummerTime,
    TraceEnds,
};

struct WalkStep {
    Event what;
    int value;
};

enum class LinkMode { Answers, Refuses, Holds, Hostile };
enum class ActionSet { None, Restart, Program, ProgramMissing };

const char *const kEventNames[] = {
    "Go",
    "Stop",
    "/go",
    "/stop",
    "/exit and a new start",
    "type host",
    "+ host",
    "awake",
    "suspend",
    "asleep untold",
    "link",
    "Time server ahead by",
    "clock set by",
    "to 20 s before local midnight",
    "service",
    "options OK, Errors before action",
    "options Cancel",
    "error action",
    "Cancel restart",
    "Probe History open",
    "Probe History close",
    "Probe History reopened",
    "options OK, Errors before action to the failures counted, then Stop",
    "tray menu:",
    "to 20 s before the zone's next change of summer time",
    "the path traced at the outage ends",
};

// The icon's menu items a TrayMenu step chooses (0: Escape).
const UINT kTrayChoices[] = {IDM_TETHER_SHOW, IDC_TETHER_GO, IDC_TETHER_STOP, 0, IDM_TETHER_HISTORY};
const char *const kTrayChoiceNames[] = {"Show", "Go", "Stop", "Escape", "Probe History"};

std::vector<std::string> Hosts()
{
    std::vector<std::string> hosts = {"127.0.0.1", kLongName};
    if (FakeNameServerPresent()) {
        hosts.push_back(kKnownName);
        hosts.push_back(std::string("www.") + kKnownName);
        hosts.push_back(kNoWwwName);
        hosts.push_back(kSilentName);
        hosts.push_back(kUnknownName);
    }
    return hosts;
}

// The host a TypeHost step types: half the time one that answers while the link does.
const std::string &HostOf(const std::vector<std::string> &hosts, int value)
{
    if (value < 8)
        return hosts[value % 2 == 0 || hosts.size() < 3 ? 0 : 2];
    return hosts[static_cast<size_t>(value) % hosts.size()];
}

std::string Describe(const WalkStep &step)
{
    std::string text = kEventNames[static_cast<int>(step.what)];
    switch (step.what) {
    case Event::TypeHost: {
        const std::vector<std::string> hosts = Hosts();
        const std::string &host = HostOf(hosts, step.value);
        return text + " " +
            (host.size() > 40 ? host.substr(0, 12) + "... (" + std::to_string(host.size()) + ")" : host);
    }
    case Event::AddHost: return text + (step.value != 0 ? ", OK" : ", Cancel");
    case Event::Link: {
        const char *const modes[] = {"answers", "refuses", "holds", "hostile"};
        return text + " " + modes[step.value % 4];
    }
    case Event::UseService:
        return text + " " +
            (step.value == 0       ? "Knock"
                 : step.value == 1 ? "WWW"
                 : step.value == 2 ? "DayTime"
                                   : "Time");
    case Event::UseAction: {
        const char *const actions[] = {"none", "restart", "program", "a missing program"};
        return text + " " + actions[step.value % 4];
    }
    case Event::Go:
    case Event::Stop:
    case Event::GoSwitch:
    case Event::StopSwitch:
    case Event::ExitAndStart:
    case Event::OptionsCancel:
    case Event::CancelRestart:
    case Event::HistoryOpen:
    case Event::HistoryClose:
    case Event::HistoryReopen:
    case Event::Midnight:
    case Event::LowerCountThenStop:
    case Event::SummerTime: return text;
    case Event::OptionsOk: return text + " " + std::to_string(step.value);
    case Event::TrayMenu: return text + " " + kTrayChoiceNames[step.value % 5];
    default: return text + " " + std::to_string(step.value) + " s";
    }
}

// The walk a seed makes: mostly time awake, between the user's and the computer's events; length
// steps of the table, with the later events between them.
std::vector<WalkStep> MakeWalk(uint32_t seed, size_t length)
{
    std::mt19937 random(seed);
    struct Weighted {
        Event what;
        int weight;
    } const table[] = {
        {Event::Go, 10},
        {Event::Stop, 5},
        {Event::GoSwitch, 3},
        {Event::StopSwitch, 3},
        {Event::ExitAndStart, 1},
        {Event::TypeHost, 5},
        {Event::AddHost, 2},
        {Event::Awake, 30},
        {Event::Suspend, 3},
        {Event::SleepUntold, 3},
        {Event::Link, 8},
        {Event::TimeAhead, 2},
        {Event::ClockSet, 2},
        {Event::Midnight, 1},
        {Event::UseService, 4},
        {Event::OptionsOk, 2},
        {Event::OptionsCancel, 1},
        {Event::UseAction, 3},
        {Event::CancelRestart, 2},
        {Event::HistoryOpen, 2},
        {Event::HistoryClose, 1},
        {Event::HistoryReopen, 2},
        {Event::LowerCountThenStop, 2},
    };
    // Later events come from a stream of their own, between the steps above: a seed walks the
    // road it always walked, with the new events on the way.
    std::mt19937 later(seed ^ 0x9E3779B9u);
    // The trace an outage began is waited for from a third stream, so the roads above stay.
    std::mt19937 traces(seed ^ 0x7F4A7C15u);
    int total = 0;
    for (const Weighted &row : table)
        total += row.weight;
    std::vector<WalkStep> steps;
    for (size_t i = 0; i < length; ++i) {
        if (later() % 12 == 0)
            steps.push_back({Event::TrayMenu, static_cast<int>(later() % 5)});
        if (later() % 40 == 0)
            steps.push_back({Event::SummerTime, 0});
        if (traces() % 8 == 0)
            steps.push_back({Event::TraceEnds, 0});
        int pick = static_cast<int>(random() % static_cast<uint32_t>(total));
        Event what = table[0].what;
        for (const Weighted &row : table) {
            if (pick < row.weight) {
                what = row.what;
                break;
            }
            pick -= row.weight;
        }
        int value = 0;
        switch (what) {
        case Event::TypeHost: value = static_cast<int>(random() % 16); break;
        case Event::AddHost: value = static_cast<int>(random() % 2); break;
        case Event::Awake: value = 5 + static_cast<int>(random() % 90); break;
        case Event::Suspend:
        case Event::SleepUntold: value = 31 + static_cast<int>(random() % 3600); break;
        case Event::Link: value = static_cast<int>(random() % 4); break;
        case Event::TimeAhead: {
            const int choices[] = {0, 30, -45, 23 * 3600, 3 * 86400, -400 * 86400};
            value = choices[random() % 6];
            break;
        }
        case Event::ClockSet: {
            const int choices[] = {3600, -3600, 86400, -90000, 7 * 86400};
            value = choices[random() % 5];
            break;
        }
        case Event::UseService: value = static_cast<int>(random() % 4); break;
        case Event::OptionsOk: value = static_cast<int>(random() % 5); break;  // 0: no action ever
        case Event::UseAction: value = static_cast<int>(random() % 4); break;
        default: break;
        }
        steps.push_back({what, value});
    }
    return steps;
}

// ---- The surroundings the walk drives: clocks, seams, servers

struct WalkClock {
    int64_t startMs = 0;
    DWORD startTick = 0;
    int64_t movedMs = 0;
};
WalkClock Wall;
int64_t WallMs() { return Wall.startMs + static_cast<int64_t>(Seen.tick - Wall.startTick) + Wall.movedMs; }

void WINAPI ReadWall(LPFILETIME now)
{
    const uint64_t ticks = static_cast<uint64_t>(WallMs() + kMs1601To1970) * 10000ULL;
    now->dwLowDateTime = static_cast<DWORD>(ticks);
    now->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

PromiseLedger *Ledger = nullptr;
DWORD WarnedAwakeMs = 0;
bool RestartMade = false;

// What the walks reached, summed over a test's walks: a walk that never reaches a feature checks
// none of its promises.
struct Reached {
    int failureStops = 0, warnings = 0, restarts = 0, launches = 0, linkDown = 0, linkBack = 0, wakes = 0,
        clockSetByTime = 0, historyCompared = 0, optionsOk = 0, optionsCancelled = 0, dayFiles = 0, namedProbes = 0,
        trayMenus = 0, hidingsTold = 0, summerTimeChanges = 0, tracesTold = 0;
    double longestUnansweredMs = 0;  // the window's longest wait in any step, for the bound's margin
};
Reached Tally;

std::string TallyText()
{
    return "failure Stops " + std::to_string(Tally.failureStops) + ", restart warnings " +
        std::to_string(Tally.warnings) + ", restarts " + std::to_string(Tally.restarts) + ", programs run " +
        std::to_string(Tally.launches) + ", link down " + std::to_string(Tally.linkDown) + ", link back " +
        std::to_string(Tally.linkBack) + ", wakes while probing " + std::to_string(Tally.wakes) +
        ", clock set by Time " + std::to_string(Tally.clockSetByTime) + ", history reopened and compared " +
        std::to_string(Tally.historyCompared) + ", options OK " + std::to_string(Tally.optionsOk) +
        ", options cancelled " + std::to_string(Tally.optionsCancelled) + ", probe log day files " +
        std::to_string(Tally.dayFiles) + ", probes of names " + std::to_string(Tally.namedProbes) + ", tray menus " +
        std::to_string(Tally.trayMenus) + ", first hidings told " + std::to_string(Tally.hidingsTold) +
        ", summer-time changes neared " + std::to_string(Tally.summerTimeChanges) + ", traces told " +
        std::to_string(Tally.tracesTold) + "; the window's longest wait " +
        std::to_string(static_cast<int>(Tally.longestUnansweredMs)) + " ms";
}

// How far the zone's clock is ahead of UTC at a moment of the walk's clock, with the rule for that
// date (summer time or not).
int64_t LocalOffsetMs(int64_t wallMs)
{
    const uint64_t ticks = static_cast<uint64_t>(wallMs + kMs1601To1970) * 10000ULL;
    SYSTEMTIME local;
    FILETIME localFile;
    if (!LocalTimeFromTicks(ticks, local) || !SystemTimeToFileTime(&local, &localFile))
        return 0;
    return static_cast<int64_t>(FileTimeTicks(localFile) / 10000ULL) - kMs1601To1970 - wallMs;
}

// The first moment after wallMs at which the zone's offset changes, to the second; 0 when it does
// not within a year.
int64_t NextOffsetChangeMs(int64_t wallMs)
{
    const int64_t hour = 3600 * 1000LL, offset = LocalOffsetMs(wallMs);
    for (int64_t before = wallMs, after = wallMs + hour; after < wallMs + 366 * 24 * hour;
         before = after, after += hour) {
        if (LocalOffsetMs(after) == offset)
            continue;
        while (after - before > 1000) {  // the change lies in (before, after]
            const int64_t middle = before + (after - before) / 2;
            (LocalOffsetMs(middle) == offset ? before : after) = middle;
        }
        return after;
    }
    return 0;
}

BOOL WINAPI SetWall(const SYSTEMTIME *time)
{
    FILETIME file = {};
    if (!SystemTimeToFileTime(time, &file))
        return FALSE;
    const int64_t moved = static_cast<int64_t>(FileTimeTicks(file) / 10000ULL) - kMs1601To1970 - WallMs();
    Wall.movedMs += moved;
    ++Tally.clockSetByTime;
    if (moved < 0 && Ledger != nullptr)
        Ledger->clockSetBack = true;
    return TRUE;
}

BOOL RecordRestart()
{
    if (Ledger != nullptr) {
        ++Ledger->restartsThisStep;
        if (WarnedAwakeMs < 30000)
            Ledger->broken.push_back("a restart after " + std::to_string(WarnedAwakeMs) + " ms of warning while awake");
    }
    RestartMade = true;
    ++Tally.restarts;
    return TRUE;
}

UINT WINAPI RecordLaunch(LPCSTR, UINT)
{
    if (Ledger != nullptr)
        ++Ledger->launchesThisStep;
    ++Tally.launches;
    return 33;
}

std::string WalkText(const std::vector<WalkStep> &steps, size_t upTo);

class Walker {
  public:
    Walker() : hosts_(Hosts()) {}
    ~Walker()
    {
        SetLink(LinkMode::Refuses);
        CloseMainDialog();
        Ledger = nullptr;
        DeleteWalkLogFiles();
    }
    Walker(const Walker &) = delete;
    Walker &operator=(const Walker &) = delete;

    // Runs steps from a fresh start; false with the broken promise and the step's index.
    bool Run(const std::vector<WalkStep> &steps, std::string &failure, size_t &failedAt)
    {
        Begin();
        for (size_t i = 0; i < steps.size(); ++i) {
            std::string problem;
            SetAnswerWatchStep(WalkText(steps, i));
            Do(steps[i], problem);
            if (problem.empty())
                problem = Broken();
            if (!problem.empty()) {
                failure = problem;
                failedAt = i;
                return false;
            }
        }
        if (!steps.empty() && ProbeHistoryWindow() != nullptr) {
            // The walk's end closes the window too: all it took in its life, against a reopened one.
            ledger_.historyOpenRows.clear();
            ledger_.historyReopenedRows.clear();
            ReopenHistory();
            const std::string problem = Broken();
            if (!problem.empty()) {
                failure = problem + " (at the walk's end)";
                failedAt = steps.size() - 1;
                return false;
            }
        }
        return true;
    }

  private:
    void Begin()
    {
        CloseMainDialog();
        InstallRecordingSeams();
        Seen.tick += kTickPhaseMs;
        Wall = WalkClock{};
        Wall.startMs = kWalkStartMs + 10 * 3600 * 1000LL;  // 10:00 UTC
        Wall.startTick = Seen.tick;
        Platform.GetSystemTimeAsFileTime = ReadWall;
        Platform.GetTickCount64 = TestTick64;
        Platform.SetSystemTime = SetWall;
        Platform.RestartComputer = RecordRestart;
        Platform.WinExec = RecordLaunch;
        ledger_ = PromiseLedger{};
        Ledger = &ledger_;
        directory_ = EnterTestDirectory("RandomWalk");
        DeleteWalkLogFiles();
        ledger_.ipFilePath = directory_ + "\\MYIP.TXT";
        const std::string notes = directory_ + "\\notes.txt";
        WriteFileBytes(notes, "the user's own notes\r\n");
        ledger_.othersFiles = {{notes, "the user's own notes\r\n"}};
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        program_ = self;
        stopCount_ = 3;
        WriteSettings("[Special]\r\nStopErrorCount=3\r\nLogErrors=1\r\nRotatehosts=0\r\nOutageAfter=2\r\n"
                      "RebootOnError=1\r\nErrorCodes=10061 10063 11001 \r\n"
                      "HistoryDays=36500\r\nMyIpPath=" +
                      ledger_.ipFilePath +
                      "\r\n"
                      "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=0\r\nService=Time\r\n"
                      "Hourly Rate=3.6\r\n");
        timeAhead_ = 30;  // the Time service first, its server half a minute ahead: the clock is set at its replies
        SetLink(LinkMode::Answers);
        StartProgram();
    }

    // The program's start (again after /exit or a restart): the main window as the settings file
    // has it.
    void StartProgram()
    {
        window_ = OpenMainDialog();
        ledger_.host = ControlText(window_, IDC_TETHER_HOST);
        ledger_.woke = false;
        ledger_.baseTaken = false;
        ledger_.awakeSinceBaseMs = 0;
        ledger_.toldDown = false;  // the program ended: nothing is left to tell
        ledger_.balloonsSeen = Seen.tray.size();
        WarnedAwakeMs = 0;
        warningShown_ = false;
        pendingUntoldWake_ = false;
    }

    void DeleteWalkLogFiles()
    {
        wchar_t folder[MAX_PATH];
        if (!ProbeLogFolder(folder, MAX_PATH, false))
            return;
        WIN32_FIND_DATAW found;
        // The walk's days begin in 2031 and its summer-time steps take it a year or two on.
        const std::wstring pattern = std::wstring(folder) + L"\\203?-*.csv";
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do
            DeleteFileW((std::wstring(folder) + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(search, &found));
        FindClose(search);
    }

    void NoteTodaysLogFile()
    {
        int year, month, day;
        wchar_t folder[MAX_PATH], file[MAX_PATH];
        if (!LocalDateOf(FileTimeTicksNow(), &year, &month, &day) || !ProbeLogFolder(folder, MAX_PATH, false) ||
            !ProbeLogFileOfDay(file, MAX_PATH, folder, year, month, day))
            return;
        for (const std::wstring &known : ledger_.probeLogFiles)
            if (known == file)
                return;
        ledger_.probeLogFiles.push_back(file);
        ++Tally.dayFiles;
    }

    // The hosts' side: servers on the services' ports, or none (every connect refused).
    void SetLink(LinkMode mode)
    {
        servers_.clear();
        if (mode == LinkMode::Refuses)
            return;
        const uint16_t ports[] = {23, 80, 13, 37};
        for (uint16_t port : ports) {
            ConnectionHandler handler;
            if (mode == LinkMode::Holds)
                handler = NeverAnswer();
            else if (mode == LinkMode::Hostile)
                handler = port == 37 ? SendThenClose("\x01\x02\x03")
                    : port == 13     ? SendThenClose(std::string(3000, '\x07') + "%s%n\x1b[31m\r\n")
                                     : ResetAtOnce();
            else if (port == 13)
                handler = SendThenClose("Sat Mar 10 10:00:00 2031\r\n");
            else if (port == 37)
                handler = [this](SOCKET connection, LoopbackServer &server) {
                    const uint32_t count = htonl(static_cast<uint32_t>(timeReply_.load() + kSeconds1900To1970));
                    SendThenClose(std::string(reinterpret_cast<const char *>(&count), 4))(connection, server);
                };
            else
                handler = CloseAtOnce();
            servers_.push_back(std::make_unique<LoopbackServer>(port, handler));
        }
    }

    // A quarter of a second awake: the warning's turn when one is on show, and at each whole
    // second of the timer's phase a tick while probing.
    void Quarter()
    {
        Seen.tick += kQuarter;
        if (ledger_.baseTaken)
            ledger_.awakeSinceBaseMs += kQuarter;
        if (HWND warning = RestartWarningWindow()) {
            WarnedAwakeMs += kQuarter;
            SendMessageA(warning, WM_TIMER, 1, 0);
            DrainMessages();
            if (RestartMade) {
                RestartMade = false;
                Seen.tick += 2 * 60 * kSecond;  // the computer restarts, and the program with it
                CloseMainDialog();
                StartProgram();
                return;
            }
        }
        if (App.core.Probing() && (Seen.tick - kTickPhaseMs) % kSecond == 0)
            Tick();
    }

    void Tick()
    {
        const int32_t sent = App.core.counters.SentCount;
        timeReply_ = WallMs() / 1000 + timeAhead_;
        if (pendingUntoldWake_) {
            pendingUntoldWake_ = false;
            ledger_.woke = true;
            ledger_.wokeAt = Seen.tick;
            ++Tally.wakes;
        }
        const bool wasProbing = App.core.Probing();
        SendMessageA(window_, WM_TIMER, kTickTimer, 0);
        if (wasProbing && !ledger_.baseTaken)
            ledger_.baseTaken = true;
        if (App.core.counters.SentCount != sent) {
            ledger_.probedHosts.push_back({ledger_.host, App.core.state.targetHost});
            if (ledger_.host.find("tether.test") != std::string::npos)
                ++Tally.namedProbes;
            if (ledger_.woke && Seen.tick - ledger_.wokeAt < 10000)
                ledger_.probesTooSoonAfterAWake.push_back(Seen.tick - ledger_.wokeAt);
        }
        // The probe's own events, over real sockets: a held one stays open.
        PumpUntil([] { return !App.core.AnyProbeActive(); }, 150);
        DrainMessages();
        NoteWarning();
        NoteTodaysLogFile();
    }

    void NoteWarning()
    {
        const bool shown = RestartWarningWindow() != nullptr;
        if (shown && !warningShown_) {
            ++ledger_.warningsThisStep;
            ++Tally.warnings;
            WarnedAwakeMs = 0;
        }
        warningShown_ = shown;
    }

    void Awake(int seconds)
    {
        for (int quarter = 0; quarter < seconds * 4; ++quarter)
            Quarter();
    }

    void Command(int id)
    {
        SendMessageA(window_, WM_COMMAND, static_cast<WPARAM>(id), 0);
        DrainMessages();
    }

    // The Go a user makes: the first tick it posts runs at once, as a tick.
    void AfterGo(bool wasProbing)
    {
        MSG tick;
        if (!wasProbing && PeekMessageA(&tick, window_, WM_TIMER, WM_TIMER, PM_REMOVE))
            Tick();
        DrainMessages();
        if (!wasProbing) {
            ledger_.boxAfterGo = ControlText(window_, IDC_TETHER_HOST);
            if (ledger_.boxAfterGo.empty())
                ledger_.boxBeforeGo.clear();
        }
    }

    void Do(const WalkStep &step, std::string &problem)
    {
        ledger_.userStop = false;
        ledger_.restartsThisStep = ledger_.launchesThisStep = ledger_.warningsThisStep = 0;
        ledger_.failureStopsBefore = FailureStopsLogged(ReadFileBytes("tether.err"));
        ledger_.probedHosts.clear();
        ledger_.boxBeforeGo.clear();
        ledger_.boxAfterGo.clear();
        ledger_.sleptThisStep = false;
        ledger_.linkBackSaid.clear();
        ledger_.historyOpenRows.clear();
        ledger_.historyReopenedRows.clear();
        ledger_.optionsCancelled = false;
        TakeAnswerFigures();  // the promises' own looks at the window before are not the step's
        ledger_.trayMenuClicked = false;
        ledger_.trayMenuOpens = 0;
        ledger_.trayMenuItems.clear();
        const bool probing = App.core.Probing();
        switch (step.what) {
        case Event::Go:
        case Event::GoSwitch:
            ledger_.boxBeforeGo = ControlText(window_, IDC_TETHER_HOST);
            if (step.what == Event::Go)
                SendMessageA(window_, WM_COMMAND, IDC_TETHER_GO, 0);
            else
                SendMessageA(window_, SwitchMessage(), static_cast<WPARAM>(Switch::Go), 0);
            if (!probing)
                ledger_.failureStopsBefore = 0;  // Go empties the log
            AfterGo(probing);
            break;
        case Event::Stop:
            ledger_.userStop = probing;
            SendMessageA(GetDlgItem(window_, IDC_TETHER_STOP), BM_CLICK, 0, 0);
            DrainMessages();
            pendingUntoldWake_ = false;
            break;
        case Event::StopSwitch:
            ledger_.userStop = probing;
            SendMessageA(window_, SwitchMessage(), static_cast<WPARAM>(Switch::Stop), 0);
            DrainMessages();
            pendingUntoldWake_ = false;
            break;
        case Event::ExitAndStart:
            ReopenHistory();
            SendMessageA(window_, SwitchMessage(), static_cast<WPARAM>(Switch::Exit), 0);
            DrainMessages();
            CloseMainDialog();
            Seen.tick += 5 * kSecond;
            StartProgram();
            break;
        case Event::TypeHost:
            ledger_.host = HostOf(hosts_, step.value);
            SetDlgItemTextA(window_, IDC_TETHER_HOST, ledger_.host.c_str());
            ledger_.host = ControlText(window_, IDC_TETHER_HOST);  // as the box holds it
            break;
        case Event::AddHost:
            Seen.answers.resize(Seen.boxes.size(), IDOK);
            Seen.answers.resize(Seen.boxes.size() + 4, step.value != 0 ? IDOK : IDCANCEL);
            SendMessageA(GetDlgItem(window_, IDC_TETHER_ADDHOST), BM_CLICK, 0, 0);
            DrainMessages();
            Seen.answers.clear();
            ledger_.host = ControlText(window_, IDC_TETHER_HOST);  // the user's choice, as the box shows it
            break;
        case Event::Awake: Awake(step.value); break;
        case Event::Suspend:
            SendMessageA(window_, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            DrainMessages();
            Seen.tick += static_cast<DWORD>(step.value) * kSecond;
            SendMessageA(window_, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
            SendMessageA(window_, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
            DrainMessages();
            ledger_.sleptThisStep = true;
            ledger_.toldDown = false;  // the link went with the computer: no outage to tell back
            if (probing) {
                ledger_.woke = true;
                ledger_.wokeAt = Seen.tick;
                ++Tally.wakes;
            }
            NoteWarning();
            break;
        case Event::SleepUntold:
            Seen.tick += static_cast<DWORD>(step.value) * kSecond;
            if (probing) {
                pendingUntoldWake_ = true;
                ledger_.sleptThisStep = true;
                ledger_.toldDown = false;
                Awake(1);  // the next tick finds it
            } else if (ledger_.baseTaken) {
                ledger_.awakeSinceBaseMs += static_cast<DWORD>(step.value) * kSecond;  // nothing can tell it
            }
            if (RestartWarningWindow() != nullptr) {
                ledger_.sleptThisStep = true;
                ledger_.toldDown = false;  // the sleep the warning's turn finds ends the outage told too
                Awake(1);                  // the warning's next turn finds it
            }
            break;
        case Event::Link: SetLink(static_cast<LinkMode>(step.value % 4)); break;
        case Event::TimeAhead: timeAhead_ = step.value; break;
        case Event::ClockSet:
            Wall.movedMs += static_cast<int64_t>(step.value) * 1000;
            if (step.value < 0)
                ledger_.clockSetBack = true;
            break;
        case Event::Midnight: {
            const int64_t day = 86400 * 1000LL;
            const int64_t local = WallMs() + LocalOffsetMs(WallMs());
            const int64_t toMidnight = day - (local % day) - 20 * 1000;
            if (toMidnight > 0)
                Wall.movedMs += toMidnight;
            break;
        }
        case Event::SummerTime: {
            const int64_t change = NextOffsetChangeMs(WallMs());
            if (change > WallMs() + 20 * 1000) {
                Wall.movedMs += change - 20 * 1000 - WallMs();
                ++Tally.summerTimeChanges;
            }
            break;
        }
        case Event::UseService: {
            const int radios[] = {IDC_TETHER_KNOCK, IDC_TETHER_WWW, IDC_TETHER_DAYTIME, IDC_TETHER_TIME};
            HWND radio = GetDlgItem(window_, radios[step.value % 4]);
            if (IsWindowEnabled(radio))
                SendMessageA(radio, BM_CLICK, 0, 0);
            DrainMessages();
            break;
        }
        case Event::OptionsOk: {
            const std::string count = std::to_string(step.value);
            const bool done = RunModalFromMainWindow(
                IDM_TETHER_SPECIAL,
                [&](HWND dialog) {
                    SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, count.c_str());
                    return true;
                },
                IDOK);
            if (!done)
                problem = "the options dialog did not end at OK";
            else if (App.settings.StopErrorCount != step.value)
                problem = "OK put Errors before action " + std::to_string(App.settings.StopErrorCount) +
                    " in force, not " + count;
            ++Tally.optionsOk;
            stopCount_ = step.value;
            break;
        }
        case Event::OptionsCancel:
            ledger_.optionsCancelled = true;
            ledger_.stopCountBeforeCancel = App.settings.StopErrorCount;
            if (!RunModalFromMainWindow(
                    IDM_TETHER_SPECIAL,
                    [](HWND dialog) {
                        SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, "77");
                        return true;
                    },
                    IDCANCEL))
                problem = "the options dialog did not end at Cancel";
            ledger_.stopCountAfterCancel = App.settings.StopErrorCount;
            ++Tally.optionsCancelled;
            break;
        case Event::UseAction: {
            const ActionSet action = static_cast<ActionSet>(step.value % 4);
            WritePrivateProfileStringA("Special", "RebootOnError", action == ActionSet::Restart ? "1" : "0",
                                       "TETHER.INI");
            WritePrivateProfileStringA("Special", "ErrorCodes", "10061 10063 11001 ", "TETHER.INI");
            const bool program = action == ActionSet::Program || action == ActionSet::ProgramMissing;
            WritePrivateProfileStringA("Special", "RunProgramOnError", program ? "1" : "0", "TETHER.INI");
            const std::string name =
                action == ActionSet::ProgramMissing ? "no-such-program.exe" : "\"" + program_ + "\" /redial";
            WritePrivateProfileStringA("Special", "ProgramName", name.c_str(), "TETHER.INI");
            break;
        }
        case Event::CancelRestart:
            if (HWND warning = RestartWarningWindow())
                SendMessageA(GetDlgItem(warning, IDC_RESTARTWARN_CANCEL), BM_CLICK, 0, 0);
            DrainMessages();
            break;
        case Event::HistoryOpen:
            SendMessageA(window_, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
            DrainMessages();
            break;
        case Event::HistoryClose:
            ReopenHistory();  // all the open window took in its life, against the files and the core
            CloseProbeHistory();
            DrainMessages();
            break;
        case Event::TrayMenu: TrayMenu(step.value, probing); break;
        case Event::HistoryReopen: ReopenHistory(); break;
        case Event::TraceEnds:
            // The worker's end handled: the balloon with where it broke, the log's record, the hops.
            PumpUntil([] { return !RouteTraceRunning(); }, 30000);
            DrainMessages();
            if (ReadFileBytes("tether.err").find("Where it broke: ") != std::string::npos)
                ++Tally.tracesTold;
            break;
        case Event::LowerCountThenStop: {
            // The count lowered to what this run has failed already: reached, and no Stop asked
            // for until the next failure. The user's Stop that follows is still only a Stop.
            const int32_t failures = App.core.counters.FailureCount;
            if (probing && failures > 0) {
                const std::string count = std::to_string(failures);
                if (!RunModalFromMainWindow(
                        IDM_TETHER_SPECIAL,
                        [&](HWND dialog) {
                            SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, count.c_str());
                            return true;
                        },
                        IDOK))
                    problem = "the options dialog did not end at OK";
                stopCount_ = failures;
                ++Tally.optionsOk;
            }
            ledger_.userStop = App.core.Probing();
            SendMessageA(GetDlgItem(window_, IDC_TETHER_STOP), BM_CLICK, 0, 0);
            DrainMessages();
            pendingUntoldWake_ = false;
            break;
        }
        }
        NoteWarning();
        NoteBalloons();
        NoteTodaysLogFile();
        if (App.tray.iconShown && !IsWindowVisible(window_))
            ledger_.hidInTray = true;
        Tally.failureStops += FailureStopsLogged(ReadFileBytes("tether.err")) - ledger_.failureStopsBefore;
        if (!ledger_.historyReopenedRows.empty())
            ++Tally.historyCompared;
        const AnswerWatchFigures answered = TakeAnswerFigures();
        ledger_.unansweredMs = answered.longestMs;
        char in[80];
        FormatText(in, sizeof in, "message 0x%04X to a %s window", answered.message, answered.windowClass.c_str());
        ledger_.unansweredIn = in;
        if (answered.longestMs > Tally.longestUnansweredMs)
            Tally.longestUnansweredMs = answered.longestMs;
    }

    // The open window's rows against a reopened one's; nothing when none is open.
    void ReopenHistory()
    {
        if (HWND history = ProbeHistoryWindow()) {
            SendMessageA(history, WM_TIMER, 1, 0);  // its refresh, due or not: what it has now
            ledger_.historyOpenRows = HistoryRows();
            CloseProbeHistory();
            SendMessageA(window_, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
            DrainMessages();
            ledger_.historyReopenedRows = HistoryRows();
        }
    }

    // A right click on the icon, when there is one, and the item chosen from its menu: as the
    // buttons' Go and Stop are, for the promises about them.
    void TrayMenu(int value, bool probing)
    {
        if (!App.tray.iconShown)
            return;  // no icon to click
        const UINT choose = kTrayChoices[value % 5];
        ledger_.trayMenuClicked = true;
        ledger_.goOn = IsWindowEnabled(GetDlgItem(window_, IDC_TETHER_GO)) != FALSE;
        ledger_.stopOn = IsWindowEnabled(GetDlgItem(window_, IDC_TETHER_STOP)) != FALSE;
        ledger_.windowTakesInput = IsWindowEnabled(window_) != FALSE;
        if (choose == IDC_TETHER_GO)
            ledger_.boxBeforeGo = ControlText(window_, IDC_TETHER_HOST);
        if (choose == IDC_TETHER_STOP)
            ledger_.userStop = probing;
        const TrayMenuSeen seen = SendTrayEvents(window_, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}, choose);
        ledger_.trayMenuOpens = seen.opens;
        ledger_.trayMenuItems = seen.items;
        Tally.trayMenus += seen.opens;
        if (choose == IDC_TETHER_GO) {
            if (!probing)
                ledger_.failureStopsBefore = 0;  // Go empties the log
            AfterGo(probing);
        }
        DrainMessages();
        if (choose == IDC_TETHER_STOP)
            pendingUntoldWake_ = false;
    }

    // The open window's rows and outages as it draws them.
    static std::vector<std::string> HistoryRows()
    {
        std::vector<std::string> rows;
        for (int list : {kProbeHistoryOutageList, kProbeHistoryProbeList})
            for (size_t index = 0; index < 20000; ++index) {
                char text[600] = {};
                if (ProbeHistoryListText(list, index, text, sizeof text) == 0)
                    break;
                rows.push_back(text);
            }
        return rows;
    }

    // The link's balloons since the last look, in order.
    void NoteBalloons()
    {
        for (size_t i = ledger_.balloonsSeen; i < Seen.tray.size(); ++i) {
            const NOTIFYICONDATAA &data = Seen.tray[i].data;
            if ((data.uFlags & NIF_INFO) == 0)
                continue;
            const std::string title = data.szInfoTitle;
            if (title == "TetherPro32 is in the notification area") {
                ++ledger_.hintsGiven;
                ++Tally.hidingsTold;
            }
            if (title == "TetherPro32 - Link down") {
                ledger_.toldDown = true;
                ++Tally.linkDown;
            } else if (title == "TetherPro32 - Link back") {
                ledger_.toldDown = false;
                ++Tally.linkBack;
                ledger_.linkBackSaid.push_back(data.szInfo);
            }
        }
        ledger_.balloonsSeen = Seen.tray.size();
    }

    // The first promise broken after a step, named; empty when all hold.
    std::string Broken()
    {
        for (const Promise &promise : ThePromises()) {
            const std::string why = promise.check(ledger_, window_);
            if (!why.empty())
                return std::string(promise.name) + ": " + why;
        }
        return "";
    }

    std::vector<std::string> hosts_;
    PromiseLedger ledger_;
    std::string directory_;
    std::string program_;
    HWND window_ = nullptr;
    int32_t stopCount_ = 3;
    int timeAhead_ = 0;
    std::atomic<int64_t> timeReply_{0};
    bool warningShown_ = false;
    bool pendingUntoldWake_ = false;
    std::vector<std::unique_ptr<LoopbackServer>> servers_;
};

std::string WalkText(const std::vector<WalkStep> &steps, size_t upTo)
{
    std::string text;
    for (size_t i = 0; i < steps.size() && i <= upTo; ++i)
        text += "  " + std::to_string(i + 1) + ". " + Describe(steps[i]) + "\n";
    return text;
}

// Wide enough for every seed: a long is 32 bits here.
long long EnvironmentNumber(const char *name, long long otherwise)
{
    const char *text = getenv(name);
    return text != nullptr && text[0] != '\0' ? strtoll(text, nullptr, 10) : otherwise;
}

// Drops steps while the walk still breaks the same promise, for at most budgetMs: the shortest road
// to the fault. Runs of steps go first, halves down to single steps, from the end; a drop that breaks
// another promise is not taken (it would slip to another fault).
std::vector<WalkStep> Shortened(Walker &walker, std::vector<WalkStep> steps, std::string &failure, DWORD budgetMs)
{
    const DWORD start = GetTickCount();
    const std::string promise = failure.substr(0, failure.find(':'));
    size_t chunk = steps.size() / 2 > 0 ? steps.size() / 2 : 1;
    while (GetTickCount() - start < budgetMs) {
        bool droppedAny = false;
        size_t end = steps.size();
        while (end >= chunk && end > 0 && GetTickCount() - start < budgetMs) {
            std::vector<WalkStep> fewer = steps;
            fewer.erase(fewer.begin() + static_cast<long>(end - chunk), fewer.begin() + static_cast<long>(end));
            std::string why;
            size_t at = 0;
            if (!fewer.empty() && !walker.Run(fewer, why, at) && why.compare(0, promise.size(), promise) == 0) {
                fewer.resize(at + 1);
                steps = fewer;
                failure = why;
                droppedAny = true;
                end = end - chunk < steps.size() ? end - chunk : steps.size();
            } else {
                end -= chunk;
            }
        }
        if (chunk == 1 && !droppedAny)
            break;
        if (chunk > 1)
            chunk = chunk / 2 < steps.size() / 2 ? chunk / 2 : steps.size() / 2;
        if (chunk == 0)
            chunk = 1;
    }
    return steps;
}

// Walks from a seed; on a failure, reports that seed, the walk and its shortest failing form.
::testing::AssertionResult WalkKeepsEveryPromise(uint32_t seed, size_t length, bool shorten)
{
    const std::string replay =
        "TETHER_WALK_SEED=" + std::to_string(seed) + " TETHER_WALK_STEPS=" + std::to_string(length);
    AnswerWatchScope watch(60000, "the walk of seed " + std::to_string(seed) + " (replay: " + replay + ")");
    Walker walker;
    const std::vector<WalkStep> steps = MakeWalk(seed, length);
    std::string failure;
    size_t at = 0;
    if (walker.Run(steps, failure, at))
        return ::testing::AssertionSuccess();
    std::string report = "seed " + std::to_string(seed) + " (replay: " + replay + ") broke at step " +
        std::to_string(at + 1) + ":\n  " + failure + "\nthe walk:\n" + WalkText(steps, at);
    if (shorten) {
        std::vector<WalkStep> failing(steps.begin(), steps.begin() + static_cast<long>(at + 1));
        std::string shortFailure = failure;
        failing = Shortened(walker, failing, shortFailure, 120000);
        report += "shortest failing walk found (" + std::to_string(failing.size()) + " steps):\n  " + shortFailure +
            "\n" + WalkText(failing, failing.size());
    }
    return ::testing::AssertionFailure() << report;
}

using RandomWalk = ProgramTest;

// The suite runs the walk in Berlin's zone (tests/CMakeLists.txt): its summer time begins on the
// last Sunday of March at 01:00 UTC, three weeks after the walk's first day; without the zone the
// summer-time steps go nowhere.
TEST_F(RandomWalk, TheWalksZoneHasSummerTime)
{
    constexpr int64_t kSummerTime2031Ms = 1932598800000LL;  // 2031-03-30 01:00:00 UTC
    EXPECT_EQ(NextOffsetChangeMs(kWalkStartMs), kSummerTime2031Ms) << "TZ=Europe/Berlin did not reach Wine";
    EXPECT_EQ(LocalOffsetMs(kSummerTime2031Ms - 1000), 3600 * 1000LL);
    EXPECT_EQ(LocalOffsetMs(kSummerTime2031Ms), 2 * 3600 * 1000LL);
}

// Seeds that once found a fault stay here, with the walk's length then.
TEST_F(RandomWalk, TheKeptSeedsKeepEveryPromise)
{
    struct Kept {
        uint32_t seed;
        size_t steps;
    } const kept[] = {
        // Found an open history window missing rows across a clock set back, record lines run
        // together, rows of one millisecond in another order reopened.
        {1, 60},
        {2, 60},
        {3, 60},
        {20270103, 80},
        // Found two Go rows of one millisecond taken for one by the open window.
        {891265035, 60},
        // Between them they reach every feature the tally counts.
        {2, 100},
        {4, 100},
        {7, 100},
        {10, 100},
    };
    const long long only = EnvironmentNumber("TETHER_WALK_SEED", -1);
    Tally = Reached{};
    if (only >= 0) {
        EXPECT_TRUE(WalkKeepsEveryPromise(static_cast<uint32_t>(only),
                                          static_cast<size_t>(EnvironmentNumber("TETHER_WALK_STEPS", 60)), true));
        printf("random walk: reached %s\n", TallyText().c_str());
        return;
    }
    for (const Kept &walk : kept)
        EXPECT_TRUE(WalkKeepsEveryPromise(walk.seed, walk.steps, true));
    printf("random walk: the kept seeds reached %s\n", TallyText().c_str());
    // The kept walks reach every feature whose promises they check.
    for (int reached : {Tally.failureStops, Tally.warnings, Tally.restarts, Tally.launches, Tally.linkDown,
                        Tally.linkBack, Tally.wakes, Tally.clockSetByTime, Tally.historyCompared, Tally.optionsOk,
                        Tally.optionsCancelled, Tally.trayMenus, Tally.hidingsTold, Tally.summerTimeChanges})
        EXPECT_GT(reached, 0) << TallyText();
    EXPECT_GT(Tally.dayFiles, 1) << "local midnight crossed: " << TallyText();
    if (FakeNameServerPresent()) {
        EXPECT_GT(Tally.namedProbes, 0) << TallyText();
    }
}

// New seeds for a bounded time (TETHER_WALK_SECONDS, 40 by default): each run walks roads no run
// walked before. A failure prints its seed, to be kept above once mended.
TEST_F(RandomWalk, NewSeedsForABoundedTimeKeepEveryPromise)
{
    if (EnvironmentNumber("TETHER_WALK_SEED", -1) >= 0)
        GTEST_SKIP() << "replaying one seed";
    const DWORD budget = static_cast<DWORD>(EnvironmentNumber("TETHER_WALK_SECONDS", 40)) * 1000;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    uint32_t seed = now.dwLowDateTime ^ GetCurrentProcessId();
    const DWORD start = GetTickCount();
    int walks = 0;
    Tally = Reached{};
    while (GetTickCount() - start < budget) {
        ASSERT_TRUE(WalkKeepsEveryPromise(seed, 60, true));
        ++walks;
        seed = seed * 1664525u + 1013904223u;
    }
    RecordProperty("walks", walks);
    printf("random walk: %d walks of 60 steps, every promise kept; reached %s\n", walks, TallyText().c_str());
}

}  // namespace
