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
#include "probe/probe_core.h"
#include "probe/probe_state.h"
#include "probe/service_texts.h"
#include "resources/resource.h"
#include "tests/support/peers.h"
#include "tests/support/probe_core_steps.h"
#include "tests/support/recording_front_end.h"

namespace {

// Each time handed to the replaced SetSystemTime, in call order, with refused ones included. SetUp
// and Reset empty it, so its size is the number of settings tried in the current case.
std::vector<SYSTEMTIME> Clocks;
bool ClockAccepted = true;  // else refused as for an account without the right to set the clock

// Stands in for Platform.SetSystemTime, so no test moves the real clock. The time is recorded
// before the answer is chosen: a refused setting still leaves one entry in Clocks, which tells
// "tried and refused" from "never tried".
BOOL WINAPI RecordClock(const SYSTEMTIME *time)
{
    Clocks.push_back(*time);
    if (ClockAccepted)
        return TRUE;
    // The same code is used by PrivilegeNotHeldText, so the reason the program shows can be
    // compared with the system's own text for it.
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
}

// SelectCalls counts the selections of one exchange and FailingSelect picks the one that fails.
// The count is raised before it is compared, so the first call is 1 and a FailingSelect of 0 lets
// them all through.
int SelectCalls = 0;
int FailingSelect = 0;
int PASCAL CountedSelect(SOCKET s, HWND window, u_int message, long events)
{
    // The failing call never reaches Winsock, so the socket keeps the event selection it had
    // before. The error is set by hand because the caller reads it with the failure.
    if (++SelectCalls == FailingSelect) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return ::WSAAsyncSelect(s, window, message, events);
}

// The length is passed explicitly because the replies hold NUL bytes: "before\0after" is 12 bytes
// here, where a plain conversion from the literal would stop after 6.
std::string Bytes(const char *data, size_t length) { return std::string(data, length); }

std::string Count32(uint32_t count)
{
    const char bytes[4] = {static_cast<char>(count >> 24), static_cast<char>(count >> 16),
                           static_cast<char>(count >> 8), static_cast<char>(count)};
    return Bytes(bytes, 4);
}

// The letters A to Z over and over, so a shorter pattern is the beginning of a longer one.
// Pattern(255) is therefore exactly what a read cut at 255 bytes keeps of Pattern(600), and it
// ends in 'U' (254 % 26 = 20).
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
    // The query is taken off the connection before the handler returns. Closing with unread bytes
    // can make TCP reset the connection, and the probe would then see an error instead of an
    // orderly end without data.
    return [](SOCKET connection, LoopbackServer &server) {
        char chunk[128];
        if (WaitReadable(connection, server)) {
            int got = recv(connection, chunk, sizeof chunk, 0);
            if (got > 0)
                server.Record(chunk, static_cast<size_t>(got));
        }
    };
}

class Services : public CoreTest {
  protected:
    void SetUp() override
    {
        // The base class goes first, so that nothing it sets up can replace the two hooks
        // installed below.
        CoreTest::SetUp();
        Clocks.clear();
        ClockAccepted = true;
        SelectCalls = 0;
        FailingSelect = 0;
        Platform.SetSystemTime = RecordClock;
        Platform.WSAAsyncSelect = CountedSelect;
    }

    // False means the message is held back. Without this the reply could be read while the pump is
    // still running, and the probe would be closed before the test has looked at the open
    // connection or prepared the read.
    static bool HoldBackReads(MSG &message)
    {
        return !(message.message == WM_PROBE_SOCKET && WSAGETSELECTEVENT(message.lParam) == FD_READ);
    }

    // Starts the probe against 127.0.0.1 as the scheduler would and pumps, holding back the read
    // events, until its connection is open (for Finger: until the query has gone or failed).
    bool OpenExchange(Service service, const char *host = "127.0.0.1")
    {
        if (core.state.probeSocket.get() != INVALID_SOCKET)
            ProbeCoreSteps(core).CloseProbe();
        DrainMessages();
        SelectCalls = 0;
        core.texts.StatusText[0] = '\0';
        int32_t sent = core.counters.SentCount;
        if (!StartAsScheduler(service, host))
            return false;
        return PumpWatching(HoldBackReads, [&] {
            if (service == Service::Finger)
                return core.counters.SentCount == sent + 2 ||
                    core.texts.StatusText[0] == 'S';  // "Sent ..." or "Send ..."
            return Results() == AsReported("Socket Connected..");
        });
    }

    // Runs the read exchange as the read event would, once what the server gives has arrived.
    void ReadWhenArrived(bool waitForArrival = true)
    {
        if (waitForArrival) {
            EXPECT_TRUE(SocketReadable(core.state.probeSocket.get())) << "nothing arrived from the server";
        }
        // What the read changes is told apart from what the connection did.
        records.ipFile.clear();
        CopyField(core.texts.Title, "before the read");
        front.title = "before the read";
        SendSocketEvent(FD_READ);
        DrainMessages();
    }

    bool IpFileWritten() { return !records.ipFile.empty(); }
    bool TitleUpdated() { return front.title != "before the read"; }

    // Every read ends the exchange, whatever its outcome: flag clear, socket gone, next host
    // chosen. The check for the second host works only if the case began with the first, which
    // Reset or a fresh fixture ensures.
    void ExpectClosedAndRotated(Service service)
    {
        EXPECT_FALSE(core.state.active[static_cast<Service>(service)]);
        EXPECT_EQ(core.state.probeSocket.get(), INVALID_SOCKET);
        EXPECT_EQ(HostBoxText(), "second.example");
    }

    void Reset()
    {
        ProbeCoreSteps(core).CloseProbe();
        DrainMessages();
        records.log.clear();
        front.host = front.hosts[0];
        core.counters = ProbeCounters{};
        Clocks.clear();
    }
};

std::string Described(int code, const char *text)
{
    return "Winsock code #" + std::to_string(code) + " " + text + " first.example";
}

TEST_F(Services, EachServiceHasItsPort)
{
    struct Case {
        Service service;
        uint16_t port;
    } cases[] = {{Service::Knock, 23},  {Service::DayTime, 13}, {Service::Time, 37}, {Service::Quote, 17},
                 {Service::Finger, 79}, {Service::Users, 11},   {Service::WWW, 80}};
    for (const Case &c : cases)
        EXPECT_EQ(ServicePort(c.service), c.port) << "service " << c.service;
}

// ---- the text services

struct TextServiceCase {
    Service service;
    // Holds two %s, filled by Compose in this order: the host, then the reply.
    const char *successFormat;  // with the host and the reply
    const char *errorLead;
    const char *errorTail;
    // Independent of showsBare. Finger has both set: its message goes to the IP file and title,
    // yet the results end as the plain message and not in the form AsReported gives.
    bool reports;    // through ReportStatus: IP file, title, log
    bool showsBare;  // the results text ends as the bare message
};

const TextServiceCase kTextServices[] = {
    {Service::DayTime, "Time from %s: %s", "Recv ", "; service probably not running", true, false},
    {Service::Finger, "Fingered %s, got %s", "Recv ", "; finger probably not running", true, true},
    {Service::Quote, "Quote from %s: %s", "Recv ", "; service probably not running", false, true},
    {Service::Users, "Users from %s: %s", "User Recv ", "; service probably not running", false, true},
};

// A read that fails for real: the probe's socket no longer receives.
void StopReceiving(SOCKET probe) { shutdown(probe, 0); }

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
        std::string shown;  // as the message holds it
        bool peerCloses;
        std::string inResults;  // as the results show it, when that differs
    } replies[] = {
        {"a reply", "Sat Jan  6 10:00:00 2024\r\n", "Sat Jan  6 10:00:00 2024\r\n", false, ""},
        {"more than 255 bytes: the first 255", Pattern(600), Pattern(255), false, ""},
        {"64 KiB: the first 255, the rest dropped at the close", Pattern(65536), Pattern(255), false, ""},
        {"a NUL byte ends it", Bytes("before\0after", 12), "before", false, ""},
        {"the peer closes without sending", "", "", true, ""},
        {"control bytes show as blanks, & as itself", "Q&A\x1b[2J\x07\x08\ttab\r\n", "Q&A\x1b[2J\x07\x08\ttab\r\n",
         false, "Q&A [2J  \ttab\r\n"},
    };
    for (const TextServiceCase &kind : kTextServices) {
        for (const Reply &reply : replies) {
            SCOPED_TRACE("port " + std::to_string(ServicePort(kind.service)) + ", " + reply.label);
            ConnectionHandler handler;
            if (kind.service == Service::Finger)
                handler = reply.peerCloses ? ReadQueryThenClose() : AnswerQuery(reply.sent);
            else
                handler = reply.peerCloses ? CloseAtOnce() : SendThenHold(reply.sent);
            LoopbackServer server(ServicePort(kind.service), handler);
            REQUIRE_LISTENING(server);
            Reset();
            ASSERT_TRUE(OpenExchange(kind.service));
            ReadWhenArrived();
            std::string message = Compose(kind.successFormat, "127.0.0.1", reply.shown);
            EXPECT_EQ(std::string(core.texts.StatusText), message);
            std::string shown =
                Compose(kind.successFormat, "127.0.0.1", reply.inResults.empty() ? reply.shown : reply.inResults);
            EXPECT_EQ(Results(), kind.showsBare ? shown : AsReported(shown));
            EXPECT_EQ(IpFileWritten(), kind.reports);
            EXPECT_EQ(TitleUpdated(), kind.reports);
            EXPECT_EQ(LogRecords(), 0);
            EXPECT_EQ(core.counters.ReceivedCount, 1);
            EXPECT_EQ(front.received, "1");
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
        {"a DayTime reply", Service::DayTime, "Sat Jan  6 10:00:00 2024\r\n", 26, Read::Reply, 0},
        {"an empty DayTime reply", Service::DayTime, "", 0, Read::Reply, 0},
        {"a Time reply", Service::Time, "\xE9\x4B\x1C\x00", 4, Read::Reply, 0},
        {"a Quote reply", Service::Quote, "a quote\r\n", 9, Read::Reply, 0},
        {"a DayTime connection never answered", Service::DayTime, nullptr, 0, Read::None, 2},
        {"a Quote read that would block", Service::Quote, nullptr, 0, Read::Reply, 2},
        {"a DayTime read that fails", Service::DayTime, nullptr, 0, Read::Failing, 2},
        {"a Time reply of four zero bytes", Service::Time, "\0\0\0\0", 4, Read::Reply, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server(ServicePort(c.service),
                              c.reply == nullptr  ? NeverAnswer()
                                  : c.length == 0 ? CloseAtOnce()
                                                  : SendThenHold(std::string(c.reply, c.length)));
        REQUIRE_LISTENING(server);
        Reset();
        core.counters.FailureCount = 2;
        ASSERT_TRUE(OpenExchange(c.service));
        EXPECT_EQ(core.counters.FailureCount, 2) << "connected, not yet answered";
        if (c.read == Read::Failing)
            StopReceiving(core.state.probeSocket.get());
        if (c.read != Read::None)
            ReadWhenArrived(c.reply != nullptr);
        EXPECT_EQ(core.counters.FailureCount, c.failuresAfter);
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
        CopyField(core.texts.StatusText, "the previous probe's result");
        std::string before = core.texts.StatusText;
        ReadWhenArrived(false);
        switch (kind.service) {
        case Service::DayTime:
            EXPECT_EQ(Results(), "Reading") << "nothing more";
            EXPECT_EQ(std::string(core.texts.StatusText), before);
            EXPECT_EQ(LogRecords(), 0);
            break;
        case Service::Finger:
            EXPECT_STREQ(core.texts.StatusText, "Recv is blocking..");
            EXPECT_EQ(Results(), "Recv is blocking..");
            EXPECT_TRUE(Logged("Recv is blocking.."));
            break;
        default:
            EXPECT_EQ(Results(), "the previous probe's result") << "the last message composed, again";
            EXPECT_EQ(std::string(core.texts.StatusText), before);
            EXPECT_EQ(LogRecords(), 0);
            break;
        }
        EXPECT_EQ(core.counters.ReceivedCount, 0);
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
        StopReceiving(core.state.probeSocket.get());
        ReadWhenArrived(false);
        std::string message =
            std::string(kind.errorLead) + Described(10058, "can't send after socket shutdown") + kind.errorTail;
        EXPECT_EQ(std::string(core.texts.StatusText), message);
        EXPECT_EQ(Results(), kind.showsBare ? message : AsReported(message));
        EXPECT_EQ(Logged(message), kind.reports);
        EXPECT_EQ(LogRecords(), kind.reports ? 1 : 0);
        EXPECT_EQ(core.counters.ReceivedCount, 0);
        ExpectClosedAndRotated(kind.service);
    }
}

TEST_F(Services, AFailedReadIsNotLoggedWhenErrorsAreNotLogged)
{
    LoopbackServer server(13, NeverAnswer());
    REQUIRE_LISTENING(server);
    front.settings.LogErrors = 0;
    ASSERT_TRUE(OpenExchange(Service::DayTime));
    StopReceiving(core.state.probeSocket.get());
    ReadWhenArrived(false);
    EXPECT_EQ(
        Results(),
        AsReported("Recv " + Described(10058, "can't send after socket shutdown") + "; service probably not running"));
    EXPECT_EQ(LogRecords(), 0);
}

TEST_F(Services, TheLongestMessageFitsWhole)
{
    REQUIRE_NAME_SERVER();
    LoopbackServer server(79, AnswerQuery(Pattern(300)));
    REQUIRE_LISTENING(server);
    ASSERT_TRUE(OpenExchange(Service::Finger, Name79().c_str()));
    ReadWhenArrived();
    std::string message = "Fingered " + Name79() + ", got " + Pattern(255);
    EXPECT_EQ(message.size(), 349u);
    EXPECT_EQ(std::string(core.texts.StatusText), message);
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
        front.user = c.user;
        ASSERT_TRUE(OpenExchange(Service::Finger));
        std::string sentText = "Sent " + std::to_string(c.query.size()) + " bytes to 127.0.0.1";
        EXPECT_STREQ(core.texts.StatusText, sentText.c_str());
        EXPECT_EQ(Results(), AsReported(sentText));
        EXPECT_EQ(core.counters.SentCount, 2) << "one at the start, one for the query";
        EXPECT_EQ(front.sent, "2");
        EXPECT_EQ(LogRecords(), 0);
        ReadWhenArrived();
        EXPECT_EQ(server.Received(), c.query);
        EXPECT_EQ(Results(), "Fingered 127.0.0.1, got Login: nobody\r\n");
        EXPECT_EQ(core.counters.ReceivedCount, 1);
        EXPECT_EQ(core.counters.SentCount, 2);
        ExpectClosedAndRotated(Service::Finger);
    }
}

TEST_F(Services, AFailedFingerSendLeavesTheProbeOpen)
{
    LoopbackServer server(79, ResetAtOnce());
    REQUIRE_LISTENING(server);
    if (core.state.probeSocket.get() != INVALID_SOCKET)
        ProbeCoreSteps(core).CloseProbe();
    ASSERT_TRUE(StartAsScheduler(Service::Finger, "127.0.0.1"));
    // The write event is held back until the server's reset has arrived.
    auto holdBack = [](MSG &message) {
        return !(message.message == WM_PROBE_SOCKET &&
                 (WSAGETSELECTEVENT(message.lParam) == FD_READ || WSAGETSELECTEVENT(message.lParam) == FD_WRITE));
    };
    ASSERT_TRUE(PumpWatching(holdBack, [&] { return Results() == AsReported("Socket Connected.."); }));
    ASSERT_TRUE(SocketReadable(core.state.probeSocket.get()));
    SendSocketEvent(FD_WRITE);
    std::string message = "Send " + Described(10054, "conn reset by host");
    EXPECT_STREQ(core.texts.StatusText, message.c_str());
    EXPECT_EQ(Results(), AsReported(message));
    EXPECT_TRUE(Logged(message));
    EXPECT_EQ(core.counters.SentCount, 1);
    EXPECT_TRUE(core.state.active[Service::Finger]) << "open until a reply or the next due time";
    EXPECT_TRUE(SocketIsOpen(core.state.probeSocket.get()));
    EXPECT_EQ(HostBoxText(), "first.example");
}

TEST_F(Services, AFailedSelectionAfterTheQueryIsReported)
{
    LoopbackServer server(79, AnswerQuery("Login: nobody\r\n"));
    REQUIRE_LISTENING(server);
    FailingSelect = 3;  // the connect's, the open connection's, then the one for the reply alone
    front.user = "nobody";
    ASSERT_TRUE(OpenExchange(Service::Finger));
    std::string message = Described(10022, "invalid op") + ": Couldn't start WSAAsynchSelect.";
    EXPECT_STREQ(core.texts.StatusText, message.c_str());
    EXPECT_TRUE(Logged(message));
    EXPECT_EQ(core.counters.SentCount, 2) << "the query went all the same";
    ReadWhenArrived();
    EXPECT_EQ(Results(), "Fingered 127.0.0.1, got Login: nobody\r\n");
}

// ---- Time

// Seconds since 1970 UTC by the computer's clock, read as Windows gives it.
int64_t ComputerSeconds()
{
    // Calls Windows directly and not through Platform, so the result stays the real time even when
    // a test has put a moved clock in place.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // Windows counts 100-nanosecond steps from 1601. The subtraction moves the start to 1970 and
    // the division leaves whole seconds, dropping the fraction.
    return static_cast<int64_t>((ticks - 116444736000000000ull) / 10000000ull);
}

// The Time protocol's count for seconds since 1970 (modulo 2^32, as it wraps in 2036).
uint32_t CountFor(int64_t secondsSince1970) { return static_cast<uint32_t>(secondsSince1970 + 2208988800ll); }

// The way back from ComputerSeconds: seconds to 1601-based ticks, split into two halves, then into
// calendar fields. No time zone takes part, so it serves as the expected UTC setting. UtcOf(0) is
// Thursday, 1 January 1970, 00:00:00.
SYSTEMTIME UtcOf(int64_t secondsSince1970)
{
    uint64_t ticks = static_cast<uint64_t>(secondsSince1970) * 10000000ull + 116444736000000000ull;
    FILETIME file = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc = {};
    FileTimeToSystemTime(&file, &utc);
    return utc;
}

// Compares field by field so that a failure names the part that is wrong. Milliseconds must be 0
// because a Time reply carries whole seconds only.
void ExpectClock(const SYSTEMTIME &set, const SYSTEMTIME &want)
{
    EXPECT_EQ(set.wYear, want.wYear);
    EXPECT_EQ(set.wMonth, want.wMonth);
    EXPECT_EQ(set.wDayOfWeek, want.wDayOfWeek);
    EXPECT_EQ(set.wDay, want.wDay);
    EXPECT_EQ(set.wHour, want.wHour);
    EXPECT_EQ(set.wMinute, want.wMinute);
    EXPECT_EQ(set.wSecond, want.wSecond);
    EXPECT_EQ(set.wMilliseconds, 0);
}

// Begins with the line break, so the reason stands on a second line. The tests use this: a status
// without "\r\n" is one whose clock was set.
const char kNotSet[] = "\r\nThe clock was not set: ";

// What the system says for an account without the right to set the clock.
std::string PrivilegeNotHeldText()
{
    // Stays empty if the system has no text for the code. An empty reason would make a comparison
    // meaningless, so the test that lists the reasons asserts first that it has one.
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  ERROR_PRIVILEGE_NOT_HELD, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages end in a line break, which would not match the reason at the end of the
    // status text, so trailing breaks and blanks are taken off.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

struct ShownTimeCase {
    const char *label;
    uint32_t count;
    const char *zone;
    const char *text;      // without the zone name
    const char *zoneName;  // the name the zone gives that time
    // Index into _tzname: 0 for the standard name, 1 for the daylight saving name.
    int isDaylight;
};

// These times are far from the computer's clock, so the clock is left alone; the text shows the
// received time in the field's zone all the same.
TEST_F(Services, ATimeReplyIsShownInTheTimeZoneFieldsZone)
{
    const ShownTimeCase cases[] = {
        {"the count 2208988800 is 1970 began", 2208988800u, "GMT0", "Thu Jan 01 00:00:00 1970", "GMT", 0},
        {"a zone east of UTC", 2208988800u, "JST-9", "Thu Jan 01 09:00:00 1970", "JST", 0},
        {"PST8PST in winter", 3914308800u, "PST8PST", "Mon Jan 15 04:00:00 2024", "PST", 0},
        {"PST8PDT in summer: daylight saving as the run-time applies it", 3928988800u, "PST8PDT",
         "Wed Jul 03 02:46:40 2024", "PDT", 1},
        {"a zone not of the TZ form is UTC with US summer rules", 3928988800u, "Europe/Berlin",
         "Wed Jul 03 10:46:40 2024", "ope", 1},
        {"a zone not of the TZ form in winter", 3914308800u, "Europe/Berlin", "Mon Jan 15 12:00:00 2024", "Eur", 0},
        {"UTC", 3928988800u, "UTC", "Wed Jul 03 09:46:40 2024", "UTC", 0},
        {"the last count before the 2036 wrap", 4294967295u, "GMT0", "Thu Feb 07 06:28:15 2036", "GMT", 0},
        {"a count past the 2036 wrap", 100u, "GMT0", "Thu Feb 07 06:29:56 2036", "GMT", 0},
        {"past the signed 32-bit end in 2038", 61505152u, "GMT0", "Tue Jan 19 03:14:08 2038", "GMT", 0},
        {"the last second an unsigned count reaches, in 2106", 2208988799u, "GMT0", "Sun Feb 07 06:28:15 2106", "GMT",
         0},
    };
    for (const ShownTimeCase &c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server(37, SendThenHold(Count32(c.count)));
        REQUIRE_LISTENING(server);
        Reset();
        front.zone = c.zone;
        ASSERT_TRUE(OpenExchange(Service::Time));
        std::string zoneName;
        // The zone name is the run-time library's: Windows keeps three letters, Wine's two. It is
        // read under the same zone, which the exchange does not leave in the environment.
        {
            std::string variable = std::string("TZ=") + c.zone;
            _putenv(variable.c_str());
            _tzset();
            zoneName = _tzname[c.isDaylight];
            _putenv("TZ=");
        }
        ReadWhenArrived();

        EXPECT_TRUE(Clocks.empty()) << "a time far from the computer's clock is not set";
        EXPECT_FALSE(zoneName.empty());
        EXPECT_EQ(std::string(c.zoneName).compare(0, zoneName.size(), zoneName), 0) << zoneName;
        std::string shown = std::string("Time from 127.0.0.1: ") + c.text + " " + zoneName;
        std::string status = core.texts.StatusText;
        EXPECT_EQ(status.substr(0, status.find("\r\n")), shown);
        EXPECT_NE(status.find(kNotSet), std::string::npos) << status;
        EXPECT_EQ(Results(), AsReported(status));
        EXPECT_EQ(core.counters.ReceivedCount, 1);
        EXPECT_EQ(front.received, "1");
        ExpectClosedAndRotated(Service::Time);
    }
}

// The reply is UTC, and so is what the clock is set to: the zone changes only the text shown.
TEST_F(Services, ATimeReplySetsTheClockToItsUtcWhateverTheZone)
{
    struct Case {
        const char *label;
        const char *zone;
    } cases[] = {
        {"the default PST8PST", "PST8PST"},
        {"a zone east of UTC", "JST-9"},
        {"a zone not of the TZ form", "Europe/Berlin"},
        {"UTC", "UTC"},
        {"an empty field", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const int64_t received = ComputerSeconds() - 30;
        LoopbackServer server(37, SendThenHold(Count32(CountFor(received))));
        REQUIRE_LISTENING(server);
        Reset();
        front.zone = c.zone;
        ASSERT_TRUE(OpenExchange(Service::Time));
        ReadWhenArrived();

        ASSERT_EQ(Clocks.size(), 1u);
        ExpectClock(Clocks[0], UtcOf(received));
        std::string status = core.texts.StatusText;
        EXPECT_EQ(status.rfind("Time from 127.0.0.1: ", 0), 0u) << status;
        EXPECT_EQ(status.find("\r\n"), std::string::npos) << "one line: the clock was set";
        EXPECT_EQ(Results(), AsReported(status));
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_EQ(core.counters.ReceivedCount, 1);
        ExpectClosedAndRotated(Service::Time);
    }
}

// The reply is not authenticated, and the right to set the clock may be missing: the clock is then
// left alone, and the results say so and why, logged as an error is.
TEST_F(Services, AClockThatIsNotSetSaysWhy)
{
    const std::string refused = PrivilegeNotHeldText();
    ASSERT_FALSE(refused.empty());
    const std::string beforeBuilt = "the time received is before this program was built.";
    const std::string tooFar = "it would move the clock by more than a day.";
    struct Case {
        const char *label;
        int64_t fromNow;  // seconds from the computer's clock; or
        uint32_t count;   // a fixed count, when fromNow is 0
        bool accepted;    // what the system answers
        bool reachesClock;
        std::string why;
        int logErrors;
    } cases[] = {
        {"the system refuses: no right", -5, 0, false, true, refused, 1},
        {"the system refuses, errors not logged", -5, 0, false, true, refused, 0},
        {"a reply of 1 is 2036", 0, 1u, true, false, tooFar, 1},
        {"0x83AA7E80 is 1970, before this program was built", 0, 0x83AA7E80u, true, false, beforeBuilt, 1},
        {"two days ahead of the computer's clock", 2 * 86400, 0, true, false, tooFar, 1},
        {"25 hours behind the computer's clock", -25 * 3600, 0, true, false, tooFar, 1},
        {"two days ahead, errors not logged", 2 * 86400, 0, true, false, tooFar, 0},
        {"23 hours ahead is set", 23 * 3600, 0, true, true, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const int64_t received = ComputerSeconds() + c.fromNow;
        uint32_t count = c.fromNow != 0 ? CountFor(received) : c.count;
        // Within a day of the build date, a day behind is before it.
        const std::string why = c.fromNow < -86400 && received < ProgramBuiltAt() ? beforeBuilt : c.why;
        LoopbackServer server(37, SendThenHold(Count32(count)));
        REQUIRE_LISTENING(server);
        Reset();
        front.settings.LogErrors = c.logErrors;
        ClockAccepted = c.accepted;
        front.zone = "GMT0";
        ASSERT_TRUE(OpenExchange(Service::Time));
        ReadWhenArrived();

        EXPECT_EQ(Clocks.size(), c.reachesClock ? 1u : 0u);
        std::string status = core.texts.StatusText;
        size_t lineEnd = status.find("\r\n");
        EXPECT_EQ(status.rfind("Time from 127.0.0.1: ", 0), 0u) << status;
        if (why.empty()) {
            EXPECT_EQ(lineEnd, std::string::npos) << status;
            EXPECT_EQ(LogRecords(), 0);
        } else {
            EXPECT_EQ(status.substr(lineEnd == std::string::npos ? status.size() : lineEnd), kNotSet + why);
            EXPECT_EQ(Logged(status), c.logErrors != 0);
            EXPECT_EQ(LogRecords(), c.logErrors);
        }
        EXPECT_EQ(Results(), AsReported(status));
        EXPECT_EQ(core.counters.ReceivedCount, 1) << "the reply was read all the same";
        ExpectClosedAndRotated(Service::Time);
    }
}

TEST_F(Services, TheClockNotSetLineShowsWholeWithTheLongestHost)
{
    REQUIRE_NAME_SERVER();
    LoopbackServer server(37, SendThenHold(Count32(CountFor(ComputerSeconds()))));
    REQUIRE_LISTENING(server);
    ClockAccepted = false;
    front.zone = "PST8PST";
    ASSERT_TRUE(OpenExchange(Service::Time, Name79().c_str()));
    ReadWhenArrived();
    std::string status = core.texts.StatusText;
    EXPECT_EQ(status.rfind("Time from " + Name79() + ": ", 0), 0u) << status;
    std::string line = kNotSet + PrivilegeNotHeldText();
    ASSERT_GE(status.size(), line.size());
    EXPECT_EQ(status.substr(status.size() - line.size()), line);
    EXPECT_EQ(Results(), status + "\r\nRotating to next host\r\n");
}

// The zone the program sets for its own text is not left for the programs it starts.
TEST_F(Services, TheTimeZoneIsNotLeftInTheEnvironment)
{
    struct Case {
        const char *label;
        const char *before;  // TZ before the probe; nullptr: none
    } cases[] = {
        {"no TZ before", nullptr},
        {"a TZ of the process's own", "EST5EDT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // With nothing after the equals sign, _putenv removes the variable, so the null case
        // starts with no TZ at all and not with an empty one.
        std::string before = std::string("TZ=") + (c.before != nullptr ? c.before : "");
        _putenv(before.c_str());
        LoopbackServer server(37, SendThenHold(Count32(CountFor(ComputerSeconds()))));
        REQUIRE_LISTENING(server);
        Reset();
        front.zone = "JST-9";
        ASSERT_TRUE(OpenExchange(Service::Time));
        ReadWhenArrived();
        // Without this the test could pass for the wrong reason: a probe that never got to the
        // reply would leave the environment untouched as well.
        ASSERT_EQ(Clocks.size(), 1u) << "the exchange ran";

        // The run-time library keeps its own copy of the environment beside the one Windows holds.
        // Started programs inherit the Windows one, while code in this process reads the copy, so
        // both must be back to what they were.
        const char *crt = getenv("TZ");
        char system[64] = {};
        DWORD length = GetEnvironmentVariableA("TZ", system, sizeof system);
        if (c.before == nullptr) {
            EXPECT_EQ(crt, nullptr) << crt;
            EXPECT_EQ(length, 0u) << system;
        } else {
            EXPECT_STREQ(crt, c.before);
            EXPECT_STREQ(system, c.before);
        }
    }
    // The environment belongs to the whole test process, so the last case's zone is removed before
    // other tests run.
    _putenv("TZ=");
}

// The computer's clock as the program reads it, moved by the settings it makes: the real clock
// stays, and what the program reads next is where it set it.
int64_t MovedBy = 0;  // seconds

// Stands in for Platform.GetSystemTimeAsFileTime. The real time is fetched first and then shifted,
// so the pretended clock keeps running at normal speed.
void WINAPI MovedClock(LPFILETIME now)
{
    ::GetSystemTimeAsFileTime(now);
    uint64_t ticks = (static_cast<uint64_t>(now->dwHighDateTime) << 32) | now->dwLowDateTime;
    // A negative shift works through unsigned wrap-around: adding -7200 seconds as a 64-bit value
    // takes 72000000000 ticks off the total.
    ticks += static_cast<uint64_t>(MovedBy * 10000000ll);
    now->dwLowDateTime = static_cast<DWORD>(ticks);
    now->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// ComputerSeconds reads the real clock, so the shift has to be added to get the time as the
// program sees it.
int64_t MovedSeconds() { return ComputerSeconds() + MovedBy; }

// Records the setting like RecordClock, but accepts it and makes it visible to the program's next
// read. It does not look at ClockAccepted.
BOOL WINAPI MoveClock(const SYSTEMTIME *time)
{
    Clocks.push_back(*time);
    FILETIME file = {};
    SystemTimeToFileTime(time, &file);
    const uint64_t ticks = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    // The shift is measured from the real clock and replaces the old one; it is not added to it.
    // Setting 14:00 when the real time is 12:00 gives 7200, whatever the shift was before.
    MovedBy = static_cast<int64_t>((ticks - 116444736000000000ull) / 10000000ull) - ComputerSeconds();
    return TRUE;
}

class TimeService : public Services {
  protected:
    void SetUp() override
    {
        // Must come first: it installs RecordClock, which the lines below replace with MoveClock.
        Services::SetUp();
        MovedBy = 0;
        Platform.GetSystemTimeAsFileTime = MovedClock;
        Platform.SetSystemTime = MoveClock;
    }

    // One Time probe that is answered with this time; the line the clock's setting adds ("": set).
    std::string Answer(int64_t received)
    {
        LoopbackServer server(37, SendThenHold(Count32(CountFor(received))));
        if (!server.Listening())
            return "<no server>";
        Reset();
        front.zone = "GMT0";
        if (!OpenExchange(Service::Time))
            return "<not open>";
        ReadWhenArrived();
        const std::string status = core.texts.StatusText;
        const size_t lineEnd = status.find(kNotSet);
        return lineEnd == std::string::npos ? "" : status.substr(lineEnd + strlen(kNotSet));
    }
};

// A server that answers "23 hours 53 minutes ahead" at every probe: each reply is within a day of
// the clock the last one left, but only the first is within a day of the clock as it stood when
// the program started.
TEST_F(TimeService, TheRepliesOfARunMoveTheClockByADayAtMost)
{
    {
        // Tries the port once up front, as Answer can only return a marker when it cannot listen.
        // The block ends the server's life, which frees the port for the servers Answer opens.
        LoopbackServer port(37, CloseAtOnce());
        REQUIRE_LISTENING(port);
    }
    // Fixes the point from which the moves of the whole run are measured; it has to be taken
    // before the first reply.
    core.TakeStartClock();
    // 85980 seconds, just under the day's 86400. The first reply is allowed; the second would
    // bring the total to 171960 and is refused, although it is again only 85980 from the clock as
    // it then stands.
    const int64_t ahead = 23 * 3600 + 53 * 60;
    for (int reply = 1; reply <= 4; ++reply) {
        SCOPED_TRACE("reply " + std::to_string(reply));
        EXPECT_EQ(Answer(MovedSeconds() + ahead), reply == 1 ? "" : "it would move the clock by more than a day.");
    }
    // The tolerance covers the seconds that pass between composing the replies and setting the
    // clock.
    EXPECT_NEAR(static_cast<double>(MovedBy), static_cast<double>(ahead), 10.0) << "moved once";
}

// The same server across runs: a restart of the program, or of the computer (the failure action's),
// begins no new day's allowance. The last setting is kept in the settings file, and the clock is
// set no further than a day from where it would stand without the settings of the last day; a day
// after the last setting, a new day's allowance begins. The time that passes moves the clock that
// the program reads (the computer's own is never set).
TEST_F(TimeService, TheRepliesOfADayMoveTheClockByADayAtMostAcrossRestarts)
{
    {
        LoopbackServer port(37, CloseAtOnce());
        REQUIRE_LISTENING(port);
    }
    const int64_t ahead = 23 * 3600 + 53 * 60;
    const std::string tooFar = "it would move the clock by more than a day.";
    struct Step {
        const char *label;
        int64_t later;     // seconds since the step before, all in the run before a restart
        int64_t received;  // seconds from the clock the program reads
        std::string why;   // "": set
        int64_t movedBy;   // where the clock then stands, from the computer's own
    } steps[] = {
        {"the first start: set", 0, ahead, "", ahead},
        {"the program started again a minute later", 60, ahead, tooFar, ahead},
        {"the computer restarted an hour later", 3600, ahead, tooFar, ahead},
        {"a day of restarts later, the allowance still spent", 22 * 3600, ahead, tooFar, ahead},
        {"back to where the clock stood: set", 60, -ahead, "", 0},
        {"then a day ahead again: set", 60, ahead, "", ahead},
        {"a day after the last setting: a new day's allowance", 86400, ahead, "", 2 * ahead},
    };
    int64_t passed = 0;  // the time the steps let pass
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        passed += step.later;
        MovedBy += step.later;
        ProbeCoreSteps(core).Clock() = ServiceClock{};  // a new run: its start as it finds the clock
        core.TakeStartClock();
        EXPECT_EQ(Answer(MovedSeconds() + step.received), step.why);
        EXPECT_NEAR(static_cast<double>(MovedBy - passed), static_cast<double>(step.movedBy), 10.0);
    }
    // What the last setting kept: when (the clock just after it) and the day's move.
    EXPECT_NEAR(std::stod(ReadSetting("Special", "LastClockSet")), static_cast<double>(MovedSeconds()), 10.0);
    EXPECT_NEAR(std::stod(ReadSetting("Special", "LastClockMove")), static_cast<double>(ahead), 10.0);
}

// The last setting as the settings file holds it, whatever was written there: one that is not a
// number is said once and replaced by the time now with no move (the next reply is judged by
// that); one less than a day away, either way (a clock set back since), counts; one further away
// does not. A setting the system refuses (no right to set the clock) leaves the kept one as it was.
TEST_F(TimeService, TheLastSettingKeptIsReadSanelyWhateverTheFileHolds)
{
    {
        LoopbackServer port(37, CloseAtOnce());
        REQUIRE_LISTENING(port);
    }
    const std::string tooFar = "it would move the clock by more than a day.";
    const int64_t hour = 3600;
    struct Row {
        const char *label;
        std::string at;    // LastClockSet; "now+N": N seconds from the clock now
        std::string move;  // LastClockMove
        int64_t received;  // seconds from the clock now
        std::string why;   // "": set
    } rows[] = {
        {"none kept", "", "", 23 * hour, ""},
        {"an hour ago, 20 hours ahead: 25 hours from the clock without it", "now-3600", "72000", 5 * hour, tooFar},
        {"an hour ago, 20 hours ahead: back an hour is set", "now-3600", "72000", -hour, ""},
        {"12 hours ahead of the clock (set back since): it counts", "now+43200", "72000", 5 * hour, tooFar},
        {"two days ahead of the clock: no longer counts", "now+172800", "72000", 5 * hour, ""},
        {"25 hours ago: no longer counts", "now-90000", "82800", 23 * hour, ""},
        {"a move back counts the other way", "now-60", "-72000", -5 * hour, tooFar},
        {"a time that is not a number", "yesterday", "0", 60,
         "the last setting kept in the settings file (LastClockSet=yesterday, LastClockMove=0) is not a number; it "
         "is now the time now, with no move."},
        {"more digits than any time or move", "now-60", "1000000000000", 60,
         "the last setting kept in the settings file (LastClockSet=<now-60>, LastClockMove=1000000000000) is not a "
         "number; it is now the time now, with no move."},
        {"a move that is not a number", "now-60", "+5", 60,
         "the last setting kept in the settings file (LastClockSet=<now-60>, LastClockMove=+5) is not a number; it "
         "is now the time now, with no move."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        MovedBy = 0;
        ProbeCoreSteps(core).Clock() = ServiceClock{};
        core.TakeStartClock();
        auto stored = [](const std::string &text) {
            if (text.rfind("now", 0) != 0)
                return text;
            return std::to_string(MovedSeconds() + std::stoll(text.substr(3)));
        };
        const std::string at = stored(row.at);
        WriteSettings("[Special]\r\nLastClockSet=" + at + "\r\nLastClockMove=" + row.move + "\r\n");
        std::string why = row.why;
        const size_t placeholder = why.find("<now-60>");
        if (placeholder != std::string::npos)
            why.replace(placeholder, 8, at);
        EXPECT_EQ(Answer(MovedSeconds() + row.received), why);
        EXPECT_NEAR(static_cast<double>(MovedBy), why.empty() ? static_cast<double>(row.received) : 0.0, 10.0);
        if (why.rfind("the last setting kept", 0) == 0) {
            EXPECT_NEAR(std::stod(ReadSetting("Special", "LastClockSet")), static_cast<double>(MovedSeconds()), 10.0);
            EXPECT_EQ(ReadSetting("Special", "LastClockMove"), "0");
            EXPECT_EQ(Answer(MovedSeconds() + 23 * hour), "") << "the next reply is judged by the time now";
        }
    }

    // Refused by the system: the kept setting stays the one before.
    MovedBy = 0;
    ProbeCoreSteps(core).Clock() = ServiceClock{};
    core.TakeStartClock();
    const std::string at = std::to_string(MovedSeconds() - 60);
    WriteSettings("[Special]\r\nLastClockSet=" + at + "\r\nLastClockMove=3600\r\n");
    Platform.SetSystemTime = RecordClock;
    ClockAccepted = false;
    EXPECT_EQ(Answer(MovedSeconds() + 60), PrivilegeNotHeldText());
    EXPECT_EQ(ReadSetting("Special", "LastClockSet"), at);
    EXPECT_EQ(ReadSetting("Special", "LastClockMove"), "3600");
}

// A clock that lost its setting (2001) is put right, but not by a reply further than 20 years past
// the build date.
TEST_F(TimeService, AClockBeforeTheBuildDateTakesRepliesUpTo20YearsAfterIt)
{
    const int64_t built = ProgramBuiltAt();
    ASSERT_GT(built, 0);
    const int64_t twentyYears = (20 * 365 + 5) * 86400ll;
    struct Case {
        const char *label;
        int64_t received;
        std::string why;  // "": set
    } cases[] = {
        {"the time now", ComputerSeconds(), ""},
        {"20 years after the build date", built + twentyYears - 60, ""},
        {"21 years after the build date", built + twentyYears + 366 * 86400ll,
         "it is more than 20 years after this program was built."},
        {"2100", 4102444800ll, "it is more than 20 years after this program was built."},
        {"before the build date", built - 86400, "the time received is before this program was built."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        MovedBy = 978307200 - ComputerSeconds();  // 2001-01-01 00:00 UTC
        core.TakeStartClock();                    // as the program found it at its start
        EXPECT_EQ(Answer(c.received), c.why);
        if (c.why.empty())
            EXPECT_NEAR(static_cast<double>(MovedSeconds()), static_cast<double>(c.received), 10.0);
        else
            EXPECT_LT(MovedSeconds(), built) << "the clock was left alone";
    }
}

// A reply that moved the clock two hours, either way, lets no restart through the hour's guard: the
// hour is counted without the moves the Time service made.
TEST_F(TimeService, AClockMovedByTheTimeServiceDoesNotLiftTheRestartGuard)
{
    const std::string tooSoon =
        "Restart not made: the computer was restarted for errors less than an hour ago. Probing stays stopped.";
    struct Case {
        const char *label;
        int64_t moved;
    } cases[] = {{"two hours ahead", 2 * 3600}, {"two hours back", -2 * 3600}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        MovedBy = 0;
        ProbeCoreSteps(core).Clock() = ServiceClock{};
        core.TakeStartClock();
        const std::string lastRestart = std::to_string(ComputerSeconds() - 600);  // ten minutes ago
        WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\nLastRestart=" + lastRestart + "\r\n");
        ASSERT_EQ(Answer(ComputerSeconds() + c.moved), "");
        ASSERT_NEAR(static_cast<double>(MovedBy), static_cast<double>(c.moved), 10.0);

        front.notes.clear();
        front.settings.StopErrorCount = 3;
        ProbeCoreSteps(core).DescribeWinsockError(10060);
        core.counters.FailureCount = 3;
        ProbeCoreSteps(core).RunErrorAction();
        for (const std::string &note : front.notes)
            EXPECT_NE(note.rfind("warn of restart", 0), 0u) << "warned of a restart";
        EXPECT_NE(Results().find(tooSoon), std::string::npos) << Results();
        EXPECT_EQ(ReadSetting("Special", "LastRestart"), lastRestart);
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
        front.zone = "GMT0";
        ASSERT_TRUE(OpenExchange(Service::Time));
        ReadWhenArrived();
        const std::string message = "Time from 127.0.0.1 didn't come in..";
        EXPECT_STREQ(core.texts.StatusText, message.c_str());
        EXPECT_EQ(Results(), AsReported(message));
        EXPECT_TRUE(Logged(message));
        EXPECT_TRUE(Clocks.empty());
        EXPECT_EQ(core.counters.ReceivedCount, 0);
        ExpectClosedAndRotated(Service::Time);
    }
}

TEST_F(Services, ATimeReadThatWouldBlockOrFailsSetsNothing)
{
    {
        SCOPED_TRACE("would block");
        LoopbackServer server(37, NeverAnswer());
        REQUIRE_LISTENING(server);
        Reset();
        ASSERT_TRUE(OpenExchange(Service::Time));
        CopyField(core.texts.StatusText, "as it was");
        ReadWhenArrived(false);
        EXPECT_EQ(Results(), "Reading");
        EXPECT_STREQ(core.texts.StatusText, "as it was");
        EXPECT_EQ(LogRecords(), 0);
        EXPECT_TRUE(Clocks.empty());
        ExpectClosedAndRotated(Service::Time);
    }
    {
        SCOPED_TRACE("a failed read");
        LoopbackServer server(37, NeverAnswer());
        REQUIRE_LISTENING(server);
        Reset();
        ASSERT_TRUE(OpenExchange(Service::Time));
        StopReceiving(core.state.probeSocket.get());
        ReadWhenArrived(false);
        std::string message =
            "Recv " + Described(10058, "can't send after socket shutdown") + "; service probably not running";
        EXPECT_EQ(std::string(core.texts.StatusText), message);
        EXPECT_EQ(Results(), AsReported(message));
        EXPECT_TRUE(Logged(message));
        EXPECT_TRUE(Clocks.empty());
        EXPECT_EQ(core.counters.ReceivedCount, 0);
        ExpectClosedAndRotated(Service::Time);
    }
}

TEST_F(Services, TheTimeZoneFieldIsCutTo39Characters)
{
    LoopbackServer server(37, SendThenHold(Count32(CountFor(ComputerSeconds()))));
    REQUIRE_LISTENING(server);
    const std::string zone = "GMT0" + std::string(40, 'Z');
    front.zone = zone;
    ASSERT_TRUE(OpenExchange(Service::Time));
    ReadWhenArrived();
    EXPECT_EQ(std::string(core.texts.TimeZoneVariable), "TZ=" + zone.substr(0, 39)) << "as given to the environment";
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
        {"Finger before DayTime", {Service::DayTime, Service::Finger}, "Fingered 127.0.0.1, got "},
        {"DayTime before Time", {Service::Time, Service::DayTime}, "Time from 127.0.0.1: abcd"},
        {"Time before Quote", {Service::Quote, Service::Time}, "Time from 127.0.0.1: "},
        {"Quote before Users", {Service::Users, Service::Quote}, "Quote from 127.0.0.1: "},
        {"Users alone", {Service::Users}, "Users from 127.0.0.1: "},
    };
    LoopbackServer server(13, SendThenHold("abcd\r\n"));
    REQUIRE_LISTENING(server);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        ASSERT_TRUE(OpenExchange(Service::DayTime));
        ASSERT_TRUE(SocketReadable(core.state.probeSocket.get()));
        for (bool &flag : core.state.active)
            flag = false;
        for (Service service : c.flags)
            core.state.active[static_cast<Service>(service)] = true;
        SendSocketEvent(FD_READ);
        EXPECT_EQ(std::string(core.texts.StatusText).compare(0, c.lead.size(), c.lead), 0) << core.texts.StatusText;
        for (int service = 0; service < kServiceCount; ++service)
            EXPECT_FALSE(core.state.active[static_cast<Service>(service)]) << "service " << service;
        EXPECT_EQ(HostBoxText(), "second.example") << "one exchange, one rotation";
        EXPECT_EQ(core.counters.ReceivedCount, 1);
    }
}

TEST_F(Services, ReadAndWriteEventsWithoutTheirServiceDoNothing)
{
    LoopbackServer server(13, SendThenHold("late\r\n"));
    REQUIRE_LISTENING(server);
    ASSERT_TRUE(OpenExchange(Service::DayTime));
    front.results = "as it was";
    SendSocketEvent(FD_WRITE);  // only Finger writes
    EXPECT_EQ(Results(), "as it was");
    EXPECT_TRUE(core.state.active[Service::DayTime]);

    // The handle is kept to show that a read event without an active service leaves the socket
    // open, where a real read would have closed it and moved to the next host.
    SOCKET open = core.state.probeSocket.get();
    core.state.active[Service::DayTime] = false;  // as after a close, with the event still queued
    SendSocketEvent(FD_READ);
    EXPECT_EQ(Results(), "as it was");
    EXPECT_TRUE(SocketIsOpen(open));
    EXPECT_EQ(HostBoxText(), "first.example");
    EXPECT_EQ(core.counters.ReceivedCount, 0);
}

TEST_F(Services, ClosingAServiceWhoseFlagIsClearStillClosesTheProbe)
{
    LoopbackServer server(13, NeverAnswer());
    REQUIRE_LISTENING(server);
    ASSERT_TRUE(OpenExchange(Service::DayTime));
    SOCKET open = core.state.probeSocket.get();
    core.state.active[Service::Users] = true;
    ProbeCoreSteps(core).CloseServiceProbe(Service::Quote);
    EXPECT_FALSE(SocketIsOpen(open));
    for (int service = 0; service < kServiceCount; ++service)
        EXPECT_FALSE(core.state.active[static_cast<Service>(service)]) << "service " << service;
}

}  // namespace
