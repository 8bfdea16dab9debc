// Thousands of probes through the real scheduler and engine, the hours made by the clock seam,
// against loopback servers that in turn answer, refuse, reset, stay silent, send 64 KiB or NUL bytes
// or close at once, and names that never resolve or are unknown. The test works out on its own
// what each probe must have met; afterwards the counters, the error log and the process's handles,
// GDI and USER objects must be as it says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/service_radios.h"
#include "probe/probe_core.h"
#include "probe/probe_state.h"
#include "probe/route_tracer.h"
#include "resources/resource.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

// What the server on the probed service's port does with the probe's connection.
enum class Peer { Answer, Refuse, Reset, Silent, Bulk, NulBytes, CloseAtOnce };

const std::string kLongName(250, 'n');  // too long to look up: the probe cannot start

struct Row {
    const char *label;
    Service service;
    std::string host;
    Peer peer;
};

const Row kRows[] = {
    {"knock answered", Service::Knock, "127.0.0.1", Peer::Answer},
    {"knock by name", Service::Knock, kKnownName, Peer::Answer},
    {"knock refused", Service::Knock, "127.0.0.1", Peer::Refuse},
    {"knock reset", Service::Knock, "127.0.0.1", Peer::Reset},
    {"knock closes at once", Service::Knock, "127.0.0.1", Peer::CloseAtOnce},
    {"www by name", Service::WWW, kKnownName, Peer::Answer},
    {"www refused", Service::WWW, "127.0.0.1", Peer::Refuse},
    {"www 64 KiB", Service::WWW, "127.0.0.1", Peer::Bulk},
    {"daytime answered", Service::DayTime, kKnownName, Peer::Answer},
    {"daytime refused", Service::DayTime, "127.0.0.1", Peer::Refuse},
    {"daytime reset", Service::DayTime, "127.0.0.1", Peer::Reset},
    {"daytime silent", Service::DayTime, "127.0.0.1", Peer::Silent},
    {"daytime 64 KiB", Service::DayTime, "127.0.0.1", Peer::Bulk},
    {"daytime NUL bytes", Service::DayTime, "127.0.0.1", Peer::NulBytes},
    {"daytime closes at once", Service::DayTime, "127.0.0.1", Peer::CloseAtOnce},
    {"time answered", Service::Time, "127.0.0.1", Peer::Answer},
    {"time NUL bytes", Service::Time, "127.0.0.1", Peer::NulBytes},
    {"time closes at once", Service::Time, "127.0.0.1", Peer::CloseAtOnce},
    {"finger answered", Service::Finger, "127.0.0.1", Peer::Answer},
    {"daytime name never resolves", Service::DayTime, kSilentName, Peer::Answer},
    {"knock name never resolves", Service::Knock, kSilentName, Peer::Answer},
    {"knock unknown name", Service::Knock, kUnknownName, Peer::Answer},
    {"daytime unknown name", Service::DayTime, kUnknownName, Peer::Answer},
    {"name too long to look up", Service::Knock, kLongName, Peer::Answer},
};

int Index(Service service) { return static_cast<int>(service); }

const std::string kDaytimeText = "Sat Jan  6 10:00:00 2024\r\n";
const std::string kTimeBytes("\xE9\x4B\x1C\x00", 4);  // 2024-01-12 02:01:36 UTC

// What a Time answer of kTimeBytes shows and logs in the default zone PST8PST: a time before the
// program was built is never set on the clock.
std::string TimeAnswerRecord(const std::string &host)
{
    // The zone name is the run-time library's: Windows keeps three letters, Wine's two.
    _putenv("TZ=PST8PST");
    _tzset();
    std::string zoneName = _tzname[0];
    _putenv("TZ=");
    return "Time from " + host + ": Thu Jan 11 18:01:36 2024 " + zoneName +
        "\r\nThe clock was not set: the time received is before this program was built.";
}
const std::string kNulBytes(4, '\0');

bool PeerClosed(SOCKET connection) { return SocketReadable(connection, 0); }

void SendAll(SOCKET connection, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        int sent = send(connection, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (sent <= 0)
            return;
        done += static_cast<size_t>(sent);
    }
}

// One service port on 127.0.0.1: a server that can be taken away (a refused connect) and brought
// back, told in advance what to do with each connection it will accept, in order.
class ScriptedPort {
  public:
    explicit ScriptedPort(uint16_t listenPort) : port(listenPort)
    {
        resetNow = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~ScriptedPort()
    {
        server.reset();
        CloseHandle(resetNow);
    }

    bool Open()
    {
        if (server)
            return true;
        {
            std::lock_guard<std::mutex> hold(lock);
            planned.clear();
        }
        expectedAccepted = 0;
        expectedFinished = 0;
        server.reset(
            new LoopbackServer(port, [this](SOCKET connection, LoopbackServer &self) { Serve(connection, self); }));
        if (!server->Listening()) {
            bindError = server->BindError();
            server.reset();
            return false;
        }
        return true;
    }
    void Close() { server.reset(); }
    bool IsOpen() const { return server != nullptr; }

    // The next connection to arrive gets this treatment.
    void Expect(Peer peer)
    {
        std::lock_guard<std::mutex> hold(lock);
        planned.push_back(peer);
        ++expectedAccepted;
    }
    void ExpectFinished() { ++expectedFinished; }
    void ResetNow() { SetEvent(resetNow); }
    bool AllAccepted() const { return !server || server->Accepted() == expectedAccepted; }
    bool AllFinished() const { return !server || server->Finished() >= expectedFinished; }
    bool Idle() const
    {
        return !server || (server->Accepted() == expectedAccepted && server->Finished() == expectedAccepted);
    }
    std::string Counts() const
    {
        if (!server)
            return "closed";
        return "accepted " + std::to_string(server->Accepted()) + " of " + std::to_string(expectedAccepted) +
            ", finished " + std::to_string(server->Finished()) + " of " + std::to_string(expectedFinished);
    }

    const uint16_t port;
    std::string bindError;

  private:
    Peer Planned(int index)
    {
        std::lock_guard<std::mutex> hold(lock);
        return index >= 0 && index < static_cast<int>(planned.size()) ? planned[static_cast<size_t>(index)]
                                                                      : Peer::CloseAtOnce;
    }

    // On the server's thread; every treatment ends once the probe has closed its side.
    void Serve(SOCKET connection, LoopbackServer &self)
    {
        switch (Planned(self.Accepted() - 1)) {
        case Peer::Answer:
            if (port == 79)
                ReadQueryLine(connection, self);
            SendAll(connection, port == 13 ? kDaytimeText : port == 37 ? kTimeBytes : port == 79 ? "nobody\r\n" : "");
            ReadUntilClosed(connection, self);
            break;
        case Peer::Bulk:
            SendAll(connection, std::string(64 * 1024, 'x'));
            ReadUntilClosed(connection, self);
            break;
        case Peer::NulBytes:
            SendAll(connection, kNulBytes);
            ReadUntilClosed(connection, self);
            break;
        case Peer::Reset: {
            // Only once the probe has seen its connection open, or the reset could beat the connect.
            while (WaitForSingleObject(resetNow, 20) != WAIT_OBJECT_0 && !self.Stopping() && !PeerClosed(connection)) {}
            linger reset = {1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof reset);
            break;
        }
        case Peer::Refuse:  // never planned: a refused probe finds no server
        case Peer::Silent: ReadUntilClosed(connection, self); break;
        case Peer::CloseAtOnce: break;
        }
    }
    static void ReadQueryLine(SOCKET connection, LoopbackServer &self)
    {
        std::string line;
        char chunk[64];
        while (line.find("\r\n") == std::string::npos && WaitReadable(connection, self)) {
            int got = recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0)
                return;
            line.append(chunk, static_cast<size_t>(got));
        }
    }

    std::unique_ptr<LoopbackServer> server;
    HANDLE resetNow;
    std::mutex lock;
    std::vector<Peer> planned;  // by the order of acceptance at the current server
    int expectedAccepted = 0;
    int expectedFinished = 0;
};

// What the probing must have counted and logged, worked out from what each probe met.
struct Expected {
    int32_t sent = 0;
    int32_t received = 0;
    int32_t failures = 0;
    int32_t startFailures = 0;
    int open = -1;                   // the service whose probe is still open
    ScriptedPort *heldBy = nullptr;  // the port whose server holds that probe's connection
    bool openLookup = false;         // that probe still waits for its lookup: its record is still open
    std::vector<std::string> log;    // the messages of this session's records, in order
    // Records whose place within their step's records is open: a trace that began at the due tick's
    // start ends on its own thread, before or after the reply of the probe the same tick started.
    struct Floating {
        size_t from;  // the step's first record
        size_t at;    // the trace's own, the step's last
    };
    std::vector<Floating> floating;
};

// The outages the probes make, as the program follows them: a row of failed probes (any that did
// not connect; a Stop is none) is an outage at its OutageAfter-th; it is told unless the link is
// still told down, which only a probe that connects ends; a Stop or a Go ends the row. The path is
// traced when one is told, where the row's first failure had the host's address.
struct OutageModel {
    int after = 3;
    bool inRow = false;
    int failed = 0;
    bool firstReached = false;
    std::string firstHost;
    bool down = false;  // the row made an outage
    bool told = false;  // the link is told down

    // True when this failure tells an outage whose path is traced.
    bool Failure(bool reached, const std::string &host)
    {
        if (!inRow) {
            inRow = true;
            failed = 0;
            firstReached = reached;
            firstHost = host;
        }
        if (++failed < after || down)
            return false;
        down = true;
        if (told)
            return false;
        told = true;
        return firstReached;
    }
    void Connected() { inRow = down = told = false; }
    void Break() { inRow = down = false; }
};

// What an outage's trace of a loopback host logs: its own echo answers, at the first hop.
std::string WhereItBrokeRecord(const std::string &host)
{
    return "Where it broke: the host itself does not answer, the path to it does (the route to " + host.substr(0, 79) +
        ")";
}

// How the test knows a probe has gone as far as it will before the next due tick.
enum class Settle { AtOnce, Closed, Connected, Reported };

struct Figures {
    int started[kServiceCount] = {};
    int closedOnly = 0;
    int startFailed = 0;
    int lookupsNeverAnswered = 0;
    int portsClosed = 0;
    int outagesTraced = 0;
    int tracesPlacedInTheirStep = 0;  // their record before or after the tick's own probe's reply
};

std::string Describe(int code, const char *text, const std::string &hostBox)
{
    return "Winsock code #" + std::to_string(code) + " " + text + " " + hostBox.substr(0, 49);
}

class Soak : public ProbeTest {
  protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        App.core.schedule = SchedulerState{};
        // Failures in a row never reach it: the soak is about probing, not the failure actions.
        App.settings.StopErrorCount = 1000000;
        SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "20");
        SetDlgItemTextA(window, IDC_TETHER_GOMIN, "9999");
        for (Service service : {Service::Knock, Service::DayTime, Service::Time, Service::WWW, Service::Finger})
            ports.emplace_back(new ScriptedPort(ServicePort(service)));
    }

    ScriptedPort *PortOf(Service service)
    {
        for (auto &port : ports)
            if (port->port == ServicePort(service))
                return port.get();
        return nullptr;
    }

    bool Watch(MSG &message)
    {
        if (message.message == WM_PROBE_RESOLVED && WSAGETASYNCERROR(message.lParam) == 11002)
            ++silentAnswers;
        return true;
    }
    bool Pump(const std::function<bool()> &done, DWORD timeoutMs = 5000)
    {
        return PumpWatching([this](MSG &message) { return Watch(message); }, done, timeoutMs);
    }

    void Go()
    {
        SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
        expected.sent = expected.received = expected.startFailures = 0;
        expected.log = {"\r\n-------- NEW SESSION STARTED -----------\r\n"};
        expected.floating.clear();
        outages.after = App.settings.OutageAfter;
        outages.Break();
        // The tick Go posts probes at once: it is held for the first row, which sets the host and
        // the service first, as the user does before Go.
        MSG tick;
        goTickHeld = PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_REMOVE) != FALSE;
    }
    void Stop()
    {
        SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
        CloseExpected();  // a lookup still open ends stopped: no failure
        outages.Break();
    }
    // The open probe is closed: a server holding its connection lets it go.
    void CloseExpected()
    {
        if (expected.heldBy != nullptr)
            expected.heldBy->ExpectFinished();
        expected.open = -1;
        expected.heldBy = nullptr;
        expected.openLookup = false;
    }

    bool AnyActive()
    {
        for (bool flag : App.core.state.active)
            if (flag)
                return true;
        return false;
    }

    // The due tick of one probe made as the row says; false with the reason when it went otherwise.
    bool DueProbe(const Row &row, std::string &problem)
    {
        Service due = expected.sent % 5 == 0 || row.service == Service::WWW ? Service::WWW : row.service;
        CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, RadioOfService(row.service));
        SetDlgItemTextA(window, IDC_TETHER_HOST, row.host.c_str());
        std::string shown = ControlText(window, IDC_TETHER_HOST);
        trace = PendingTrace{};
        trace.from = expected.log.size();
        // A lookup still open from last time is closed first, unanswered: a failure that never had
        // an address.
        if (expected.openLookup)
            trace.atStart = trace.due = outages.Failure(false, lookupHost);

        if (expected.open == Index(due)) {  // still open from last time: this tick only closes it
            CloseExpected();
            ++figures.closedOnly;
            return Tick(Settle::AtOnce, nullptr, problem);
        }
        CloseExpected();

        if (row.host.size() > 200) {
            expected.log.push_back(Describe(10063, "name too long", shown) +
                                   ":\r\nConnection impossible\r\nCouldn't resolve host " + row.host.substr(0, 79));
            ++expected.failures;
            ++expected.startFailures;
            ++figures.startFailed;
            trace.due = outages.Failure(false, row.host) || trace.due;
            trace.fixedAfter = true;  // logged within the tick, before any trace can end
            return Tick(Settle::AtOnce, nullptr, problem);
        }
        ++figures.started[Index(due)];
        ++expected.sent;
        if (due == Service::Knock || due == Service::WWW)
            ++expected.received;
        expected.startFailures = 0;
        expected.open = Index(due);

        if (row.host == kSilentName) {  // open until the next due tick closes it
            ++figures.lookupsNeverAnswered;
            expected.openLookup = true;
            lookupHost = row.host;
            return Tick(Settle::AtOnce, nullptr, problem);
        }
        if (row.host == kUnknownName) {  // the flag stays set until the next due tick
            expected.log.push_back(Describe(11001, "host not found", shown) + ":\r\nCouldn't resolve host name " +
                                   row.host);
            ++expected.failures;
            trace.due = outages.Failure(false, row.host) || trace.due;
            return Tick(Settle::Reported, nullptr, problem);
        }
        // A lookup that works is no success yet: failures run on until a probe connects (Knock, WWW)
        // or has its reply read.
        ScriptedPort *port = PortOf(due);
        if (row.peer == Peer::Refuse) {
            if (port->IsOpen()) {
                port->Close();
                ++figures.portsClosed;
            }
            expected.log.push_back(Describe(10061, "conn refused by host", shown) +
                                   ":\r\nCouldn't connect socket.\r\n");
            ++expected.failures;
            expected.open = -1;
            trace.due = outages.Failure(true, row.host) || trace.due;
            return Tick(Settle::Closed, nullptr, problem);
        }
        if (!port->Open()) {
            problem = "port " + std::to_string(port->port) + " cannot be bound again: " + port->bindError;
            return false;
        }
        port->Expect(row.peer);
        outages.Connected();  // whatever it reads after

        if (due == Service::Knock || due == Service::WWW) {  // closed once connected, whatever the server does
            expected.failures = 0;
            port->ExpectFinished();
            expected.open = -1;
            return Tick(Settle::Closed, port, problem);
        }
        switch (row.peer) {
        case Peer::Answer:
        case Peer::Bulk:
            if (due == Service::Finger)
                ++expected.sent;  // the query
            if (due == Service::Time && row.peer == Peer::Answer)
                expected.log.push_back(TimeAnswerRecord(row.host));
            ++expected.received;
            expected.failures = 0;
            break;
        case Peer::NulBytes:
            if (due == Service::Time) {
                expected.log.push_back("Time from " + row.host + " didn't come in..");
            } else {
                ++expected.received;  // an empty reply
                expected.failures = 0;
            }
            break;
        case Peer::Silent:  // held open by the server until the probe closes
            expected.heldBy = port;
            return Tick(Settle::Connected, port, problem);
        case Peer::CloseAtOnce:
        case Peer::Reset:  // no read event follows: open until the next due tick
            port->ExpectFinished();
            return Tick(Settle::Connected, port, problem, row.peer == Peer::Reset);
        case Peer::Refuse: break;
        }
        port->ExpectFinished();
        expected.open = -1;
        return Tick(Settle::Closed, port, problem);
    }

    bool Tick(Settle settle, ScriptedPort *port, std::string &problem, bool resetAfterConnect = false)
    {
        if (goTickHeld)
            SendMessageA(window, WM_TIMER, 0, 0);
        else
            TicksUntil(App.core, App.core.schedule.NextProbeTick);
        goTickHeld = false;
        bool settled = true;
        switch (settle) {
        case Settle::AtOnce: break;
        case Settle::Closed: settled = Pump([&] { return !AnyActive() && (port == nullptr || port->Idle()); }); break;
        case Settle::Connected:
            settled = Pump([&] { return Results() == AsReported("Socket Connected..") && port->AllAccepted(); });
            if (settled && resetAfterConnect)
                port->ResetNow();
            settled = settled && Pump([&] { return port->AllFinished(); });
            break;
        case Settle::Reported: settled = Pump([&] { return Results() == AsReported(expected.log.back()); }); break;
        }
        Pump([] { return true; }, 0);  // what is queued now
        if (!settled)
            problem = "it did not settle: results \"" + Results() + "\"" + (port ? ", server " + port->Counts() : "");
        return settled;
    }

    // The trace an outage of this step began, ended and its record expected: last of the step's, or
    // anywhere after its start where a reply of the tick's own probe may come before or after it.
    bool AccountForTrace(std::string &problem)
    {
        if (!trace.due) {
            if (RouteTraceRunning())
                problem = "a trace runs that no outage began";
            return problem.empty();
        }
        if (!Pump([] { return !RouteTraceRunning(); }, 30000)) {
            problem = "the outage's trace never ended";
            return false;
        }
        Pump([] { return true; }, 0);  // its end, posted
        expected.log.push_back(WhereItBrokeRecord(outages.firstHost));
        ++figures.outagesTraced;
        if (trace.atStart && !trace.fixedAfter && expected.log.size() - 1 > trace.from) {
            expected.floating.push_back({trace.from, expected.log.size() - 1});
            ++figures.tracesPlacedInTheirStep;
        }
        return true;
    }

    // Between sessions, nothing open: every server back and idle, every lookup answered.
    bool Quiet()
    {
        for (auto &port : ports)
            if (!port->Open())
                return false;
        return Pump(
            [&] {
                for (auto &port : ports)
                    if (!port->Idle())
                        return false;
                return silentAnswers == figures.lookupsNeverAnswered;
            },
            10000);
    }

    ::testing::AssertionResult SessionAsExpected()
    {
        const ProbeCounters &counters = App.core.counters;
        if (counters.SentCount != expected.sent || counters.ReceivedCount != expected.received ||
            counters.FailureCount != expected.failures || counters.StartFailureCount != expected.startFailures)
            return ::testing::AssertionFailure()
                << "counters sent/received/failures/start failures " << counters.SentCount << "/"
                << counters.ReceivedCount << "/" << counters.FailureCount << "/" << counters.StartFailureCount
                << ", expected " << expected.sent << "/" << expected.received << "/" << expected.failures << "/"
                << expected.startFailures;
        if (ControlText(window, IDC_TETHER_SENT) != std::to_string(expected.sent) ||
            ControlText(window, IDC_TETHER_RECEIVED) != std::to_string(expected.received))
            return ::testing::AssertionFailure() << "the window shows sent " << ControlText(window, IDC_TETHER_SENT)
                                                 << ", received " << ControlText(window, IDC_TETHER_RECEIVED);
        std::string problem;
        std::vector<std::string> logged = LoggedMessages(ErrorLog(), problem);
        if (!problem.empty())
            return ::testing::AssertionFailure() << "error log: " << problem;
        DropLinkNotices(logged);  // the model is of the error records
        for (const Expected::Floating &open : expected.floating) {
            const std::string want = AsLogged(expected.log[open.at]);
            for (size_t i = open.from; i <= open.at && i < logged.size(); ++i)
                if (logged[i] == want) {
                    logged.erase(logged.begin() + static_cast<ptrdiff_t>(i));
                    logged.insert(logged.begin() + static_cast<ptrdiff_t>(open.at), want);
                    break;
                }
        }
        for (size_t i = 0; i < logged.size() || i < expected.log.size(); ++i) {
            std::string got = i < logged.size() ? logged[i] : "<none>";
            std::string want = i < expected.log.size() ? AsLogged(expected.log[i]) : "<none>";
            if (got != want)
                return ::testing::AssertionFailure()
                    << "error log record " << i << " of " << logged.size() << " is \"" << got << "\", expected \""
                    << want << "\" (" << expected.log.size() << " expected)";
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::unique_ptr<ScriptedPort>> ports;
    Expected expected;
    OutageModel outages;
    // Whether the step now made begins an outage's trace, and where its record goes.
    struct PendingTrace {
        bool due = false;
        bool atStart = false;     // begun by the lookup the tick closed first
        bool fixedAfter = false;  // the tick's own record is logged before any trace can end
        size_t from = 0;
    } trace;
    std::string lookupHost;  // the host of the lookup still open
    Figures figures;
    int silentAnswers = 0;
    bool goTickHeld = false;
};

TEST_F(Soak, ThousandsOfProbesAgainstFaultyPeersCountLogAndLeakNothing)
{
    REQUIRE_NAME_SERVER();
    for (auto &port : ports)
        if (!port->Open())
            GTEST_SKIP() << "port " << port->port << " on 127.0.0.1 cannot be bound: " << port->bindError;

    // A warm-up session first, so that the system's own lazy allocations are made before counting.
    const int kWarmUp = 100;
    const int kSessions = 5;
    const int kProbesPerSession = 600;
    std::minstd_rand pick(20240106);
    std::uniform_int_distribution<size_t> anyRow(0, sizeof kRows / sizeof kRows[0] - 1);
    DWORD started = GetTickCount();
    DWORD handlesBefore = 0;
    DWORD gdiBefore = 0;
    DWORD userBefore = 0;
    int probes = 0;
    for (int session = 0; session <= kSessions; ++session) {
        Go();
        int count = session == 0 ? kWarmUp : kProbesPerSession;
        for (int i = 0; i < count; ++i, ++probes) {
            const Row &row = kRows[anyRow(pick)];
            std::string problem;
            ASSERT_TRUE(DueProbe(row, problem) && AccountForTrace(problem))
                << "probe " << probes << " (" << row.label << "): " << problem;
        }
        ASSERT_TRUE(SessionAsExpected()) << "after session " << session << ", probe " << probes;
        Stop();
        ASSERT_TRUE(Quiet()) << "after session " << session << ": lookups answered " << silentAnswers << " of "
                             << figures.lookupsNeverAnswered;
        EXPECT_FALSE(AnyActive());
        if (session == 0) {
            handlesBefore = ProcessHandleCount();
            gdiBefore = GuiObjectCount(GR_GDIOBJECTS);
            userBefore = GuiObjectCount(GR_USEROBJECTS);
        }
    }
    DWORD seconds = (GetTickCount() - started) / 1000;
    DWORD handlesAfter = ProcessHandleCount();
    DWORD gdiAfter = GuiObjectCount(GR_GDIOBJECTS);
    DWORD userAfter = GuiObjectCount(GR_USEROBJECTS);

    printf("soak: %d probes in %lu s, %s on line by the clock seam\n", probes, static_cast<unsigned long>(seconds),
           App.core.texts.OnlineTime);
    for (int service = 0; service < kServiceCount; ++service)
        if (figures.started[service] != 0)
            printf("soak:   %-8s %5d started\n", RowOf(static_cast<Service>(service))->name, figures.started[service]);
    printf("soak:   %5d due ticks only closed the open probe, %d starts failed, %d lookups never answered, "
           "%d times a port was closed\n",
           figures.closedOnly, figures.startFailed, figures.lookupsNeverAnswered, figures.portsClosed);
    printf("soak:   %5d outages traced, %d of them where the tick's own probe's reply may come first\n",
           figures.outagesTraced, figures.tracesPlacedInTheirStep);
    printf("soak: handles %lu -> %lu, GDI objects %lu -> %lu, USER objects %lu -> %lu (counted after the warm-up)\n",
           static_cast<unsigned long>(handlesBefore), static_cast<unsigned long>(handlesAfter),
           static_cast<unsigned long>(gdiBefore), static_cast<unsigned long>(gdiAfter),
           static_cast<unsigned long>(userBefore), static_cast<unsigned long>(userAfter));
    fflush(stdout);

    ASSERT_NE(handlesBefore, 0u) << "no way to count the handles";
    ASSERT_NE(gdiBefore, 0u) << "no way to count the GDI objects";
    ASSERT_NE(userBefore, 0u) << "no way to count the USER objects";
    // One socket, event or object kept per probe would be hundreds or thousands. What is allowed is
    // the system's own, made once on first need: under Wine an event of its socket layer now and then
    // appears only after the warm-up. (Its thread-pool workers, which run the name lookups and linger
    // for a few seconds, hold no handles of their own.)
    EXPECT_LE(handlesAfter, handlesBefore + 3);
    EXPECT_LE(gdiAfter, gdiBefore + 2);
    EXPECT_LE(userAfter, userBefore + 2);
}

}  // namespace
