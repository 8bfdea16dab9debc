// The connection engine on real Winsock: dotted addresses and name lookups through the test run's
// fake name server, non-blocking connects to servers on 127.0.0.1, every failure with its message,
// counts, rotation and the socket it leaves, late lookup completions, and the abortive close.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "common/program_identity.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/probe_core.h"
#include "probe/probe_state.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/peers.h"
#include "tests/support/probe_core_steps.h"
#include "tests/support/recording_front_end.h"

namespace {

// The failures that cannot be provoked for real.
struct SeamPlan {
    int lookupError = 0;    // WSAAsyncGetHostByName gives 0 with this error
    int socketError = 0;    // socket() gives INVALID_SOCKET with this error
    int failingSelect = 0;  // the n-th WSAAsyncSelect fails (1: for the connect, 2: for the reads)
    int selectError = 0;
    int getsocknameError = 0;      // getsockname fails with this error
    bool playFirstLookup = false;  // the first lookup is left to the test, which answers it or not
    char *playedBuffer = nullptr;  // where that lookup's answer goes
    int lookups = 0;
    int selects = 0;
    int sockets = 0;                  // sockets made
    SOCKET created = INVALID_SOCKET;  // the last socket made
};
SeamPlan Plan;

// Beyond the 16 bits in which Wine numbers its lookups.
HANDLE const kPlayedLookup = reinterpret_cast<HANDLE>(0x12345);

// Writes an answer for address into a lookup's buffer as Winsock lays it out; its length.
int WriteAnswer(char *buffer, const char *address)
{
    hostent *entry = reinterpret_cast<hostent *>(buffer);
    char **list = reinterpret_cast<char **>(buffer + sizeof(hostent));
    char *bytes = reinterpret_cast<char *>(list + 2);
    char *name = bytes + 4;
    u_long value = inet_addr(address);
    memcpy(bytes, &value, 4);
    const char played[] = "played.tether.test";
    memcpy(name, played, sizeof played);
    list[0] = bytes;
    list[1] = nullptr;
    entry->h_name = name;
    entry->h_aliases = list + 1;
    entry->h_addrtype = AF_INET;
    entry->h_length = 4;
    entry->h_addr_list = list;
    return static_cast<int>(name + sizeof played - buffer);
}

HANDLE PASCAL PlannedLookup(HWND window, u_int message, const char *name, char *buffer, int length)
{
    if (Plan.lookupError != 0) {
        WSASetLastError(Plan.lookupError);
        return nullptr;
    }
    if (Plan.lookups++ == 0 && Plan.playFirstLookup) {
        Plan.playedBuffer = buffer;
        return kPlayedLookup;
    }
    return ::WSAAsyncGetHostByName(window, message, name, buffer, length);
}

SOCKET PASCAL PlannedSocket(int family, int type, int protocol)
{
    if (Plan.socketError != 0) {
        WSASetLastError(Plan.socketError);
        return INVALID_SOCKET;
    }
    Plan.created = ::socket(family, type, protocol);
    ++Plan.sockets;
    return Plan.created;
}

int PASCAL PlannedSelect(SOCKET s, HWND window, u_int message, long events)
{
    if (++Plan.selects == Plan.failingSelect) {
        WSASetLastError(Plan.selectError);
        return SOCKET_ERROR;
    }
    return ::WSAAsyncSelect(s, window, message, events);
}

int PASCAL PlannedGetsockname(SOCKET s, sockaddr *name, int *length)
{
    if (Plan.getsocknameError != 0) {
        WSASetLastError(Plan.getsocknameError);
        return SOCKET_ERROR;
    }
    return ::getsockname(s, name, length);
}

int Restarts = 0;
BOOL RecordRestart()
{
    ++Restarts;
    return TRUE;
}

// The description as the engine builds it while the host box holds its first entry.
std::string Described(int code, const char *text)
{
    return "Winsock code #" + std::to_string(code) + " " + text + " first.example";
}

struct FailureRow {
    const char *label;
    Service service;
    std::string host;
    SeamPlan plan;
    bool started;
    std::string message;
    // From 5: 6 counted, 0 cleared by a probe that succeeded, 5 untouched.
    int32_t failuresAfter;
    bool rotated;
    bool flagStays;
    bool socketStays;
};

// The planned seams in place of the real calls.
void InstallPlannedSeams()
{
    Plan = SeamPlan{};
    Platform.WSAAsyncGetHostByName = PlannedLookup;
    Platform.socket = PlannedSocket;
    Platform.WSAAsyncSelect = PlannedSelect;
    Platform.getsockname = PlannedGetsockname;
}

// Pumps until the probe's connect completion arrives, and keeps it back from the core.
bool HoldConnectCompletion(MSG &held, DWORD timeoutMs = 5000)
{
    bool seen = false;
    PumpWatching(
        [&](MSG &message) {
            if (seen || message.message != WM_PROBE_SOCKET || WSAGETSELECTEVENT(message.lParam) != FD_CONNECT)
                return true;
            held = message;
            seen = true;
            return false;
        },
        [&] { return seen; }, timeoutMs);
    return seen;
}

// The engine on its own: a recording front end and log.
class Engine : public CoreTest {
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        InstallPlannedSeams();
    }

    // Back to an idle probe with the host text on its first host, an empty log and no results text
    // (so that a case waiting for its message cannot take the last case's for it).
    void Idle()
    {
        ProbeCoreSteps(core).CloseProbe();
        DrainMessages();
        records.log.clear();
        front.host = front.hosts[0];
        CopyField(core.texts.LocalAddress, "Unknown");
        front.results.clear();
        Plan = SeamPlan{};
        ProbeCoreSteps(core).Outage() = OutageTracker{};  // each case is a probe of its own, in no row of failures
    }

    void RunFailureRow(const FailureRow &row)
    {
        for (int logErrors : {1, 0}) {
            SCOPED_TRACE(std::string(row.label) + (logErrors ? ", logged" : ", not logged"));
            Idle();
            Plan = row.plan;
            front.settings.LogErrors = logErrors;
            core.counters.FailureCount = 5;
            EXPECT_EQ(StartAsScheduler(row.service, row.host.c_str()), row.started);
            EXPECT_TRUE(PumpUntil([&] { return Results() == AsReported(row.message); }))
                << "results text: " << Results();
            DrainMessages();
            EXPECT_EQ(Results(), AsReported(row.message));
            EXPECT_EQ(Logged(row.message), logErrors == 1);
            EXPECT_EQ(LogRecords(), logErrors);
            EXPECT_EQ(core.counters.FailureCount, row.failuresAfter);
            EXPECT_EQ(HostBoxText(), row.rotated ? "second.example" : "first.example");
            EXPECT_EQ(core.state.active[row.service], row.flagStays);
            EXPECT_EQ(SocketIsOpen(core.state.probeSocket.get()), row.socketStays);
            if (!row.socketStays && Plan.created != INVALID_SOCKET) {
                EXPECT_FALSE(SocketIsOpen(Plan.created)) << "the socket made was not closed";
            }
        }
        front.settings.LogErrors = 1;
    }

    bool QueuedResolve(WPARAM wParam, LPARAM lParam)
    {
        MSG message;
        return PeekMessageA(&message, front.EventWindow(), WM_PROBE_RESOLVED, WM_PROBE_RESOLVED, PM_NOREMOVE) &&
            message.wParam == wParam && message.lParam == lParam;
    }

    // Pumps until the lookup completion with this handle has been handed to the core.
    bool PumpUntilCompletion(HANDLE handle, DWORD timeoutMs = 5000)
    {
        bool seen = false;
        PumpWatching(
            [&](MSG &message) {
                if (message.message == WM_PROBE_RESOLVED && message.wParam == reinterpret_cast<WPARAM>(handle))
                    seen = true;
                return true;
            },
            [&] { return seen; }, timeoutMs);
        DrainMessages();
        return seen;
    }
};

// The engine inside the main window: what the window does with its messages, its Stop, and what it
// shows.
class EngineInTheWindow : public ProbeTest {
  protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        InstallPlannedSeams();
    }

    // Back to an idle probe with the box on its first host, an empty log and no results text.
    void Idle()
    {
        if (App.core.state.probeSocket.get() != INVALID_SOCKET)
            ProbeCoreSteps(App.core).CloseProbe();
        for (bool &flag : App.core.state.active)
            flag = false;
        DrainMessages();
        DeleteFileA((directory + "\\tether.err").c_str());
        SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_SETCURSEL, 0, 0);
        CopyField(App.core.texts.LocalAddress, "Unknown");
        SetDlgItemTextA(window, IDC_TETHER_RESULTS, "");
        Plan = SeamPlan{};
    }
};

TEST_F(Engine, EveryFailureIsReportedCountedAndFollowedAsListed)
{
    LoopbackServer daytime(13, NeverAnswer());
    LoopbackServer knock(23, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    REQUIRE_LISTENING(knock);
    const std::string longest(201, 'n');
    const std::string wwwTooLong(197, 'w');
    SeamPlan lookupRefused;
    lookupRefused.lookupError = 10055;
    SeamPlan socketRefused;
    socketRefused.socketError = 10024;
    SeamPlan connectSelectRefused;
    connectSelectRefused.failingSelect = 1;
    connectSelectRefused.selectError = 10022;
    SeamPlan readSelectRefused;
    readSelectRefused.failingSelect = 2;
    readSelectRefused.selectError = 10038;
    SeamPlan noLocalAddress;
    noLocalAddress.getsocknameError = 10022;

    const FailureRow rows[] = {
        {"the lookup is refused", Service::Knock, kKnownName, lookupRefused, false,
         Described(10055, "no buffer space") + ":\r\nConnection impossible\r\nCouldn't resolve host host.tether.test",
         5, false, false, false},
        {"a name longer than the lookup field is refused", Service::Knock, longest, SeamPlan{}, false,
         Described(10063, "name too long") + ":\r\nConnection impossible\r\nCouldn't resolve host " +
             longest.substr(0, 79),
         5, false, false, false},
        {"a WWW name too long once www. is put in front", Service::WWW, wwwTooLong, SeamPlan{}, false,
         Described(10063, "name too long") + ":\r\nConnection impossible\r\nCouldn't resolve host " +
             wwwTooLong.substr(0, 79),
         5, false, false, false},
        {"no socket", Service::Knock, "127.0.0.1", socketRefused, true,
         Described(10024, "handles exhausted") + ":\r\nCouldn't create socket.", 6, true, true, false},
        {"no selection for the connect", Service::Knock, "127.0.0.1", connectSelectRefused, true,
         Described(10022, "invalid op") + ":\r\nCouldn't start WSAAsynchSelect.", 6, true, true, true},
        {"the connect is refused by the peer", Service::Quote, "127.0.0.1", SeamPlan{}, true,
         Described(10061, "conn refused by host") + ":\r\nCouldn't connect socket.\r\n", 6, true, false, false},
        {"no selection for the reads", Service::DayTime, "127.0.0.1", readSelectRefused, true,
         Described(10038, "descriptor not a socket") + ":\r\nCouldn't start WSAAsynchSelect on Reads.", 6, true, false,
         false},
        // Connected but not yet answered: neither a failure nor, until its reply is read, a success.
        {"the local address cannot be had", Service::DayTime, "127.0.0.1", noLocalAddress, true,
         Described(10022, "invalid op") + ":\r\nCouldn't get local IP address...", 5, false, true, true},
        {"a Knock probe connected without its local address", Service::Knock, "127.0.0.1", noLocalAddress, true,
         Described(10022, "invalid op") + ":\r\nCouldn't get local IP address...", 0, true, false, false},
    };
    for (const FailureRow &row : rows)
        RunFailureRow(row);
}

TEST_F(Engine, AConnectThatFailsAtOnceLeavesItsSocketOpen)
{
    if (!OwnNetworkNamespace())
        GTEST_SKIP() << "needs the run's own network namespace, where no address but 127.0.0.1 has a route";
    // 0.0.0.0/8 is never routed: the connect fails in the call itself.
    RunFailureRow({"no route", Service::Knock, "0.0.0.1", SeamPlan{}, true,
                   Described(10051, "Net unreachable") + ":\r\nCouldn't connect socket.", 6, true, true, true});
}

TEST_F(EngineInTheWindow, FailuresInARowStopTheProbingAndRunTheErrorAction)
{
    struct Case {
        const char *label;
        bool refusedConnects;  // else no socket can be made
        bool fourthBeforeStop;
        int restarts;
    } cases[] = {
        {"the third failure posts Stop, which finds the count equal", false, false, 1},
        {"a fourth failure handled before the queued Stop: the action all the same", false, true, 1},
        // The lookups work (dotted addresses), the connects are refused: still failures in a row.
        {"three refused connects", true, false, 1},
    };
    Platform.RestartComputer = RecordRestart;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Written afresh for each case: a restart keeps its time there, and one an hour is the most.
        WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10024 10061 \r\n");
        Idle();
        Restarts = 0;
        App.settings.StopErrorCount = 3;
        App.core.counters.FailureCount = 0;
        if (!c.refusedConnects)
            Plan.socketError = 10024;
        for (int failure = 1; failure <= 3; ++failure) {
            ProbeCoreSteps(App.core).CloseServiceProbe(
                Service::Knock);  // the scheduler closes a stalled probe at its next due time
            // Nothing listens on port 17.
            ASSERT_TRUE(StartAsScheduler(c.refusedConnects ? Service::Quote : Service::Knock, "127.0.0.1"));
            if (c.refusedConnects) {
                MSG connected;
                ASSERT_TRUE(HoldConnectCompletion(connected));
                DispatchMessageA(&connected);
            } else {
                MSG message;
                ASSERT_TRUE(PeekMessageA(&message, window, WM_PROBE_RESOLVED, WM_PROBE_RESOLVED, PM_REMOVE));
                DispatchMessageA(&message);
            }
            EXPECT_EQ(App.core.counters.FailureCount, failure);
        }
        EXPECT_EQ(Restarts, 0) << "Stop is queued, not run inside the handler";
        // Another completion of the dotted probe, failing like the others, ahead of the Stop. (A
        // dotted probe's completion is the engine's own, lParam 0; a lookup's error is never one.)
        if (c.fourthBeforeStop)
            SendMessageA(window, WM_PROBE_RESOLVED, 1, 0);
        DrainMessages();
        EXPECT_EQ(ConfirmRestartWarning(), c.restarts != 0) << "warned of first";
        EXPECT_EQ(Restarts, c.restarts);
        EXPECT_FALSE(App.core.state.active[Service::Knock]) << "Stop closes the open probe";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)));
    }
}

TEST_F(Engine, LookupFailuresNameTheHostAsTyped)
{
    REQUIRE_NAME_SERVER();
    const FailureRow rows[] = {
        {"an unknown name", Service::Knock, kUnknownName, SeamPlan{}, true,
         Described(11001, "host not found") + ":\r\nCouldn't resolve host name missing.tether.test", 6, true, true,
         false},
        {"WWW looks up www. and names the host as typed", Service::WWW, kNoWwwName, SeamPlan{}, true,
         Described(11001, "host not found") + ":\r\nCouldn't resolve host name nowww.tether.test", 6, true, true,
         false},
        {"a host already beginning www. gets a second www.", Service::WWW, "www.host.tether.test", SeamPlan{}, true,
         Described(11001, "host not found") + ":\r\nCouldn't resolve host name www.host.tether.test", 6, true, true,
         false},
    };
    for (const FailureRow &row : rows)
        RunFailureRow(row);
}

TEST_F(Engine, ADottedAddressIsConnectedWithoutLookup)
{
    struct Case {
        Service service;
        uint16_t port;
    } cases[] = {{Service::Knock, 23}, {Service::WWW, 80}};
    for (const Case &c : cases) {
        SCOPED_TRACE("port " + std::to_string(c.port));
        LoopbackServer server(c.port, NeverAnswer());
        REQUIRE_LISTENING(server);
        Idle();
        records.ipFile.clear();
        front.notes.clear();
        core.counters.FailureCount = 2;

        ASSERT_TRUE(StartAsScheduler(c.service, "127.0.0.1"));
        EXPECT_EQ(Results(), AsReported("Resolving host address.."));
        EXPECT_STREQ(core.state.targetHost, "127.0.0.1");
        EXPECT_STREQ(core.state.resolveName, "127.0.0.1") << "no www. before a dotted address";
        EXPECT_EQ(core.state.numericAddress, inet_addr("127.0.0.1"));
        EXPECT_EQ(core.state.lookupHandle, nullptr);
        EXPECT_EQ(core.state.remoteAddress.sin_family, AF_INET);
        EXPECT_EQ(core.state.remoteAddress.sin_port, htons(c.port));
        EXPECT_TRUE(QueuedResolve(1, 0)) << "the completion is posted by the engine itself";

        ASSERT_TRUE(PumpUntilClosed());
        // The probe closes once connected, which can be before the server's thread has accepted.
        EXPECT_TRUE(PumpUntil([&] { return server.Accepted() == 1; }));
        DrainMessages();
        EXPECT_EQ(server.Accepted(), 1);
        EXPECT_EQ(core.counters.FailureCount, 0);
        EXPECT_STREQ(core.texts.LocalAddress, "127.0.0.1");
        EXPECT_EQ(Results(), AsReported("Socket Connected.."));
        EXPECT_EQ(records.ipFile, "127.0.0.1");
        EXPECT_EQ(front.title, "TetherPro32 v3.1 online for 00:00:00; @IP 127.0.0.1");
        EXPECT_EQ(HostBoxText(), "second.example") << "rotated once";
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_EQ(front.Times("tray"), 1);
        EXPECT_FALSE(SocketIsOpen(Plan.created));
    }
}

// What the results control and the title were given to show, in order.
std::vector<std::string> ResultsGiven, TitlesGiven;
WNDPROC ResultsProc = nullptr, TitleProc = nullptr;

LRESULT CALLBACK RecordResults(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT && lParam != 0)
        ResultsGiven.push_back(reinterpret_cast<const char *>(lParam));
    return CallWindowProcA(ResultsProc, control, message, wParam, lParam);
}

LRESULT CALLBACK RecordTitle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT && lParam != 0)
        TitlesGiven.push_back(reinterpret_cast<const char *>(lParam));
    return CallWindowProcA(TitleProc, window, message, wParam, lParam);
}

// Every step of a probe is a report like any other, however quickly the probe ends: its text shown,
// the IP file rewritten and the title made with the time on line as it stands.
TEST_F(EngineInTheWindow, AQuickProbeShowsEveryStep)
{
    LoopbackServer server(23, NeverAnswer());
    REQUIRE_LISTENING(server);
    Idle();
    CopyField(App.core.texts.OnlineTime, "00:01:00");
    SetWindowTextA(window, "TetherPro32 v3.1");
    HWND results = GetDlgItem(window, IDC_TETHER_RESULTS);
    ResultsGiven.clear();
    TitlesGiven.clear();
    ResultsProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(results, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordResults)));
    TitleProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordTitle)));
    ASSERT_TRUE(StartAsScheduler(Service::Knock, "127.0.0.1"));
    EXPECT_TRUE(PumpUntilClosed());
    DrainMessages();
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TitleProc));
    SetWindowLongPtrA(results, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ResultsProc));

    const std::vector<std::string> steps = {AsReported("Resolving host address.."), AsReported("Connecting Socket.."),
                                            AsReported("Socket Connected..")};
    EXPECT_EQ(ResultsGiven, steps);
    const std::vector<std::string> titles = {"TetherPro32 v3.1 online for 00:01:00; @IP Unknown",
                                             "TetherPro32 v3.1 online for 00:01:00; @IP 127.0.0.1"};
    EXPECT_EQ(TitlesGiven, titles) << "the first step's title at once, the connection's address at its end";
    EXPECT_EQ(ReadFileBytes(directory + "\\MYIP.TXT"), "127.0.0.1");
}

// A failure's record carries the title as its own probe's steps left it: the time on line of that
// probe, not of the one before.
TEST_F(Engine, AFailureIsLoggedWithTheTimeOnLineOfItsProbe)
{
    Idle();
    records.ClearLog();
    CopyField(core.texts.Title, kProgramTitle);
    const char *const times[] = {"00:00:20", "00:00:40", "00:00:59"};
    int made = 0;
    for (const char *time : times) {
        SCOPED_TRACE(time);
        CopyField(core.texts.OnlineTime, time);
        ProbeCoreSteps(core).CloseServiceProbe(
            Service::Quote);  // the scheduler closes a stalled probe at its next due time
        // Nothing listens on port 17: the connect is refused at once.
        ASSERT_TRUE(StartAsScheduler(Service::Quote, "127.0.0.1"));
        ++made;
        // The third refusal in a row is also the link going down: one more record, of that.
        const int expected = made + (made >= 3 ? 1 : 0);
        ASSERT_TRUE(PumpUntil([&] { return LogRecords() == expected; })) << ErrorLog();
    }
    ProbeCoreSteps(core).CloseServiceProbe(Service::Quote);
    const std::string log = ErrorLog();
    size_t at = 0;
    for (const char *time : times) {
        const std::string title = std::string("\r\nTetherPro32 v3.1 online for ") + time + "; @IP Unknown\r\n";
        at = log.find(title, at);
        EXPECT_NE(at, std::string::npos) << "no record with the title of " << time << " in\n" << log;
        if (at == std::string::npos)
            break;
        ++at;
    }
}

TEST_F(Engine, TheReadServicesKeepTheirConnectionOpen)
{
    const Service services[] = {Service::DayTime, Service::Time, Service::Quote, Service::Users};
    for (Service service : services) {
        SCOPED_TRACE("port " + std::to_string(ServicePort(service)));
        LoopbackServer server(ServicePort(service), NeverAnswer());
        REQUIRE_LISTENING(server);
        Idle();
        ASSERT_TRUE(StartAsScheduler(service, "127.0.0.1"));
        ASSERT_TRUE(PumpUntil([&] { return Results() == AsReported("Socket Connected.."); }));
        DrainMessages();
        EXPECT_TRUE(core.state.active[static_cast<Service>(service)]);
        EXPECT_TRUE(SocketIsOpen(core.state.probeSocket.get()));
        EXPECT_EQ(HostBoxText(), "first.example");
        ProbeCoreSteps(core).CloseServiceProbe(service);
        EXPECT_FALSE(SocketIsOpen(Plan.created));
        EXPECT_FALSE(core.state.active[static_cast<Service>(service)]);
    }
}

TEST_F(Engine, NamesAreLookedUpWithoutBlocking)
{
    REQUIRE_NAME_SERVER();
    LoopbackServer knock(23, NeverAnswer());
    LoopbackServer www(80, NeverAnswer());
    REQUIRE_LISTENING(knock);
    REQUIRE_LISTENING(www);
    struct Case {
        const char *label;
        Service service;
        std::string host;
        std::string resolveName;
        std::string targetHost;
    } cases[] = {
        {"a name", Service::Knock, kKnownName, kKnownName, kKnownName},
        {"WWW puts www. in front", Service::WWW, kKnownName, "www.host.tether.test", kKnownName},
        {"a name of 90 characters is looked up whole and shown cut", Service::Knock, Name90(), Name90(),
         Name90().substr(0, 79)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Idle();
        core.counters.FailureCount = 2;
        int before = knock.Accepted() + www.Accepted();
        ASSERT_TRUE(StartAsScheduler(c.service, c.host.c_str()));
        EXPECT_NE(core.state.lookupHandle, nullptr);
        EXPECT_EQ(core.state.numericAddress, INADDR_NONE);
        EXPECT_EQ(std::string(core.state.resolveName), c.resolveName);
        EXPECT_EQ(std::string(core.state.targetHost), c.targetHost);
        ASSERT_TRUE(PumpUntilClosed());
        // The probe closes once connected, which can be before the server's thread has accepted.
        EXPECT_TRUE(PumpUntil([&] { return knock.Accepted() + www.Accepted() == before + 1; }));
        DrainMessages();
        EXPECT_EQ(knock.Accepted() + www.Accepted(), before + 1);
        EXPECT_EQ(core.counters.FailureCount, 0);
        EXPECT_EQ(Results(), AsReported("Socket Connected.."));
        EXPECT_EQ(HostBoxText(), "second.example");
    }
}

TEST_F(Engine, TheAllOnesAddressIsNotTakenAsDotted)
{
    ASSERT_TRUE(StartAsScheduler(Service::Knock, "255.255.255.255"));
    EXPECT_EQ(core.state.numericAddress, INADDR_NONE);
    HANDLE lookup = core.state.lookupHandle;
    EXPECT_NE(lookup, nullptr) << "it goes to the lookup";
    EXPECT_FALSE(QueuedResolve(1, 0));
    ProbeCoreSteps(core).CloseServiceProbe(Service::Knock);  // nothing is connected to the broadcast address
    EXPECT_TRUE(PumpUntilCompletion(lookup));
    EXPECT_EQ(core.state.probeSocket.get(), INVALID_SOCKET);
}

TEST_F(EngineInTheWindow, ASlowLookupLeavesTheWindowFree)
{
    REQUIRE_NAME_SERVER();
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, kSilentName));
    // The call came back while the name server has not answered (it never will).
    EXPECT_EQ(Results(), AsReported("Resolving host address.."));
    EXPECT_FALSE(PeekMessageA(nullptr, window, WM_PROBE_RESOLVED, WM_PROBE_RESOLVED, PM_NOREMOVE) != 0);

    bool completed = false;
    auto watch = [&](MSG &message) {
        completed = completed || message.message == WM_PROBE_RESOLVED;
        return true;
    };
    ASSERT_FALSE(IsShown(window, IDC_TETHER_TIMEZONE));
    PostMessageA(window, WM_COMMAND, IDC_TETHER_TIME, 0);
    ASSERT_TRUE(PumpWatching(watch, [&] { return IsShown(window, IDC_TETHER_TIMEZONE); }));
    EXPECT_FALSE(completed) << "the window handled a command while the lookup was outstanding";

    // The resolver gives up after its time-out: a lookup error like any other.
    ASSERT_TRUE(PumpWatching(
        watch, [&] { return completed; }, 20000));
    DrainMessages();
    std::string message = Described(11002, "re-tryable..") + ":\r\nCouldn't resolve host name silent.tether.test";
    EXPECT_EQ(Results(), AsReported(message));
    EXPECT_TRUE(Logged(message));
    EXPECT_EQ(App.core.counters.FailureCount, 1);
}

TEST_F(Engine, ALookupThatAnswersAfterItsProbeWasClosedIsDropped)
{
    REQUIRE_NAME_SERVER();
    struct Case {
        const char *label;
        const char *host;
    } cases[] = {{"an answer", kKnownName}, {"an error", kUnknownName}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Idle();
        core.counters.FailureCount = 2;
        ASSERT_TRUE(StartAsScheduler(Service::Knock, c.host));
        HANDLE lookup = core.state.lookupHandle;
        ProbeCoreSteps(core).CloseServiceProbe(Service::Knock);  // the scheduler's close at the next due time
        ASSERT_TRUE(PumpUntilCompletion(lookup));
        EXPECT_EQ(Plan.created, INVALID_SOCKET) << "no socket for a probe nobody would close";
        EXPECT_EQ(core.state.probeSocket.get(), INVALID_SOCKET);
        EXPECT_EQ(Results(), AsReported("Resolving host address.."));
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_EQ(core.counters.FailureCount, 2) << "neither counted nor cleared";
        EXPECT_EQ(HostBoxText(), "first.example");
    }
}

TEST_F(Engine, ALookupThatAnswersAfterANewerProbeBeganIsDropped)
{
    REQUIRE_NAME_SERVER();
    LoopbackServer knock(23, NeverAnswer());
    REQUIRE_LISTENING(knock);
    struct Case {
        const char *label;
        const char *newer;
    } cases[] = {{"the newer probe has a dotted address", "127.0.0.1"},
                 {"the newer probe looks up a name", kKnownName}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Idle();
        int before = knock.Accepted();
        ASSERT_TRUE(StartAsScheduler(Service::Knock, kUnknownName));
        HANDLE older = core.state.lookupHandle;
        ProbeCoreSteps(core).CloseServiceProbe(Service::Knock);
        ASSERT_TRUE(StartAsScheduler(Service::Knock, c.newer));
        ASSERT_TRUE(PumpUntilCompletion(older));
        ASSERT_TRUE(PumpUntilClosed());
        EXPECT_TRUE(PumpUntil([&] { return knock.Accepted() == before + 1; }));  // the server's thread may lag
        DrainMessages();
        EXPECT_EQ(knock.Accepted(), before + 1) << "one connection, the newer probe's";
        EXPECT_EQ(LogRecords(), 0) << "the older probe's lookup error is not reported";
        EXPECT_EQ(core.counters.FailureCount, 0);
        EXPECT_EQ(HostBoxText(), "second.example") << "rotated once, by the newer probe";
        EXPECT_EQ(core.state.probeSocket.get(), INVALID_SOCKET);
    }
}

// Lookups that never answer, as a cancelled one on Windows: each gets a handle of its own, and the
// buffer it was given is noted.
namespace {
std::vector<char *> SilentLookupBuffers;
HANDLE PASCAL SilentLookup(HWND, u_int, const char *, char *buffer, int)
{
    SilentLookupBuffers.push_back(buffer);
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x70000 + SilentLookupBuffers.size()));
}
}  // namespace

// With every buffer held by a lookup that may still write it, the one held longest is handed out
// again: that lookup has had the most time to end, the newest the least.
TEST_F(Engine, WhenEveryLookupBufferIsHeldTheLongestHeldIsTakenAgain)
{
    Idle();
    SilentLookupBuffers.clear();
    Platform.WSAAsyncGetHostByName = SilentLookup;
    const int rounds = 3 * kLookupBuffers;
    for (int i = 0; i < rounds; ++i) {
        SCOPED_TRACE("lookup " + std::to_string(i + 1));
        ASSERT_TRUE(StartAsScheduler(Service::Knock, "silent.example"));
        ProbeCoreSteps(core).CloseServiceProbe(Service::Knock);  // the next due time closes it, unanswered
    }
    ASSERT_EQ(SilentLookupBuffers.size(), static_cast<size_t>(rounds));
    for (int i = 0; i < kLookupBuffers; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_NE(SilentLookupBuffers[i], SilentLookupBuffers[j]) << "a free buffer first: " << i << " and " << j;
    for (int i = kLookupBuffers; i < rounds; ++i)
        EXPECT_EQ(SilentLookupBuffers[i], SilentLookupBuffers[i - kLookupBuffers])
            << "lookup " << i + 1 << " takes the buffer of lookup " << i + 1 - kLookupBuffers;
}

// Wine numbers the lookups of a process in 16 bits, from 0xDEAE on and past 0 to 1. Makes lookups
// of its own (a dotted text, answered at once) until the next one the engine starts gets handle 1,
// the wParam of the completion the engine posts itself for a dotted address. False on a system
// whose handles never come round to it.
bool NextLookupIsNumberedOne()
{
    HWND sink = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const UINT answered = WM_USER + 100;
    static char entry[MAXGETHOSTSTRUCT];
    int started = 0;
    int done = 0;
    uintptr_t handle = 0;
    while (handle != 0xFFFF && started < 70000) {
        handle = reinterpret_cast<uintptr_t>(::WSAAsyncGetHostByName(sink, answered, "127.0.0.1", entry, sizeof entry));
        if (handle == 0)
            break;
        ++started;
        // A few at a time, each answered before the buffer is reused much.
        MSG message;
        while (started - done > 32 && GetMessageA(&message, sink, answered, answered) > 0)
            ++done;
    }
    MSG message;
    while (done < started && GetMessageA(&message, sink, answered, answered) > 0)
        ++done;
    DestroyWindow(sink);
    return handle == 0xFFFF;
}

TEST_F(Engine, ALateLookupNumberedOneIsNotTakenForADottedProbesOwnCompletion)
{
    REQUIRE_NAME_SERVER();
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    struct Case {
        const char *label;
        const char *lookedUp;  // by the probe closed before the dotted one began
    } cases[] = {
        {"the name's lookup fails after the dotted probe has connected", kSilentName},
        {"the name's answer comes about when the dotted probe's own does", kKnownName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (!NextLookupIsNumberedOne())
            GTEST_SKIP() << "this system's lookup handles never come round to 1";
        Idle();
        ASSERT_TRUE(StartAsScheduler(Service::DayTime, c.lookedUp));
        ASSERT_EQ(core.state.lookupHandle, reinterpret_cast<HANDLE>(1));
        ProbeCoreSteps(core).CloseServiceProbe(
            Service::DayTime);  // the scheduler's close at the next due time; the lookup goes on
        int accepted = daytime.Accepted();
        ASSERT_TRUE(StartAsScheduler(Service::DayTime, "127.0.0.1"));
        bool lateSeen = false;
        ASSERT_TRUE(PumpWatching(
            [&](MSG &message) {
                // The engine's own completion has lParam 0; Winsock's carry a length or an error.
                if (message.message == WM_PROBE_RESOLVED && message.wParam == 1 && message.lParam != 0)
                    lateSeen = true;
                return true;
            },
            [&] { return lateSeen && daytime.Accepted() > accepted; }, 20000));
        DrainMessages();
        EXPECT_EQ(Results(), AsReported("Socket Connected.."));
        EXPECT_EQ(Plan.sockets, 1) << "one socket, the dotted probe's";
        EXPECT_EQ(core.state.probeSocket.get(), Plan.created);
        EXPECT_TRUE(core.state.active[Service::DayTime]) << "still waiting for its reply";
        EXPECT_EQ(LogRecords(), 0) << "nothing of the name's lookup is reported";
        EXPECT_EQ(core.counters.FailureCount, 0);
        EXPECT_EQ(HostBoxText(), "first.example");
    }
}

TEST_F(Engine, AConnectCompletionWithWouldBlockCountsAsConnected)
{
    LoopbackServer knock(23, NeverAnswer());
    REQUIRE_LISTENING(knock);
    core.counters.FailureCount = 2;
    ASSERT_TRUE(StartAsScheduler(Service::Knock, "127.0.0.1"));
    int rewritten = 0;
    ASSERT_TRUE(PumpWatching(
        [&](MSG &message) {
            if (message.message == WM_PROBE_SOCKET && WSAGETSELECTEVENT(message.lParam) == FD_CONNECT) {
                message.lParam = WSAMAKESELECTREPLY(FD_CONNECT, WSAEWOULDBLOCK);
                ++rewritten;
            }
            return true;
        },
        [this] { return !core.state.active[Service::Knock]; }));
    DrainMessages();
    EXPECT_EQ(rewritten, 1);
    EXPECT_EQ(core.counters.FailureCount, 0);
    EXPECT_STREQ(core.texts.LocalAddress, "127.0.0.1");
    EXPECT_EQ(Results(), AsReported("Socket Connected.."));
    EXPECT_EQ(LogRecords(), 0);
    EXPECT_EQ(HostBoxText(), "second.example");
}

TEST_F(Engine, SocketEventsOtherThanReadWriteAndConnectAreIgnored)
{
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, "127.0.0.1"));
    ASSERT_TRUE(PumpUntil([&] { return Results() == AsReported("Socket Connected.."); }));
    DrainMessages();
    front.notes.clear();
    const std::string results = Results();
    const ProbeCounters counters = core.counters;
    const SOCKET open = core.state.probeSocket.get();
    struct Case {
        WORD event;
        WORD error;
    } cases[] = {{0, 0},  {FD_OOB, 0}, {FD_ACCEPT, 0}, {FD_CLOSE, 0}, {FD_CLOSE, 10054}, {3, 0},
                 {17, 0}, {18, 0},     {0x0101, 0},    {0x0110, 0},   {0x8000, 0},       {0xFFFF, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("event " + std::to_string(c.event) + " error " + std::to_string(c.error));
        SendSocketEvent(c.event, c.error);
        EXPECT_EQ(Results(), results);
        EXPECT_EQ(core.counters.SentCount, counters.SentCount);
        EXPECT_EQ(core.counters.ReceivedCount, counters.ReceivedCount);
        EXPECT_EQ(core.counters.FailureCount, counters.FailureCount);
        EXPECT_TRUE(core.state.active[Service::DayTime]);
        EXPECT_EQ(core.state.probeSocket.get(), open);
        EXPECT_TRUE(SocketIsOpen(open));
        EXPECT_EQ(HostBoxText(), "first.example");
        EXPECT_FALSE(front.Heard("tray"));
    }
}

TEST_F(Engine, TheCloseResetsTheConnection)
{
    LoopbackServer knock(23, SendAfterTheClose());
    REQUIRE_LISTENING(knock);
    ASSERT_TRUE(StartAsScheduler(Service::Knock, "127.0.0.1"));
    ASSERT_TRUE(PumpUntilClosed());
    knock.Release();
    ASSERT_TRUE(PumpUntil([&] { return knock.Finished() == 1; }));
    EXPECT_EQ(knock.Notes(), "send failed 10054") << "a graceful close would have taken the byte";
}

TEST_F(Engine, UnreadReplyDataIsDroppedAtTheClose)
{
    LoopbackServer daytime(13, SendAfterTheClose("a reply nobody reads\r\n"));
    REQUIRE_LISTENING(daytime);
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, "127.0.0.1"));
    // The read event never reaches the core: the reply stays unread until the close.
    auto dropReads = [](MSG &message) {
        return !(message.message == WM_PROBE_SOCKET && WSAGETSELECTEVENT(message.lParam) == FD_READ);
    };
    ASSERT_TRUE(PumpWatching(dropReads, [&] { return Results() == AsReported("Socket Connected.."); }));
    ASSERT_TRUE(SocketReadable(core.state.probeSocket.get())) << "the reply has arrived";
    ProbeCoreSteps(core).CloseServiceProbe(Service::DayTime);
    PumpWatching(
        dropReads, [] { return false; }, 50);
    EXPECT_EQ(Results(), AsReported("Socket Connected.."));
    EXPECT_EQ(core.counters.ReceivedCount, 0);
    EXPECT_FALSE(SocketIsOpen(Plan.created));
    daytime.Release();
    ASSERT_TRUE(PumpUntil([&] { return daytime.Finished() == 1; }));
    EXPECT_EQ(daytime.Notes(), "send failed 10054");
}

TEST_F(Engine, ClosingWithoutASocketOnlyClearsTheFlags)
{
    front.results = "as it was";
    for (bool &flag : core.state.active)
        flag = true;
    ProbeCoreSteps(core).CloseProbe();
    for (int service = 0; service < kServiceCount; ++service)
        EXPECT_FALSE(core.state.active[static_cast<Service>(service)]) << "service " << service;
    EXPECT_EQ(Results(), "as it was");
    EXPECT_EQ(LogRecords(), 0);
}

TEST_F(Engine, ANewProbeClosesTheSocketAnOlderProbeLeftOpen)
{
    LoopbackServer daytime(13, SendAfterTheClose());
    LoopbackServer www(80, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    REQUIRE_LISTENING(www);
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, "127.0.0.1"));
    ASSERT_TRUE(PumpUntil([&] { return Results() == AsReported("Socket Connected.."); }));
    SOCKET older = core.state.probeSocket.get();
    ASSERT_TRUE(StartAsScheduler(Service::WWW, "127.0.0.1"));  // the fifth probe is WWW whatever is open
    EXPECT_FALSE(SocketIsOpen(older)) << "its only handle would have been lost";
    EXPECT_TRUE(core.state.active[Service::DayTime]) << "the flags are the scheduler's";
    ASSERT_TRUE(PumpUntilClosed());
    daytime.Release();
    ASSERT_TRUE(PumpUntil([&] { return daytime.Finished() == 1; }));
    EXPECT_EQ(daytime.Notes(), "send failed 10054");
}

TEST_F(Engine, ManyProbesLeaveNoHandleBehind)
{
    LoopbackServer knock(23, NeverAnswer());
    LoopbackServer daytime(13, SendThenHold("Sat Jan  6 10:00:00 2024\r\n"));
    REQUIRE_LISTENING(knock);
    REQUIRE_LISTENING(daytime);
    // Connected and closed at once, a read exchange, and a refused connect (nothing on port 17).
    auto round = [&] {
        for (Service service : {Service::Knock, Service::DayTime, Service::Quote}) {
            if (!StartAsScheduler(service, "127.0.0.1") || !PumpUntilClosed())
                return false;
        }
        DrainMessages();
        return true;
    };
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(round()) << "warm-up round " << i;
    DWORD before = ProcessHandleCount();
    ASSERT_NE(before, 0u) << "no way to count the handles";
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(round()) << "round " << i;
    DWORD after = ProcessHandleCount();
    EXPECT_EQ(knock.Accepted(), 110);
    EXPECT_EQ(daytime.Accepted(), 110);
    EXPECT_EQ(core.counters.ReceivedCount, 2 * 110) << "each Knock at its start, each DayTime at its reply";
    // One socket kept per probe would be 300 handles; a few may come and go with the system's own work.
    EXPECT_LE(after, before + 5) << "before " << before << ", after " << after;
}

// The probe's messages share their numbers with the dialog manager's own requests (WM_USER + 1 is
// the one that names the default button): the window takes them as its own, so a probe leaves the
// default button and the keyboard as they were.
TEST_F(EngineInTheWindow, AProbesMessagesLeaveTheDefaultButtonAlone)
{
    LoopbackServer knock(23, NeverAnswer());
    REQUIRE_LISTENING(knock);
    HWND go = GetDlgItem(window, IDC_TETHER_GO);
    HWND stop = GetDlgItem(window, IDC_TETHER_STOP);
    EnableWindow(stop, TRUE);  // as while probing: a stopped window's Stop is off and takes no focus
    SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stop), TRUE);
    ASSERT_EQ(GetFocus(), stop);
    LRESULT defaultBefore = SendMessageA(window, DM_GETDEFID, 0, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(StartAsScheduler(Service::Knock, "127.0.0.1"));
        ASSERT_TRUE(PumpUntilClosed());
        DrainMessages();
    }
    EXPECT_EQ(SendMessageA(window, DM_GETDEFID, 0, 0), defaultBefore) << "the last probe's socket was " << Plan.created;
    EXPECT_TRUE(SendMessageA(stop, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
        << "the focused Stop is still the default";
    EnableWindow(go, FALSE);
    PressKey(window, VK_RETURN);
    EXPECT_TRUE(IsWindowEnabled(go)) << "Enter pressed the focused Stop";
}

// Socket events that name no socket of the open probe: another socket's, or any when no probe is
// open (the closed probe's connect ending after its close). None shows, counts, rotates or closes.
TEST_F(Engine, SocketEventsOfAnotherSocketOrOfNoOpenProbeAreIgnored)
{
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, "127.0.0.1"));
    ASSERT_TRUE(PumpUntil([&] { return Results() == AsReported("Socket Connected.."); }));
    DrainMessages();
    const SOCKET open = core.state.probeSocket.get();
    const SOCKET other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(other, INVALID_SOCKET);
    struct Case {
        const char *label;
        bool probeOpen;
        SOCKET named;
        WORD event;
        WORD error;
    } cases[] = {
        {"another socket's read", true, other, FD_READ, 0},
        {"another socket's write", true, other, FD_WRITE, 0},
        {"another socket's connect", true, other, FD_CONNECT, 0},
        {"another socket's failed connect", true, other, FD_CONNECT, 10061},
        {"a closed probe's connect", false, open, FD_CONNECT, 0},
        {"a closed probe's failed connect", false, open, FD_CONNECT, 10061},
        {"a closed probe's read", false, open, FD_READ, 0},
        {"no socket's connect, no probe open", false, INVALID_SOCKET, FD_CONNECT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.probeOpen && core.state.active[Service::DayTime])
            ProbeCoreSteps(core).CloseServiceProbe(Service::DayTime);
        front.notes.clear();
        core.counters.FailureCount = 2;
        const std::string results = Results();
        const ProbeCounters counters = core.counters;
        SendMessageA(front.EventWindow(), WM_PROBE_SOCKET, static_cast<WPARAM>(c.named),
                     WSAMAKESELECTREPLY(c.event, c.error));
        DrainMessages();
        EXPECT_EQ(Results(), results);
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_EQ(core.counters.SentCount, counters.SentCount);
        EXPECT_EQ(core.counters.ReceivedCount, counters.ReceivedCount);
        EXPECT_EQ(core.counters.FailureCount, 2);
        EXPECT_EQ(HostBoxText(), "first.example");
        EXPECT_FALSE(front.Heard("tray"));
        if (c.probeOpen) {
            EXPECT_TRUE(core.state.active[Service::DayTime]);
            EXPECT_EQ(core.state.probeSocket.get(), open);
            EXPECT_TRUE(SocketIsOpen(open));
        }
    }
    closesocket(other);
}

// Stop while the connect is under way: its completion arrives after the probe was closed.
TEST_F(EngineInTheWindow, StopWhileAConnectIsOutstandingShowsAndCountsNothingAfter)
{
    struct Case {
        const char *label;
        Service service;
        uint16_t port;
    } cases[] = {{"Knock", Service::Knock, 23},
                 {"DayTime", Service::DayTime, 13},
                 {"a connect that is refused", Service::Quote, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<LoopbackServer> server;
        if (c.port != 0) {
            server.reset(new LoopbackServer(c.port, NeverAnswer()));
            REQUIRE_LISTENING(*server);
        }
        Idle();
        App.tray.iconShown = true;
        Seen.tray.clear();
        App.core.counters.FailureCount = 1;
        ASSERT_TRUE(StartAsScheduler(c.service, "127.0.0.1"));
        MSG connected;
        ASSERT_TRUE(HoldConnectCompletion(connected));
        EXPECT_EQ(Results(), AsReported("Connecting Socket.."));
        SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
        EXPECT_FALSE(SocketIsOpen(Plan.created)) << "Stop closed the probe";
        Seen.tray.clear();  // Stop's own tip, that probing stopped; nothing may follow it
        PostMessageA(window, connected.message, connected.wParam, connected.lParam);
        DrainMessages();
        EXPECT_EQ(Results(), AsReported("Connecting Socket..")) << "nothing shown after the Stop";
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_EQ(App.core.counters.FailureCount, 1) << "neither counted nor cleared";
        EXPECT_EQ(HostBoxText(), "first.example");
        EXPECT_TRUE(Seen.tray.empty());
        EXPECT_EQ(App.core.state.probeSocket.get(), INVALID_SOCKET);
        App.tray.iconShown = false;
    }
}

// A lookup abandoned with its probe goes on under Wine (its cancel does nothing) and writes its
// answer whenever it ends, also after the next probe's lookup has written its own. Played by the
// test: the abandoned lookup answers 127.0.0.2, where nothing listens, after the live one answered.
TEST_F(Engine, AnAbandonedLookupNeverWritesTheAnswerTheLiveOneReads)
{
    REQUIRE_NAME_SERVER();
    LoopbackServer daytime(13, NeverAnswer());
    REQUIRE_LISTENING(daytime);
    Plan.playFirstLookup = true;
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, kKnownName));
    ASSERT_EQ(core.state.lookupHandle, kPlayedLookup);
    ProbeCoreSteps(core).CloseServiceProbe(Service::DayTime);  // the scheduler's close at the next due time
    EXPECT_EQ(core.state.lookupHandle, nullptr) << "a closed probe's lookup is forgotten";
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, kKnownName));
    HANDLE live = core.state.lookupHandle;
    ASSERT_NE(live, nullptr);

    MSG liveAnswer = {};
    ASSERT_TRUE(PumpWatching(
        [&](MSG &message) {
            if (message.message != WM_PROBE_RESOLVED || message.wParam != reinterpret_cast<WPARAM>(live))
                return true;
            liveAnswer = message;
            return false;
        },
        [&] { return liveAnswer.message != 0; }));
    int length = WriteAnswer(Plan.playedBuffer, "127.0.0.2");
    PostMessageA(front.EventWindow(), WM_PROBE_RESOLVED, reinterpret_cast<WPARAM>(kPlayedLookup),
                 WSAMAKEASYNCREPLY(length, 0));
    PostMessageA(front.EventWindow(), liveAnswer.message, liveAnswer.wParam, liveAnswer.lParam);
    ASSERT_TRUE(PumpUntil([&] {
        return Results() != AsReported("Connecting Socket..") && Results() != AsReported("Resolving host address..");
    }));
    DrainMessages();
    EXPECT_EQ(Results(), AsReported("Socket Connected.."));
    EXPECT_EQ(core.state.remoteAddress.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_TRUE(PumpUntil([&] { return daytime.Accepted() == 1; }));
    EXPECT_EQ(LogRecords(), 0);
    EXPECT_EQ(Plan.sockets, 1);
}

// A peer that keeps sending: the close reads at most 64 KiB of it and resets the connection, so
// the window is free while the peer still sends. The peer stops after 32 MiB at the latest, so that
// a close that drained everything would show as a peer that could send it all.
ConnectionHandler StreamUntilRefused()
{
    return [](SOCKET connection, LoopbackServer &server) {
        const std::string chunk(16 * 1024, 's');
        size_t sent = 0;
        while (sent < 32u * 1024 * 1024 && !server.Stopping()) {
            int got = send(connection, chunk.data(), static_cast<int>(chunk.size()), 0);
            if (got <= 0) {
                server.Note("refused after it began");
                return;
            }
            sent += static_cast<size_t>(got);
        }
        server.Note("sent it all");
    };
}

TEST_F(Engine, TheCloseLeavesAPeerThatKeepsSending)
{
    LoopbackServer daytime(13, StreamUntilRefused());
    REQUIRE_LISTENING(daytime);
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, "127.0.0.1"));
    // The read event reads the first 255 bytes, then closes the probe.
    ASSERT_TRUE(PumpUntilClosed());
    DrainMessages();
    EXPECT_EQ(core.counters.ReceivedCount, 1) << "its first 255 bytes were read as the reply";
    ASSERT_TRUE(PumpUntil([&] { return daytime.Finished() == 1; }, 20000));
    EXPECT_EQ(daytime.Notes(), "refused after it began");
    EXPECT_FALSE(SocketIsOpen(Plan.created));
}

// The close resets the connection also when a linger time has been kept for the socket.
TEST_F(Engine, TheCloseResetsEvenWithALingerTimeKept)
{
    LoopbackServer daytime(13, SendAfterTheClose());
    REQUIRE_LISTENING(daytime);
    ASSERT_TRUE(StartAsScheduler(Service::DayTime, "127.0.0.1"));
    ASSERT_TRUE(PumpUntil([&] { return Results() == AsReported("Socket Connected.."); }));
    linger kept = {};
    kept.l_onoff = 0;
    kept.l_linger = 5;
    ASSERT_EQ(setsockopt(core.state.probeSocket.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&kept),
                         sizeof kept),
              0);
    ProbeCoreSteps(core).CloseServiceProbe(Service::DayTime);
    daytime.Release();
    ASSERT_TRUE(PumpUntil([&] { return daytime.Finished() == 1; }));
    EXPECT_EQ(daytime.Notes(), "send failed 10054") << "a graceful close would have taken the byte";
}

}  // namespace
