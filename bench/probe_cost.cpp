// What one probe costs through the real engine on loopback, from its due tick to its closed socket,
// against its floor: the work a probe is defined to do (its connection, the results text and the
// IP file at each of its reports, the title, the counters, the probe log's row) done by plain calls
// on the same window and server. The real main window runs here, shown, with the program's own
// scheduler, engine and reports; the clock seam makes each probe due at once.
//   probe_cost [PROBES]
// Prints rows "figure<TAB>engine<TAB>floor<TAB>ratio". The settings file is the bench's, as a first
// Go leaves it (every probe comes after a Go, which writes the file), and is only read: the Go
// its AutoStart posts is dropped.
#include "bench/bench_clock.h"
#include <winsock.h>
#include <windows.h>
#include "bench/bench_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/main_dialog.h"
#include "app/startup.h"
#include "common/file_time.h"
#include "common/program_identity.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "controls/bwcc.h"
#include "probe/probe_state.h"
#include "probe/probe_core.h"
#include "probe/window_title.h"
#include "report/status_formats.h"
#include "settings/settings_file.h"
#include "resources/resource.h"

namespace {

constexpr int kRounds = 5;
constexpr int kWarmUp = 20;

// The record of the main window the bench opens, as the program's start keeps one.
MainWindowState App;

DWORD FakeNow = 1000000;
DWORD WINAPI FakeTick() { return FakeNow; }

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME &time) { return static_cast<double>(FileTimeTicks(time)) / 1e4; };
    return ms(kernel) + ms(user);
}

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

// Accepts and closes every connection until the listener is closed.
struct AcceptingServer {
    SOCKET listener = INVALID_SOCKET;
    std::thread thread;

    bool Start(uint16_t port)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local = Loopback(port);
        if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            listen(listener, 64) != 0) {
            fprintf(stderr, "probe_cost: port %u on 127.0.0.1 cannot be bound (Winsock error %d)\n", port,
                    WSAGetLastError());
            return false;
        }
        SOCKET accepting = listener;
        thread = std::thread([accepting] {
            for (;;) {
                SOCKET connection = accept(accepting, nullptr, nullptr);
                if (connection == INVALID_SOCKET)
                    return;
                closesocket(connection);
            }
        });
        return true;
    }
    ~AcceptingServer()
    {
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        if (thread.joinable())
            thread.join();
    }
};

bool AnyActive()
{
    for (bool flag : App.core.state.active)
        if (flag)
            return true;
    return false;
}

void Drain()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool PumpUntilClosed()
{
    DWORD start = GetTickCount();
    for (;;) {
        Drain();
        if (!AnyActive())
            return true;
        if (GetTickCount() - start > 5000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

struct Totals {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    int count = 0;  // probes made
    int ticks = 0;  // due ticks given
};

// The clock moved to the next due time, as if the one-second timer had ticked until a second
// before it. Straight from one due time to the next, the two gaps of 33 and 35 s in the jitter's
// 22 (the interval of 20 s plus 13 and plus 15) would each be more than 30 s without a tick: the
// tick after such a gap is defined to be the end of an unannounced sleep, probes nothing and moves
// the probe 10 s on (one tick in twelve, 935 probes for 1,020 ticks).
void ToNextDueTime()
{
    FakeNow = App.core.schedule.NextProbeTick;
    App.core.schedule.LastTickReading = FakeNow - 1000;
}

// Probes made as the timer makes them: the tick at the due time, then the window's messages until
// the socket is closed. What is left queued (painting, the last texts) runs after the timing, but
// its CPU time is counted. Counted by the probes sent, not the ticks.
bool EngineProbes(int probes, Totals &totals)
{
    double cpuStart = ThreadCpuMs();
    const int32_t sentBefore = App.core.counters.SentCount;
    for (int i = 0; i < probes; ++i) {
        ToNextDueTime();
        double start = NowMs();
        App.core.Tick();
        if (!PumpUntilClosed())
            return false;
        totals.wallMs += NowMs() - start;
        Drain();
    }
    totals.cpuMs += ThreadCpuMs() - cpuStart;
    totals.count += App.core.counters.SentCount - sentBefore;
    totals.ticks += probes;
    return true;
}

// The main window as the program opens it, but modeless, so that this program drives its messages.
HWND OpenMainWindow()
{
    HWND window = CreateDialogParamA(App.instance, "TETHER", nullptr, MainDialogProc, reinterpret_cast<LPARAM>(&App));
    if (window == nullptr)
        return nullptr;
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_COMMAND && LOWORD(message.wParam) == IDC_TETHER_GO)
            continue;  // AutoStart's Go would write the settings file
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Always the same probe: Knock (every fifth a WWW one) at 127.0.0.1, no host rotation.
    App.settings.RotateHosts = 0;
    App.settings.GoMin = 9999;
    App.settings.Alarm = 0;
    App.settings.StopValue = 0;
    App.settings.StopErrorCount = 1000000;
    SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
    CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, IDC_TETHER_KNOCK);
    return window;
}

// What one piece of a probe costs the window's thread, alone and repeated as probes repeat it:
// wall and CPU milliseconds per call.
template <typename Step> void PieceRow(const char *label, int calls, Step step)
{
    Drain();
    double cpuStart = ThreadCpuMs();
    double start = NowMs();
    for (int i = 0; i < calls; ++i) {
        step(i);
        Drain();  // the painting and notices the step caused
    }
    double wall = (NowMs() - start) / calls;
    double cpu = (ThreadCpuMs() - cpuStart) / calls;
    printf("6\t%s\t%.3f\t%.3f\t-\n", label, wall, cpu);
}

// Each piece of a Knock probe as the window meets it: three status reports (the three messages in
// turn, the online time and the address as they stand), the counters, the clock.
void ProbePieces(HWND window, int calls)
{
    static const char *const kMessages[] = {"Resolving host address..", "Connecting Socket..", "Socket Connected.."};
    ProbeFrontEnd &side = App.side;
    const char *address = App.core.texts.LocalAddress;
    const char *online = App.core.texts.OnlineTime;
    PieceRow("a status report, whole (as the program makes it)", calls,
             [&](int i) { App.core.ReportStatus(kMessages[i % 3], false); });
    PieceRow("  its results text (set each time)", calls, [&](int i) {
        char results[500];
        FormatResultsText(results, sizeof results, kMessages[i % 3]);
        SetDlgItemTextA(window, IDC_TETHER_RESULTS, results);
    });
    PieceRow("  its title (set each time, the same)", calls, [&](int) {
        char title[500];
        FormatWindowTitle(title, sizeof title, kProgramTitle, online, address);
        SetWindowTextA(window, title);
    });
    PieceRow("  its IP file (as the program writes it)", calls, [&](int) {
        char refusal[500];
        App.records.RewriteIpFile(address, refusal, sizeof refusal);
    });
    ProbeLogRow row;
    CopyField(row.record.host, "127.0.0.1");
    row.record.outcome = ProbeOutcome::Connected;
    row.record.roundTrip = 3;
    PieceRow("a probe's row appended to the probe log (its day's file)", calls, [&](int) {
        row.record.when = FileTimeTicksNow();
        char refusal[500];
        App.records.AppendProbeLog(row, refusal, sizeof refusal);
    });
    int32_t count = App.core.counters.SentCount;
    PieceRow("the sent and received counters (as shown)", calls, [&](int) {
        ++count;
        side.ShowSentCount(count);
        side.ShowReceivedCount(count);
    });
    PieceRow("the online time (as shown, the same)", calls, [&](int) { side.ShowOnlineTime(online); });
}

// ---- where the time of one probe goes

// Wall milliseconds and calls of one step, summed over the probes of the breakdown.
struct Meter {
    double wallMs = 0.0;
    long calls = 0;
};

// A step made of several calls counts one call, at its first part.
struct Timed {
    Meter &meter;
    bool counted;
    double start = NowMs();
    explicit Timed(Meter &m, bool counts = true) : meter(m), counted(counts) {}
    ~Timed()
    {
        meter.wallMs += NowMs() - start;
        if (counted)
            ++meter.calls;
    }
};

enum Step {
    kTick,           // the due tick, whole
    kResolved,       // WM_PROBE_RESOLVED, whole
    kConnected,      // WM_PROBE_SOCKET, whole
    kPaint,          // WM_PAINT and what it draws
    kOtherMessages,  // any other message dispatched
    kPeek,           // PeekMessage, finding and not
    kWait,           // MsgWaitForMultipleObjects: the window's thread idle
    kReport,         // ReportStatus
    kCounters,       // ShowSentCount and ShowReceivedCount
    kClock,          // ShowOnlineTime and ShowCharge
    kAolWindows,     // AnswerAmericaOnline
    kListedButtons,  // PressDueButtons
    kFields,         // ReadHost and ServiceSelected
    kTray,           // RefreshTray
    kNextHost,       // NextHost
    kSocket,         // socket()
    kSelect,         // WSAAsyncSelect
    kLocalName,      // getsockname
    kProbeLog,       // the probe log's row appended (and its days looked at)
    kSteps
};
Meter Meters[kSteps];

// The main window's side, each call timed.
class TimingSide final : public ProbeFrontEnd {
  public:
    explicit TimingSide(ProbeFrontEnd &real) : real_(real) {}
    HWND EventWindow() override { return real_.EventWindow(); }
    const ProbeSettings &Settings() override { return real_.Settings(); }
    void ReadHost(char *out, size_t size) override
    {
        Timed t(Meters[kFields]);
        real_.ReadHost(out, size);
    }
    bool ServiceSelected(Service service) override
    {
        Timed t(Meters[kFields]);
        return real_.ServiceSelected(service);
    }
    void ReadUser(char *out, size_t size) override { real_.ReadUser(out, size); }
    void ReadTimeZone(char *out, size_t size) override { real_.ReadTimeZone(out, size); }
    void ShowSentCount(int32_t count) override
    {
        Timed t(Meters[kCounters]);
        real_.ShowSentCount(count);
    }
    void ShowReceivedCount(int32_t count) override
    {
        Timed t(Meters[kCounters]);
        real_.ShowReceivedCount(count);
    }
    void ShowOnlineTime(const char *time) override
    {
        Timed t(Meters[kClock]);
        real_.ShowOnlineTime(time);
    }
    void ShowCharge(const char *charge) override
    {
        Timed t(Meters[kClock]);
        real_.ShowCharge(charge);
    }
    // A report is its text shown, its records kept (TimingFiles) and its title shown.
    void ShowStatus(const char *message) override
    {
        Timed t(Meters[kReport]);
        real_.ShowStatus(message);
    }
    void ShowTitle(const char *title) override
    {
        Timed t(Meters[kReport], false);
        real_.ShowTitle(title);
    }
    void ShowResults(const char *text) override { real_.ShowResults(text); }
    void NextHost() override
    {
        Timed t(Meters[kNextHost]);
        real_.NextHost();
    }
    void RefreshTray() override
    {
        Timed t(Meters[kTray]);
        real_.RefreshTray();
    }
    void HideIntoTray() override { real_.HideIntoTray(); }
    void ShowWithBeep() override { real_.ShowWithBeep(); }
    void RequestStop() override { real_.RequestStop(); }
    void ShowErrorBox(const char *text, const char *caption) override { real_.ShowErrorBox(text, caption); }
    bool WarnOfRestart(const char *why) override { return real_.WarnOfRestart(why); }
    void WithdrawRestartWarning() override { real_.WithdrawRestartWarning(); }
    void ShowLinkDown(const char *notice) override { real_.ShowLinkDown(notice); }
    void ShowLinkBack(const char *notice) override { real_.ShowLinkBack(notice); }
    void ClearLinkDown() override { real_.ClearLinkDown(); }
    void PressDueButtons() override
    {
        Timed t(Meters[kListedButtons]);
        real_.PressDueButtons();
    }
    void AnswerAmericaOnline() override
    {
        Timed t(Meters[kAolWindows]);
        real_.AnswerAmericaOnline();
    }

  private:
    ProbeFrontEnd &real_;
};

// The status line's files, each call timed as a part of its report.
class TimingFiles final : public ProbeRecords {
  public:
    explicit TimingFiles(ProbeRecords &real) : real_(real) {}
    RecordWrite AppendLogRecord(const char *title, const char *message, const char *localAddress, char *refusal,
                                size_t refusalSize) override
    {
        Timed t(Meters[kReport], false);
        return real_.AppendLogRecord(title, message, localAddress, refusal, refusalSize);
    }
    RecordWrite RewriteIpFile(const char *localAddress, char *refusal, size_t refusalSize) override
    {
        Timed t(Meters[kReport], false);
        return real_.RewriteIpFile(localAddress, refusal, refusalSize);
    }
    void ClearLog() override { real_.ClearLog(); }
    RecordWrite AppendProbeLog(const ProbeLogRow &row, char *refusal, size_t refusalSize) override
    {
        Timed t(Meters[kProbeLog]);
        return real_.AppendProbeLog(row, refusal, refusalSize);
    }
    void DeleteOldProbeLogs(int32_t daysKept) override
    {
        Timed t(Meters[kProbeLog], false);
        real_.DeleteOldProbeLogs(daysKept);
    }

  private:
    ProbeRecords &real_;
};

PlatformSeams RealSeams;
SOCKET PASCAL TimedSocket(int family, int type, int protocol)
{
    Timed t(Meters[kSocket]);
    return RealSeams.socket(family, type, protocol);
}
int PASCAL TimedSelect(SOCKET s, HWND window, u_int message, long events)
{
    Timed t(Meters[kSelect]);
    return RealSeams.WSAAsyncSelect(s, window, message, events);
}
int PASCAL TimedLocalName(SOCKET s, sockaddr *name, int *length)
{
    Timed t(Meters[kLocalName]);
    return RealSeams.getsockname(s, name, length);
}

bool TimedPeek(MSG &message)
{
    Timed t(Meters[kPeek]);
    return PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
}

void TimedDrain()
{
    MSG message;
    while (TimedPeek(message)) {
        Step step = message.message == WM_PROBE_RESOLVED ? kResolved
            : message.message == WM_PROBE_SOCKET         ? kConnected
            : message.message == WM_PAINT                ? kPaint
                                                         : kOtherMessages;
        Timed t(Meters[step]);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Probes as EngineProbes makes them, with each step timed: the due tick, each message the window
// meets until the socket is closed and after (its painting), the waits between.
bool TimedProbes(int ticks, double &wallMs, int &probes)
{
    TimingSide side(App.side);
    TimingFiles files(App.records);
    ProbeCore timed(side, files);
    timed.schedule = App.core.schedule;
    timed.counters = App.core.counters;
    CopyField(timed.texts.LocalAddress, App.core.texts.LocalAddress);
    CopyField(timed.texts.OnlineTime, App.core.texts.OnlineTime);
    App.core = static_cast<ProbeCore &&>(timed);
    RealSeams = Platform;
    Platform.socket = TimedSocket;
    Platform.WSAAsyncSelect = TimedSelect;
    Platform.getsockname = TimedLocalName;

    bool ok = true;
    const int32_t sentBefore = App.core.counters.SentCount;
    double start = NowMs();
    for (int i = 0; ok && i < ticks; ++i) {
        ToNextDueTime();
        {
            Timed t(Meters[kTick]);
            App.core.Tick();
        }
        DWORD began = GetTickCount();
        for (;;) {
            TimedDrain();
            if (!AnyActive())
                break;
            if (GetTickCount() - began > 5000) {
                ok = false;
                break;
            }
            Timed t(Meters[kWait]);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
        TimedDrain();
    }
    wallMs = NowMs() - start;
    probes = App.core.counters.SentCount - sentBefore;
    Platform = RealSeams;
    ProbeCore plain(App.side, App.records);
    plain.schedule = App.core.schedule;
    plain.counters = App.core.counters;
    App.core = static_cast<ProbeCore &&>(plain);
    return ok;
}

void StepRow(const char *label, double wallMs, int probes, long calls)
{
    printf("7\t%s\t%.3f\t%.2f\n", label, wallMs / probes, static_cast<double>(calls) / probes);
}

// One probe taken apart: each step's wall milliseconds per probe and its calls per probe, and under
// each message what its parts took (the rest is the engine's own Winsock calls and the system's).
// The status reports the probes made, per probe (0 when they did not end).
double ProbeBreakdown(int ticks)
{
    double wallMs = 0.0;
    int probes = 0;
    if (!TimedProbes(ticks, wallMs, probes) || probes == 0) {
        fprintf(stderr, "probe_cost: a timed probe did not end\n");
        return 0.0;
    }
    const Meter *m = Meters;
    StepRow("one probe, whole (from its tick to its painting done)", wallMs, probes, probes);
    StepRow("the due tick", m[kTick].wallMs, probes, m[kTick].calls);
    StepRow("  the online clock and charge", m[kClock].wallMs, probes, m[kClock].calls);
    StepRow("  the America Online windows looked for", m[kAolWindows].wallMs, probes, m[kAolWindows].calls);
    StepRow("  the listed buttons, when due", m[kListedButtons].wallMs, probes, m[kListedButtons].calls);
    StepRow("  the host and the service read", m[kFields].wallMs, probes, m[kFields].calls);
    StepRow("  the sent and received counters", m[kCounters].wallMs, probes, m[kCounters].calls);
    StepRow("the lookup's completion (WM_PROBE_RESOLVED)", m[kResolved].wallMs, probes, m[kResolved].calls);
    StepRow("the connect's end (WM_PROBE_SOCKET) and the close", m[kConnected].wallMs, probes, m[kConnected].calls);
    StepRow("  socket()", m[kSocket].wallMs, probes, m[kSocket].calls);
    StepRow("  WSAAsyncSelect", m[kSelect].wallMs, probes, m[kSelect].calls);
    StepRow("  getsockname", m[kLocalName].wallMs, probes, m[kLocalName].calls);
    StepRow("  the tray icon refreshed", m[kTray].wallMs, probes, m[kTray].calls);
    StepRow("  the next host", m[kNextHost].wallMs, probes, m[kNextHost].calls);
    StepRow("  the probe log's row appended", m[kProbeLog].wallMs, probes, m[kProbeLog].calls);
    StepRow("status reports (in the tick and the two messages)", m[kReport].wallMs, probes, m[kReport].calls);
    StepRow("painting (WM_PAINT)", m[kPaint].wallMs, probes, m[kPaint].calls);
    StepRow("other messages", m[kOtherMessages].wallMs, probes, m[kOtherMessages].calls);
    StepRow("PeekMessage", m[kPeek].wallMs, probes, m[kPeek].calls);
    StepRow("waiting for the connect's end (idle)", m[kWait].wallMs, probes, m[kWait].calls);
    return static_cast<double>(m[kReport].calls) / probes;
}

BOOL CALLBACK EveryWindow(HWND, LPARAM) { return TRUE; }
BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int *>(count);
    return TRUE;
}
INT_PTR CALLBACK NothingDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// ---- the main window's making, piece by piece

// Each step of making and showing the main window as its start-up makes it, in milliseconds, in a
// process whose first window this is (the classes registered): the dialog from its template with a
// procedure that does nothing, then the initialisation's pieces on it one by one.
void WindowMakingPieces()
{
    auto row = [](const char *label, double ms) { printf("10\t%s\t%.2f\n", label, ms); };
    double t = NowMs();
    auto lap = [&t]() {
        double now = NowMs();
        double ms = now - t;
        t = now;
        return ms;
    };
    SettingsFilePath();
    row("the settings file located (the first use)", lap());
    char value[600];
    for (int i = 0; i < 20; ++i)
        ReadSettingText(Keys::HostList, value, sizeof value);
    row("twenty settings read", lap());
    HWND dialog = CreateDialogParamA(App.instance, "TETHER", nullptr, NothingDialog, 0);
    row("the dialog and its 45 controls from the template", lap());
    HMENU menu = GetSystemMenu(dialog, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_SPECIAL, "Tether Pro Options");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_BUTTONS, "Program Buttons to Press");
    row("the system menu's entries", lap());
    SetWindowPos(dialog, nullptr, 16, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    row("centred (SetWindowPos of the hidden window)", lap());
    SetWindowPos(dialog, nullptr, 24, 24, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    row("  moved again (the first move's cost is Wine's once-only work)", lap());
    for (int i = 0; i < 3; ++i)
        SendDlgItemMessageA(dialog, IDC_TETHER_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("example.com"));
    SetDlgItemTextA(dialog, IDC_TETHER_HOST, "example.com");
    for (int id : {IDC_TETHER_INTERVAL, IDC_TETHER_USER, IDC_TETHER_TIMEZONE, IDC_TETHER_ALARM, IDC_TETHER_GOMIN,
                   IDC_TETHER_RATE, IDC_TETHER_CHARGE, IDC_TETHER_STOPVALUE, IDC_TETHER_WINSOCK})
        SetDlgItemTextA(dialog, id, "20");
    row("the host list and the fields' texts", lap());
    CheckDlgButton(dialog, IDC_TETHER_AUTOSTART, BST_CHECKED);
    CheckRadioButton(dialog, IDC_TETHER_KNOCK, IDC_TETHER_WWW, IDC_TETHER_KNOCK);
    SendDlgItemMessageA(dialog, IDC_TETHER_KNOCK, BM_CLICK, 0, 0);
    row("the check boxes and the service radio clicked", lap());
    ShowWindow(dialog, SW_SHOWNORMAL);
    row("shown", lap());
    UpdateWindow(dialog);
    row("its first painting", lap());
    // One more of each kind, none the first of its kind in the process.
    for (const char *kind : {"Static", "Edit", "ComboBox", "Button", "BorShade", "BorBtn", "BorRadio"}) {
        lap();
        HWND made = CreateWindowA(kind, "Text", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 20, dialog,
                                  reinterpret_cast<HMENU>(999), App.instance, nullptr);
        SendMessageA(made, WM_SETFONT, static_cast<WPARAM>(SendMessageA(dialog, WM_GETFONT, 0, 0)), 0);
        DestroyWindow(made);
        printf("10\t  one control more: %s\t%.2f\n", kind, lap());
    }
    DestroyWindow(dialog);
    Drain();
}

// ---- what Wine's own calls cost, one at a time

constexpr UINT kBenchSocketMessage = WM_USER + 77;

// Wall milliseconds per call of step, over calls calls.
template <typename Step> void CallRow(const char *label, int calls, Step step)
{
    double start = NowMs();
    for (int i = 0; i < calls; ++i)
        step(i);
    printf("8\t%s\t%.3f\n", label, (NowMs() - start) / calls);
}

// A probe's connection made as the engine makes it, but with nothing else: a non-blocking socket
// whose connect's end arrives as a message, then selected for reads and writes. The times of each
// step are added to the meters given.
struct AsyncSteps {
    double make = 0.0, select = 0.0, connect = 0.0, waitEnd = 0.0, reselect = 0.0, localName = 0.0;
};

SOCKET AsyncConnect(HWND events, uint16_t port, AsyncSteps &steps)
{
    sockaddr_in to = Loopback(port);
    double t0 = NowMs();
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    double t1 = NowMs();
    WSAAsyncSelect(client, events, kBenchSocketMessage, FD_CONNECT);
    double t2 = NowMs();
    connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to);
    double t3 = NowMs();
    MSG message;
    DWORD began = GetTickCount();
    for (;;) {
        if (PeekMessageA(&message, events, kBenchSocketMessage, kBenchSocketMessage, PM_REMOVE)) {
            if (message.wParam == client && WSAGETSELECTEVENT(message.lParam) == FD_CONNECT)
                break;
            continue;
        }
        if (GetTickCount() - began > 5000)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    double t4 = NowMs();
    WSAAsyncSelect(client, events, kBenchSocketMessage, FD_READ | FD_WRITE);
    double t5 = NowMs();
    sockaddr_in local = {};
    int length = sizeof local;
    getsockname(client, reinterpret_cast<sockaddr *>(&local), &length);
    double t6 = NowMs();
    steps.make += t1 - t0;
    steps.select += t2 - t1;
    steps.connect += t3 - t2;
    steps.waitEnd += t4 - t3;
    steps.reselect += t5 - t4;
    steps.localName += t6 - t5;
    return client;
}

// Drops the events that the sockets left for the bench's window.
void DropSocketEvents(HWND events)
{
    MSG message;
    while (PeekMessageA(&message, events, kBenchSocketMessage, kBenchSocketMessage, PM_REMOVE)) {}
}

void WineCosts(HWND window, int calls)
{
    HWND events = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    MSG message;
    CallRow("PeekMessage, nothing queued", calls, [&](int) { PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); });
    CallRow("PostMessage and its PeekMessage", calls, [&](int) {
        PostMessageA(events, WM_NULL, 0, 0);
        PeekMessageA(&message, events, 0, 0, PM_REMOVE);
    });
    CallRow("FindWindowA of a title no window has", calls, [&](int) { FindWindowA(nullptr, "America Online Timer"); });
    CallRow("EnumWindows, to the end", calls, [&](int) { EnumWindows(EveryWindow, 0); });
    CallRow("EnumDesktopWindows, to the end", calls, [&](int) { EnumDesktopWindows(nullptr, EveryWindow, 0); });
    CallRow("the America Online windows looked for (both)", calls, [&](int) { App.side.AnswerAmericaOnline(); });
    int windows = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&windows));
    printf("8\t  (top-level windows on the desktop: %d)\t-\n", windows);
    char value[256];
    CallRow("GetPrivateProfileStringA of MyIpPath", calls, [&](int) {
        GetPrivateProfileStringA("Special", "MyIpPath", "MYIP.TXT", value, sizeof value, "TETHER.INI");
    });
    CallRow("GetFileAttributesA of the IP file", calls, [&](int) { GetFileAttributesA("MYIP.TXT"); });
    CallRow("the IP file opened, read and closed", calls, [&](int) {
        HANDLE file = CreateFileA("MYIP.TXT", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD read = 0;
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, value, 64, &read, nullptr);
            CloseHandle(file);
        }
    });
    char title[100];
    CallRow("SetWindowTextA of the title, changed", calls, [&](int i) {
        FormatText(title, sizeof title, "TetherPro32 online for 00:00:%02d; @IP 127.0.0.1", i % 60);
        SetWindowTextA(window, title);
    });
    {
        // Without a caption the title is set and nothing is drawn: the rest is the caption's repaint.
        LONG style = GetWindowLongA(window, GWL_STYLE);
        SetWindowLongA(window, GWL_STYLE, style & ~WS_CAPTION);
        CallRow("SetWindowTextA of the title, the window without caption", calls, [&](int i) {
            FormatText(title, sizeof title, "TetherPro32 online for 00:00:%02d; @IP 127.0.0.1", i % 60);
            SetWindowTextA(window, title);
        });
        SetWindowLongA(window, GWL_STYLE, style);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    CallRow("SetWindowTextA of the results text, changed", calls, [&](int i) {
        SetDlgItemTextA(window, IDC_TETHER_RESULTS, i % 2 ? "Connecting Socket.." : "Socket Connected..");
    });
    CallRow("GetWindowTextA of the title", calls, [&](int) { GetWindowTextA(window, title, sizeof title); });
    Drain();

    // The connection, step by step, and its close in its parts.
    AsyncSteps steps;
    double shutdownMs = 0.0, recvMs = 0.0, shutdownBothMs = 0.0, lingerMs = 0.0, closeMs = 0.0;
    for (int i = 0; i < calls; ++i) {
        SOCKET client = AsyncConnect(events, 23, steps);
        double t0 = NowMs();
        shutdown(client, 1);
        double t1 = NowMs();
        char drain[255];
        recv(client, drain, sizeof drain, 0);
        double t2 = NowMs();
        shutdown(client, 2);
        double t3 = NowMs();
        linger reset = {1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof reset);
        double t4 = NowMs();
        closesocket(client);
        double t5 = NowMs();
        shutdownMs += t1 - t0;
        recvMs += t2 - t1;
        shutdownBothMs += t3 - t2;
        lingerMs += t4 - t3;
        closeMs += t5 - t4;
        DropSocketEvents(events);
    }
    auto each = [calls](double total) { return total / calls; };
    printf("8\tsocket()\t%.3f\n", each(steps.make));
    printf("8\tWSAAsyncSelect for FD_CONNECT\t%.3f\n", each(steps.select));
    printf("8\tconnect(), non-blocking\t%.3f\n", each(steps.connect));
    printf("8\tuntil FD_CONNECT is here (PeekMessage, waits)\t%.3f\n", each(steps.waitEnd));
    printf("8\tWSAAsyncSelect for FD_READ and FD_WRITE\t%.3f\n", each(steps.reselect));
    printf("8\tgetsockname\t%.3f\n", each(steps.localName));
    printf("8\tshutdown, sending side\t%.3f\n", each(shutdownMs));
    printf("8\trecv of what has arrived\t%.3f\n", each(recvMs));
    printf("8\tshutdown, both sides\t%.3f\n", each(shutdownBothMs));
    printf("8\tsetsockopt SO_LINGER\t%.3f\n", each(lingerMs));
    printf("8\tclosesocket, after those\t%.3f\n", each(closeMs));

    AsyncSteps unused;
    double abortive = 0.0, plainClose = 0.0;
    for (int i = 0; i < calls; ++i) {
        SOCKET client = AsyncConnect(events, 23, unused);
        double t0 = NowMs();
        AbortiveSocketTraits::Close(client);
        abortive += NowMs() - t0;
        DropSocketEvents(events);
        client = AsyncConnect(events, 23, unused);
        t0 = NowMs();
        closesocket(client);
        plainClose += NowMs() - t0;
        DropSocketEvents(events);
    }
    printf("8\tthe probe's close, whole\t%.3f\n", each(abortive));
    printf("8\ta closesocket alone\t%.3f\n", each(plainClose));
    // The floors of one probe under Wine, wall and CPU milliseconds: the asynchronous connection
    // alone, as the engine makes it with its close, and the texts a probe changes, each set once.
    double cpuStart = ThreadCpuMs();
    double start = NowMs();
    for (int i = 0; i < calls; ++i) {
        SOCKET client = AsyncConnect(events, 23, unused);
        AbortiveSocketTraits::Close(client);
        DropSocketEvents(events);
    }
    printf("8\tfloor: the connection alone (socket to close), CPU %.3f\t%.3f\n", (ThreadCpuMs() - cpuStart) / calls,
           (NowMs() - start) / calls);
    cpuStart = ThreadCpuMs();
    start = NowMs();
    for (int i = 0; i < calls; ++i) {
        FormatText(title, sizeof title, "TetherPro32 v3.1 online for 00:%02d:%02d; @IP 127.0.0.1", i / 60 % 60, i % 60);
        SetWindowTextA(window, title);
        SetDlgItemTextA(window, IDC_TETHER_RESULTS, i % 2 ? "Connecting Socket.." : "Socket Connected..");
        SetDlgItemInt(window, IDC_TETHER_SENT, static_cast<UINT>(i), FALSE);
        SetDlgItemInt(window, IDC_TETHER_RECEIVED, static_cast<UINT>(i), FALSE);
        SetDlgItemInt(window, IDC_TETHER_ONLINETIME, static_cast<UINT>(i), FALSE);
        Drain();
    }
    printf("8\tfloor: the texts a probe changes, once each, CPU %.3f\t%.3f\n", (ThreadCpuMs() - cpuStart) / calls,
           (NowMs() - start) / calls);
    DestroyWindow(events);
}

// ---- one probe's floor: the work a probe is defined to do, done by plain calls

// A whole file written with one call, as the IP file is rewritten at each report.
void RewriteWhole(const char *path, const char *text)
{
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

// A line added at the end of a file, opened and closed for it, as the probe log keeps a row.
void AppendLine(const char *path, const char *line)
{
    HANDLE file =
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    CloseHandle(file);
}

// Probes with nothing but their defined work, on the main window the engine's probes use: the
// connection as the engine makes it (socket, its selections, the connect and its end, the local
// address, the close), the online time shown, the two counters, and at each of its status reports
// (reportsPerProbe: as many as the engine's probes made, spread evenly) the results text and the IP
// file rewritten; the title, changed; the probe log's row appended; then the painting they cause.
bool DefinedWorkProbes(HWND window, HWND events, int probes, double reportsPerProbe, Totals &totals)
{
    static const char *const kMessages[] = {"Resolving host address..", "Connecting Socket..", "Socket Connected.."};
    const char *const ipFile = "floor-ip.txt";
    const char *const probeLog = "floor-probe-log.csv";
    DeleteFileA(probeLog);
    AsyncSteps unused;
    char text[200];
    double reportsDue = 0.0;
    int reports = 0;
    double cpuStart = ThreadCpuMs();
    for (int i = 0; i < probes; ++i) {
        double start = NowMs();
        FormatText(text, sizeof text, "00:%02d:%02d", i / 60 % 60, i % 60);
        SetDlgItemTextA(window, IDC_TETHER_ONLINETIME, text);
        SetDlgItemInt(window, IDC_TETHER_SENT, static_cast<UINT>(i), FALSE);
        SetDlgItemInt(window, IDC_TETHER_RECEIVED, static_cast<UINT>(i), FALSE);
        reportsDue += reportsPerProbe;
        for (int report = 0; reports < static_cast<int>(reportsDue + 0.5); ++reports, ++report) {
            SetDlgItemTextA(window, IDC_TETHER_RESULTS, kMessages[report % 3]);
            RewriteWhole(ipFile, "127.0.0.1\r\n");
        }
        FormatText(text, sizeof text, "TetherPro32 v3.1 online for 00:%02d:%02d; @IP 127.0.0.1", i / 60 % 60, i % 60);
        SetWindowTextA(window, text);
        SOCKET client = AsyncConnect(events, 23, unused);
        FormatText(text, sizeof text, "2027-01-03 08:00:%02d,127.0.0.1,Knock,connected,3\r\n", i % 60);
        AppendLine(probeLog, text);
        AbortiveSocketTraits::Close(client);
        DropSocketEvents(events);
        totals.wallMs += NowMs() - start;
        Drain();
    }
    totals.cpuMs += ThreadCpuMs() - cpuStart;
    totals.count += probes;
    totals.ticks += probes;
    return true;
}

void Row(const char *label, double engine, double limit)
{
    printf("3\t%s\t%.3f\t%.3f\t", label, engine, limit);
    if (limit > 0.0)
        printf("x%.2f\n", engine / limit);
    else
        printf("-\n");
}

}  // namespace

int main(int argc, char **argv)
{
    int probes = argc > 1 ? atoi(argv[1]) : 1000;
    if (probes < kRounds)
        probes = kRounds;
    BenchSettingsFile settings;
    if (!settings.Written())
        fprintf(stderr, "probe_cost: cannot write %s\n", settings.Path().c_str());
    App.instance = GetModuleHandleA(nullptr);
    BwccAttach(App.instance);
    App.programIcon = LoadIconA(App.instance, IDI_TETHERPRO);
    RegisterTetherClasses(App.instance, App.programIcon);
    WindowMakingPieces();
    WSAStartup(0x0101, &App.wsaData);
    Platform.GetTickCount = FakeTick;

    // The IP file and the error log land in a folder of the bench's own.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "tether-bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());

    int result = 1;
    {
        AcceptingServer knock;
        AcceptingServer www;
        HWND window = knock.Start(23) && www.Start(80) ? OpenMainWindow() : nullptr;
        if (window != nullptr) {
            App.core.Tick();  // the first tick takes the online base and the first due time
            HWND events = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            Totals engine;
            Totals floor;
            Totals warmUp;
            // The breakdown first: it counts the status reports that the floor's probes then make.
            const double reportsPerProbe = EngineProbes(kWarmUp, warmUp) ? ProbeBreakdown(probes) : 0.0;
            bool ok = reportsPerProbe > 0.0 && DefinedWorkProbes(window, events, kWarmUp, reportsPerProbe, warmUp);
            for (int round = 0; ok && round < kRounds; ++round)
                ok = EngineProbes(probes / kRounds, engine) &&
                    DefinedWorkProbes(window, events, probes / kRounds, reportsPerProbe, floor);
            DestroyWindow(events);
            DeleteFileA("floor-ip.txt");
            DeleteFileA("floor-probe-log.csv");
            if (ok) {
                fprintf(stderr,
                        "probe_cost: %d due ticks through the engine made %d probes (each tick a second after "
                        "the one before it, so none is the end of a sleep), %.2f status reports each; %d probes "
                        "of the floor; sent %d, received %d\n",
                        engine.ticks, engine.count, reportsPerProbe, floor.count, App.core.counters.SentCount,
                        App.core.counters.ReceivedCount);
                Row("one probe, due tick to closed socket (ms)", engine.wallMs / engine.count,
                    floor.wallMs / floor.count);
                Row("one probe, CPU time of the window's thread (ms)", engine.cpuMs / engine.count,
                    floor.cpuMs / floor.count);
                ProbePieces(window, probes);
                WineCosts(window, probes);
                result = 0;
            } else {
                char results[500] = {};
                GetDlgItemTextA(window, IDC_TETHER_RESULTS, results, sizeof results);
                fprintf(stderr, "probe_cost: a probe did not end (sent %d, received %d, results \"%s\")\n",
                        App.core.counters.SentCount, App.core.counters.ReceivedCount, results);
            }
            DestroyWindow(window);
        }
    }
    WSACleanup();
    return result;
}
