// The service exchanges against servers on 127.0.0.1 on the services' own ports: what each read
// shows and how far its message travels, the Finger query on the wire, the Time reply turned into
// the clock setting (recorded, never made) and its text, and the dispatch of the read and write
// events.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/engine.h"
#include "probe/probe_state.h"
#include "probe/services.h"
#include "resources/resource.h"
#include "tests/support/peers.h"

namespace {

std::vector<SYSTEMTIME> Clocks;

// Refuses as for an account without the right to set the clock, which must go unnoticed.
BOOL WINAPI RecordClock(const SYSTEMTIME *time)
{
    Clocks.push_back(*time);
    return FALSE;
}

int SelectCalls = 0;
int FailingSelect = 0;
int PASCAL CountedSelect(SOCKET s, HWND window, u_int message, long events)
{
    if (++SelectCalls == FailingSelect) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return ::WSAAsyncSelect(s, window, message, events);
}

std::string Bytes(const char *data, size_t length) { return std::string(data, length); }

std::string Count32(uint32_t count)
{
    const char bytes[4] = {static_cast<char>(count >> 24), static_cast<char>(count >> 16), static_cast<char>(count >> 8),
                           static_cast<char>(count)};
    return Bytes(bytes, 4);
}

std::string Pattern(size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

// Reads the query line, then closes without answering.
ConnectionHandler ReadQueryThenClose()
{
    return [](SOCKET connection, LoopbackServer &server) {
        char chunk[128];
        if (WaitReadable(connection, server)) {
            int got = recv(connection, chunk, sizeof chunk, 0);
            if (got > 0)
                server.Record(chunk, static_cast<size_t>(got));
        }
    };
}

class Services : public ProbeTest {
  protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        Clocks.clear();
        SelectCalls = 0;
        FailingSelect = 0;
        Platform.SetLocalTime = RecordClock;
        Platform.WSAAsyncSelect = CountedSelect;
    }

    static bool HoldBackReads(MSG &message)
    {
        return !(message.message == WM_PROBE_SOCKET && WSAGETSELECTEVENT(message.lParam) == FD_READ);
    }

    // Starts the probe against 127.0.0.1 as the scheduler would and pumps, holding back the read
    // events, until its connection is open (for Finger: until the query has gone or failed).
    bool OpenExchange(Service service, const char *host = "127.0.0.1")
    {
        if (Probe.state.probeSocket != INVALID_SOCKET)
            CloseProbe(Probe.state.probeSocket);
        DrainMessages();
        SelectCalls = 0;
        Probe.StatusText[0] = '\0';
        int32_t sent = Probe.counters.SentCount;
        if (!StartAsScheduler(service, host))
            return false;
        return PumpWatching(HoldBackReads, [&] {
            if (service == Finger)
                return Probe.counters.SentCount == sent + 2 || Probe.StatusText[0] == 'S';  // "Sent ..." or "Send ..."
            return Results() == AsReported("Socket Connected..");
        });
    }

    // Runs the read exchange as the read event would, once what the server gives has arrived.
    void ReadWhenArrived(bool waitForArrival = true)
    {
        if (waitForArrival) {
            EXPECT_TRUE(SocketReadable(Probe.state.probeSocket)) << "nothing arrived from the server";
        }
        // What the read changes is told apart from what the connection did.
        DeleteFileA((directory + "\\MYIP.TXT").c_str());
        SetWindowTextA(window, "before the read");
        SendSocketEvent(FD_READ);
        DrainMessages();
    }

    bool IpFileWritten() { return FileExists(directory + "\\MYIP.TXT"); }
    bool TitleUpdated()
    {
        char title[200] = {};
        GetWindowTextA(window, title, sizeof title);
        return strcmp(title, "before the read") != 0;
    }

    void ExpectClosedAndRotated(Service service)
    {
        EXPECT_FALSE(Probe.state.active[service]);
        EXPECT_EQ(Probe.state.probeSocket, INVALID_SOCKET);
        EXPECT_EQ(HostBoxText(), "second.example");
    }

    void Reset()
    {
        if (Probe.state.probeSocket != INVALID_SOCKET)
            CloseProbe(Probe.state.probeSocket);
        for (bool &flag : Probe.state.active)
            flag = false;
        DrainMessages();
        DeleteFileA((directory + "\\tether.err").c_str());
        SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_SETCURSEL, 0, 0);
        Probe.counters = ProbeCounters{};
        Clocks.clear();
    }
};

std::string Described(int code, const char *text) { return "Winsock code #" + std::to_string(code) + " " + text + " first.example"; }

TEST_F(Services, EachServiceHasItsPort)
{
    struct Case {
        Service service;
        uint16_t port;
    } cases[] = {{Knock, 23}, {DayTime, 13}, {Time, 37}, {Quote, 17}, {Finger, 79}, {Users, 11}, {WWW, 80}};
    for (const Case &c : cases)
        EXPECT_EQ(ServicePort(c.service), c.port) << "service " << c.service;
}

// ---- the text services

struct TextServiceCase {
    Service service;
    const char *successFormat;  // with the host and the reply
    const char *errorLead;
    const char *errorTail;
    bool reports;    // through ReportStatus: IP file, title, log
    bool showsBare;  // the results text ends as the bare message
};

const TextServiceCase kTextServices[] = {
    {DayTime, "Time from %s: %s", "Recv ", "; service probably not running", true, false},
    {Finger, "Fingered %s, got %s", "Recv ", "; finger probably not running", true, true},
    {Quote, "Quote from %s: %s", "Recv ", "; service probably not running", false, true},
    {Users, "Users from %s: %s", "User Recv ", "; service probably not running", false, true},
};

// A read that fails for real: the probe's socket no longer receives.
void StopReceiving() { shutdown(Probe.state.probeSocket, 0); }

std::string Compose(const char *format, const std::string &host, const std::string &reply)
{
    std::string composed = format;
    composed.replace(composed.find("%s"), 2, host);
    composed.replace(composed.find("%s"), 2, reply);
    return composed;
}

TEST_F(Services, TextRepliesAreShownAsFarAsEachServiceReports)
{
    struct Reply {
        const char *label;
        std::string sent;
        std::string shown;
        bool peerCloses;
    } replies[] = {
        {"a reply", "Sat Jan  6 10:00:00 2024\r\n", "Sat Jan  6 10:00:00 2024\r\n", false},
        {"more than 255 bytes: the first 255", Pattern(600), Pattern(255), false},
        {"64 KiB: the first 255, the rest dropped at the close", Pattern(65536), Pattern(255), false},
        {"a NUL byte ends it", Bytes("before\0after", 12), "before", false},
        {"the peer closes without sending", "", "", true},
    };
    for (const TextServiceCase &kind : kTextServices) {
        for (const Reply &reply : replies) {
            SCOPED_TRACE("port " + std::to_string(ServicePort(kind.service)) + ", " + reply.label);
            ConnectionHandler handler;
            if (kind.service == Finger)
                handler = reply.peerCloses ? ReadQueryThenClose() : AnswerQuery(reply.sent);
            else
                handler = reply.peerCloses ? CloseAtOnce() : SendThenHold(reply.sent);
            LoopbackServer server(ServicePort(kind.service), handler);
            REQUIRE_LISTENING(server);
            Reset();
            ASSERT_TRUE(OpenExchange(kind.service));
            ReadWhenArrived();
            std::string message = Compose(kind.successFormat, "127.0.0.1", reply.shown);
            EXPECT_EQ(std::string(Probe.StatusText), message);
            EXPECT_EQ(Results(), kind.showsBare ? message : AsReported(message));
            EXPECT_EQ(IpFileWritten(), kind.reports);
            EXPECT_EQ(TitleUpdated(), kind.reports);
            EXPECT_EQ(LogRecords(), 0);
            EXPECT_EQ(Probe.counters.ReceivedCount, 1);
            EXPECT_EQ(ControlText(window, IDC_TETHER_RECEIVED), "1");
            ExpectClosedAndRotated(kind.service);
        }
    }
}

// A read service's probe succeeds when its reply is read, and only that ends a run of failures: a
// connection that opens, a read that would block or fails, a Time reply that is no time end nothing
// (nor are they failures).
TEST_F(Services, OnlyAReplyReadEndsARunOfFailures)
{
    enum class Read { Reply, Failing, None };
    struct Case {
        const char *label;
        Service service;
        const char *reply;  // nullptr: the server never answers
        size_t length;
        Read read;
        int32_t failuresAfter;
    } cases[] = {
        {"a DayTime reply", DayTime, "Sat Jan  6 10:00:00 2024\r\n", 26, Read::Reply, 0},
        {"an empty DayTime reply", DayTime, "", 0, Read::Reply, 0},
        {"a Time reply", Time, "\xE9\x4B\x1C\x00", 4, Read::Reply, 0},
        {"a Quote reply", Quote, "a quote\r\n", 9, Read::Reply, 0},
        {"a DayTime connection never answered", DayTime, nullptr, 0, Read::None, 2},
        {"a Quote read that would block", Quote, nullptr, 0, Read::Reply, 2},
        {"a DayTime read that fails", DayTime, nullptr, 0, Read::Failing, 2},
        {"a Time reply of four zero bytes", Time, "\0\0\0\0", 4, Read::Reply, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server(ServicePort(c.service),
                              c.reply == nullptr ? NeverAnswer() : c.length == 0 ? CloseAtOnce() : SendThenHold(std::string(c.reply, c.length)));
        REQUIRE_LISTENING(server);
        Reset();
        Probe.counters.FailureCount = 2;
        ASSERT_TRUE(OpenExchange(c.service));
        EXPECT_EQ(Probe.counters.FailureCount, 2) << "connected, not yet answered";
        if (c.read == Read::Failing)
            StopReceiving();
        if (c.read != Read::None)
            ReadWhenArrived(c.reply != nullptr);
        EXPECT_EQ(Probe.counters.FailureCount, c.failuresAfter);
    }
}

TEST_F(Services, AReadThatWouldBlockShowsWhatEachServiceShows)
{
    for (const TextServiceCase &kind : kTextServices) {
        SCOPED_TRACE("port " + std::to_string(ServicePort(kind.service)));
        LoopbackServer server(ServicePort(kind.service), NeverAnswer());
        REQUIRE_LISTENING(server);
        Reset();
        ASSERT_TRUE(OpenExchange(kind.service));
        CopyField(Probe.StatusText, "the previous probe's result");
        std::string before = Probe.StatusText;
        ReadWhenArrived(false);
        switch (kind.service) {
        case DayTime:
            EXPECT_EQ(Results(), "Reading") << "nothing more";
            EXPECT_EQ(std::string(Probe.StatusText), before);
            EXPECT_EQ(LogRecords(), 0);
            break;
        case Finger:
            EXPECT_STREQ(Probe.StatusText, "Recv is blocking..");
            EXPECT_EQ(Results(), "Recv is blocking..");
            EXPECT_TRUE(Logged("Recv is blocking.."));
            break;
        default:
            EXPECT_EQ(Results(), "the previous probe's result") << "the last message composed, again";
            EXPECT_EQ(std::string(Probe.StatusText), before);
            EXPECT_EQ(LogRecords(), 0);
            break;
        }
        EXPECT_EQ(Probe.counters.ReceivedCount, 0);
        ExpectClosedAndRotated(kind.service);
    }
}

TEST_F(Services, AFailedReadIsReportedAsFarAsEachServiceReports)
{
    for (const TextServiceCase &kind : kTextServices) {
        SCOPED_TRACE("port " + std::to_string(ServicePort(kind.service)));
        LoopbackServer server(ServicePort(kind.service), NeverAnswer());
        REQUIRE_LISTENING(server);
        Reset();
        ASSERT_TRUE(OpenExchange(kind.service));
        StopReceiving();
        ReadWhenArrived(false);
        std::string message =
            std::string(kind.errorLead) + Described(10058, "can't send after socket shutdown") + kind.errorTail;
        EXPECT_EQ(std::string(Probe.StatusText), message);
        EXPECT_EQ(Results(), kind.showsBare ? message : AsReported(message));
        EXPECT_EQ(Logged(message), kind.reports);
        EXPECT_EQ(LogRecords(), kind.reports ? 1 : 0);
        EXPECT_EQ(Probe.counters.ReceivedCount, 0);
        ExpectClosedAndRotated(kind.service);
    }
}

TEST_F(Services, AFailedReadIsNotLoggedWhenErrorsAreNotLogged)
{
    LoopbackServer server(13, NeverAnswer());
    REQUIRE_LISTENING(server);
    App.settings.LogErrors = 0;
    ASSERT_TRUE(OpenExchange(DayTime));
    StopReceiving();
    ReadWhenArrived(false);
    EXPECT_EQ(Results(),
              AsReported("Recv " + Described(10058, "can't send after socket shutdown") + "; service probably not running"));
    EXPECT_EQ(LogRecords(), 0);
}

TEST_F(Services, TheLongestMessageFitsWhole)
{
    REQUIRE_NAME_SERVER();
    LoopbackServer server(79, AnswerQuery(Pattern(300)));
    REQUIRE_LISTENING(server);
    ASSERT_TRUE(OpenExchange(Finger, Name79().c_str()));
    ReadWhenArrived();
    std::string message = "Fingered " + Name79() + ", got " + Pattern(255);
    EXPECT_EQ(message.size(), 349u);
    EXPECT_EQ(std::string(Probe.StatusText), message);
    EXPECT_EQ(Results(), message);
}

// ---- Finger's query

TEST_F(Services, TheFingerQueryIsTheUserFieldAndCrLf)
{
    struct Case {
        const char *label;
        std::string user;
        std::string query;
    } cases[] = {
        {"an empty field asks for all users", "", "\r\n"},
        {"the default blank", " ", " \r\n"},
        {"a name", "nobody", "nobody\r\n"},
        {"39 characters are sent as 41 bytes", std::string(39, 'u'), std::string(39, 'u') + "\r\n"},
        {"a longer text is cut to 39", std::string(39, 'v') + "extra", std::string(39, 'v') + "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server(79, AnswerQuery("Login: nobody\r\n"));
        REQUIRE_LISTENING(server);
        Reset();
        SetDlgItemTextA(window, IDC_TETHER_USER, c.user.c_str());
        ASSERT_TRUE(OpenExchange(Finger));
        std::string sentText = "Sent " + std::to_string(c.query.size()) + " bytes to 127.0.0.1";
        EXPECT_STREQ(Probe.StatusText, sentText.c_str());
        EXPECT_EQ(Results(), AsReported(sentText));
        EXPECT_EQ(Probe.counters.SentCount, 2) << "one at the start, one for the query";
        EXPECT_EQ(ControlText(window, IDC_TETHER_SENT), "2");
        EXPECT_EQ(LogRecords(), 0);
        ReadWhenArrived();
        EXPECT_EQ(server.Received(), c.query);
        EXPECT_EQ(Results(), "Fingered 127.0.0.1, got Login: nobody\r\n");
        EXPECT_EQ(Probe.counters.ReceivedCount, 1);
        EXPECT_EQ(Probe.counters.SentCount, 2);
        ExpectClosedAndRotated(Finger);
    }
}

TEST_F(Services, AFailedFingerSendLeavesTheProbeOpen)
{
    LoopbackServer server(79, ResetAtOnce());
    REQUIRE_LISTENING(server);
    if (Probe.state.probeSocket != INVALID_SOCKET)
        CloseProbe(Probe.state.probeSocket);
    ASSERT_TRUE(StartAsScheduler(Finger, "127.0.0.1"));
    // The write event is held back until the server's reset has arrived.
    auto holdBack = [](MSG &message) {
        return !(message.message == WM_PROBE_SOCKET && (WSAGETSELECTEVENT(message.lParam) == FD_READ ||
                                                        WSAGETSELECTEVENT(message.lParam) == FD_WRITE));
    };
    ASSERT_TRUE(PumpWatching(holdBack, [&] { return Results() == AsReported("Socket Connected.."); }));
    ASSERT_TRUE(SocketReadable(Probe.state.probeSocket));
    SendSocketEvent(FD_WRITE);
    std::string message = "Send " + Described(10054, "conn reset by host");
    EXPECT_STREQ(Probe.StatusText, message.c_str());
    EXPECT_EQ(Results(), AsReported(message));
    EXPECT_TRUE(Logged(message));
    EXPECT_EQ(Probe.counters.SentCount, 1);
    EXPECT_TRUE(Probe.state.active[Finger]) << "open until a reply or the next due time";
    EXPECT_TRUE(SocketIsOpen(Probe.state.probeSocket));
    EXPECT_EQ(HostBoxText(), "first.example");
}

TEST_F(Services, AFailedSelectionAfterTheQueryIsReported)
{
    LoopbackServer server(79, AnswerQuery("Login: nobody\r\n"));
    REQUIRE_LISTENING(server);
    FailingSelect = 3;  // the connect's, the open connection's, then the one for the reply alone
    SetDlgItemTextA(window, IDC_TETHER_USER, "nobody");
    ASSERT_TRUE(OpenExchange(Finger));
    std::string message = Described(10022, "invalid op") + ": Couldn't start WSAAsynchSelect.";
    EXPECT_STREQ(Probe.StatusText, message.c_str());
    EXPECT_TRUE(Logged(message));
    EXPECT_EQ(Probe.counters.SentCount, 2) << "the query went all the same";
    ReadWhenArrived();
    EXPECT_EQ(Results(), "Fingered 127.0.0.1, got Login: nobody\r\n");
}

// ---- Time

struct TimeCase {
    const char *label;
    uint32_t count;
    const char *zone;
    const char *text;      // without the zone name
    const char *zoneName;  // the name the zone gives that time
    int isDaylight;
    SYSTEMTIME clock;      // year, month, day of week, day, hour, minute, second, ms
};

TEST_F(Services, ATimeReplySetsTheClockAndShowsTheLocalTime)
{
    const TimeCase cases[] = {
        {"the count 2208988800 is 1970 began", 2208988800u, "GMT0", "Thu Jan 01 00:00:00 1970", "GMT", 0,
         {1970, 1, 4, 1, 0, 0, 0, 0}},
        {"a zone east of UTC", 2208988800u, "JST-9", "Thu Jan 01 09:00:00 1970", "JST", 0,
         {1970, 1, 4, 1, 9, 0, 0, 0}},
        {"PST8PST in winter", 3914308800u, "PST8PST", "Mon Jan 15 04:00:00 2024", "PST", 0,
         {2024, 1, 1, 15, 4, 0, 0, 0}},
        {"PST8PDT in summer: daylight saving as the run-time applies it", 3928988800u, "PST8PDT",
         "Wed Jul 03 02:46:40 2024", "PDT", 1, {2024, 7, 3, 3, 2, 46, 40, 0}},
        {"the last count before the 2036 wrap", 4294967295u, "GMT0", "Thu Feb 07 06:28:15 2036", "GMT", 0,
         {2036, 2, 4, 7, 6, 28, 15, 0}},
        {"a count past the 2036 wrap", 100u, "GMT0", "Thu Feb 07 06:29:56 2036", "GMT", 0,
         {2036, 2, 4, 7, 6, 29, 56, 0}},
        {"past the signed 32-bit end in 2038", 61505152u, "GMT0", "Tue Jan 19 03:14:08 2038", "GMT", 0,
         {2038, 1, 2, 19, 3, 14, 8, 0}},
        {"the last second an unsigned count reaches, in 2106", 2208988799u, "GMT0", "Sun Feb 07 06:28:15 2106", "GMT",
         0, {2106, 2, 0, 7, 6, 28, 15, 0}},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server(37, SendThenHold(Count32(c.count)));
        REQUIRE_LISTENING(server);
        Reset();
        SetDlgItemTextA(window, IDC_TETHER_TIMEZONE, c.zone);
        ASSERT_TRUE(OpenExchange(Time));
        ReadWhenArrived();

        ASSERT_EQ(Clocks.size(), 1u);
        const SYSTEMTIME &set = Clocks[0];
        EXPECT_EQ(set.wYear, c.clock.wYear);
        EXPECT_EQ(set.wMonth, c.clock.wMonth);
        EXPECT_EQ(set.wDayOfWeek, c.clock.wDayOfWeek);
        EXPECT_EQ(set.wDay, c.clock.wDay);
        EXPECT_EQ(set.wHour, c.clock.wHour);
        EXPECT_EQ(set.wMinute, c.clock.wMinute);
        EXPECT_EQ(set.wSecond, c.clock.wSecond);
        EXPECT_EQ(set.wMilliseconds, 0);
        EXPECT_EQ(std::string(getenv("TZ")), c.zone);

        // The zone name is the run-time library's: Windows keeps three letters, Wine's two.
        std::string zoneName = _tzname[c.isDaylight];
        EXPECT_FALSE(zoneName.empty());
        EXPECT_EQ(std::string(c.zoneName).compare(0, zoneName.size(), zoneName), 0) << zoneName;
        std::string message = std::string("Time from 127.0.0.1: ") + c.text + " " + zoneName;
        EXPECT_EQ(std::string(Probe.StatusText), message) << "a refused clock setting goes unnoticed";
        EXPECT_EQ(Results(), AsReported(message));
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_EQ(Probe.counters.ReceivedCount, 1);
        EXPECT_EQ(ControlText(window, IDC_TETHER_RECEIVED), "1");
        ExpectClosedAndRotated(Time);
    }
}

TEST_F(Services, ATimeReplyThatIsNotFourBytesOfTimeSetsNothing)
{
    struct Case {
        const char *label;
        ConnectionHandler handler;
    } cases[] = {
        {"3 bytes", SendThenHold(Bytes("\xE9\x4B\x1C", 3))},
        {"4 zero bytes", SendThenHold(Bytes("\0\0\0\0", 4))},
        {"the peer closes without sending", CloseAtOnce()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server(37, c.handler);
        REQUIRE_LISTENING(server);
        Reset();
        SetDlgItemTextA(window, IDC_TETHER_TIMEZONE, "GMT0");
        ASSERT_TRUE(OpenExchange(Time));
        ReadWhenArrived();
        const std::string message = "Time from 127.0.0.1 didn't come in..";
        EXPECT_STREQ(Probe.StatusText, message.c_str());
        EXPECT_EQ(Results(), AsReported(message));
        EXPECT_TRUE(Logged(message));
        EXPECT_TRUE(Clocks.empty());
        EXPECT_EQ(Probe.counters.ReceivedCount, 0);
        ExpectClosedAndRotated(Time);
    }
}

TEST_F(Services, ATimeReadThatWouldBlockOrFailsSetsNothing)
{
    {
        SCOPED_TRACE("would block");
        LoopbackServer server(37, NeverAnswer());
        REQUIRE_LISTENING(server);
        Reset();
        ASSERT_TRUE(OpenExchange(Time));
        CopyField(Probe.StatusText, "as it was");
        ReadWhenArrived(false);
        EXPECT_EQ(Results(), "Reading");
        EXPECT_STREQ(Probe.StatusText, "as it was");
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_TRUE(Clocks.empty());
        ExpectClosedAndRotated(Time);
    }
    {
        SCOPED_TRACE("a failed read");
        LoopbackServer server(37, NeverAnswer());
        REQUIRE_LISTENING(server);
        Reset();
        ASSERT_TRUE(OpenExchange(Time));
        StopReceiving();
        ReadWhenArrived(false);
        std::string message =
            "Recv " + Described(10058, "can't send after socket shutdown") + "; service probably not running";
        EXPECT_EQ(std::string(Probe.StatusText), message);
        EXPECT_EQ(Results(), AsReported(message));
        EXPECT_TRUE(Logged(message));
        EXPECT_TRUE(Clocks.empty());
        EXPECT_EQ(Probe.counters.ReceivedCount, 0);
        ExpectClosedAndRotated(Time);
    }
}

TEST_F(Services, TheTimeZoneFieldIsCutTo39Characters)
{
    LoopbackServer server(37, SendThenHold(Count32(2208988800u)));
    REQUIRE_LISTENING(server);
    const std::string zone = "GMT0" + std::string(40, 'Z');
    SetDlgItemTextA(window, IDC_TETHER_TIMEZONE, zone.c_str());
    ASSERT_TRUE(OpenExchange(Time));
    ReadWhenArrived();
    EXPECT_EQ(std::string(getenv("TZ")), zone.substr(0, 39));
    EXPECT_EQ(Clocks.size(), 1u);
}

// ---- dispatch

TEST_F(Services, TheReadEventRunsTheFirstActiveServiceInOrder)
{
    struct Case {
        const char *label;
        std::vector<Service> flags;
        std::string lead;
    } cases[] = {
        {"Finger before DayTime", {DayTime, Finger}, "Fingered 127.0.0.1, got "},
        {"DayTime before Time", {Time, DayTime}, "Time from 127.0.0.1: abcd"},
        {"Time before Quote", {Quote, Time}, "Time from 127.0.0.1: "},
        {"Quote before Users", {Users, Quote}, "Quote from 127.0.0.1: "},
        {"Users alone", {Users}, "Users from 127.0.0.1: "},
    };
    LoopbackServer server(13, SendThenHold("abcd\r\n"));
    REQUIRE_LISTENING(server);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        ASSERT_TRUE(OpenExchange(DayTime));
        ASSERT_TRUE(SocketReadable(Probe.state.probeSocket));
        for (bool &flag : Probe.state.active)
            flag = false;
        for (Service service : c.flags)
            Probe.state.active[service] = true;
        SendSocketEvent(FD_READ);
        EXPECT_EQ(std::string(Probe.StatusText).compare(0, c.lead.size(), c.lead), 0) << Probe.StatusText;
        for (int service = 0; service < ServiceCount; ++service)
            EXPECT_FALSE(Probe.state.active[service]) << "service " << service;
        EXPECT_EQ(HostBoxText(), "second.example") << "one exchange, one rotation";
        EXPECT_EQ(Probe.counters.ReceivedCount, 1);
    }
}

TEST_F(Services, ReadAndWriteEventsWithoutTheirServiceDoNothing)
{
    LoopbackServer server(13, SendThenHold("late\r\n"));
    REQUIRE_LISTENING(server);
    ASSERT_TRUE(OpenExchange(DayTime));
    SetDlgItemTextA(window, IDC_TETHER_RESULTS, "as it was");
    SendSocketEvent(FD_WRITE);  // only Finger writes
    EXPECT_EQ(Results(), "as it was");
    EXPECT_TRUE(Probe.state.active[DayTime]);

    SOCKET open = Probe.state.probeSocket;
    Probe.state.active[DayTime] = false;  // as after a close, with the event still queued
    SendSocketEvent(FD_READ);
    EXPECT_EQ(Results(), "as it was");
    EXPECT_TRUE(SocketIsOpen(open));
    EXPECT_EQ(HostBoxText(), "first.example");
    EXPECT_EQ(Probe.counters.ReceivedCount, 0);
}

TEST_F(Services, ClosingAServiceWhoseFlagIsClearStillClosesTheProbe)
{
    LoopbackServer server(13, NeverAnswer());
    REQUIRE_LISTENING(server);
    ASSERT_TRUE(OpenExchange(DayTime));
    SOCKET open = Probe.state.probeSocket;
    Probe.state.active[Users] = true;
    CloseServiceProbe(Quote);
    EXPECT_FALSE(SocketIsOpen(open));
    for (int service = 0; service < ServiceCount; ++service)
        EXPECT_FALSE(Probe.state.active[service]) << "service " << service;
}

}  // namespace
