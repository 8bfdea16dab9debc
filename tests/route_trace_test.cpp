// The path traced when an outage begins: where it broke in words, the probe log's hop rows written
// and read back (and skipped by the probe rows' reader), and the tracer itself on this machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_rules.h"
#include "probe/probe_log.h"
#include "probe/route_trace.h"
#include "probe/route_tracer.h"
#include "tests/support/harness.h"

namespace {

// The defaults describe a silent hop: no address, a round trip of -1 and not the host. Round trips
// are whole tenths, so the 4 used below is written as 0.4 in the log.
RouteHop Hop(uint8_t number, const char *address = "", int32_t roundTrip = -1, bool host = false)
{
    RouteHop hop;
    hop.number = number;
    CopyField(hop.address, address);
    hop.roundTrip = roundTrip;
    hop.host = host;
    return hop;
}

// Hops go in through AddHopToTrace instead of straight into the array, so the trace's count is
// kept by the code under test. The default host is the name the expected sentences below repeat.
RouteTrace TraceOf(std::initializer_list<RouteHop> hops, RouteEnd end = RouteEnd::Made,
                   const char *host = "isp.example")
{
    RouteTrace trace;
    CopyField(trace.host, host);
    trace.end = end;
    for (const RouteHop &hop : hops)
        AddHopToTrace(trace, hop);
    return trace;
}

TEST(RouteTrace, WhereItBrokeInWords)
{
    // One trace is put into three wordings: the bare reason, the full record sentence and the
    // short column. A trace that could not be made has an empty column, and its record says the
    // route cannot be traced instead of where it broke.
    struct Row {
        const char *label;
        RouteTrace trace;
        const char *where;
        const char *record;
        const char *column;
    } rows[] = {
        {"the first router answers, nothing past it", TraceOf({Hop(1, "192.168.1.1", 4), Hop(2), Hop(3), Hop(4)}),
         "no answer past 192.168.1.1, hop 1",
         "Where it broke: no answer past 192.168.1.1, hop 1 (the route to isp.example)", "past 192.168.1.1, hop 1"},
        {"a silent hop between two that answer: the last that answered",
         TraceOf({Hop(1, "198.18.1.1", 3), Hop(2), Hop(3, "198.18.2.2", 12), Hop(4), Hop(5), Hop(6)}),
         "no answer past 198.18.2.2, hop 3",
         "Where it broke: no answer past 198.18.2.2, hop 3 (the route to isp.example)", "past 198.18.2.2, hop 3"},
        {"the host's own echo answers", TraceOf({Hop(1, "198.18.1.1", 3), Hop(2, "198.18.3.2", 9, true)}),
         "the host itself does not answer, the path to it does",
         "Where it broke: the host itself does not answer, the path to it does (the route to isp.example)",
         "host silent, path up"},
        {"no hop answers", TraceOf({Hop(1), Hop(2), Hop(3)}), "no hop answers: the link itself is down",
         "Where it broke: no hop answers: the link itself is down (the route to isp.example)", "no hop answers"},
        {"no hops at all", TraceOf({}), "no hop answers: the link itself is down",
         "Where it broke: no hop answers: the link itself is down (the route to isp.example)", "no hop answers"},
        {"no ICMP for this account", TraceOf({}, RouteEnd::NoIcmp),
         "the route cannot be traced: this account may not send ICMP echo",
         "The route to isp.example cannot be traced: this account may not send ICMP echo", ""},
        {"a name that no longer resolves", TraceOf({}, RouteEnd::Unresolved, "gone.example"),
         "the route cannot be traced: gone.example no longer resolves",
         "The route to gone.example cannot be traced: the name no longer resolves", ""},
    };
    for (const Row &row : rows) {
        // The buffers start with text in them, so a formatter that returns without writing fails
        // the comparison. This matters most for the rows whose column must come out empty.
        char where[200] = "stale";
        size_t length = FormatWhereItBroke(where, sizeof where, row.trace);
        EXPECT_STREQ(where, row.where) << row.label;
        // The returned length counts the characters written, without the terminating null.
        EXPECT_EQ(length, strlen(where)) << row.label;
        char record[300] = "stale";
        FormatWhereItBrokeRecord(record, sizeof record, row.trace);
        EXPECT_STREQ(record, row.record) << row.label;
        char column[64] = "stale";
        FormatWhereItBrokeShort(column, sizeof column, row.trace);
        EXPECT_STREQ(column, row.column) << row.label;
    }
    // The balloon adds the reason to the sentence it is given, after a space, with a capital first
    // letter and a full stop.
    char balloon[256];
    FormatWhereItBrokeBalloon(balloon, sizeof balloon, "Link down since 12:03: isp.example did not answer (1 probe).",
                              TraceOf({Hop(1, "198.18.1.1", 3), Hop(2)}));
    EXPECT_STREQ(balloon,
                 "Link down since 12:03: isp.example did not answer (1 probe). No answer past 198.18.1.1, hop 1.");
    // Ten bytes hold nine characters and the null, so "No hop answers..." ends at "No hop an".
    // With an empty first sentence the reason starts at once, with no space before it.
    char small[10];
    FormatWhereItBrokeBalloon(small, sizeof small, "", TraceOf({Hop(1)}));
    EXPECT_STREQ(small, "No hop an") << "cut at the field";
}

TEST(RouteTrace, ATraceGoesOnUntilTheHostThreeSilentHopsOrThirty)
{
    // A trace stops for any one of these: the host answered, the last three hops were silent, the
    // hops are used up, or the trace was not made. Two silent hops are not enough, and neither are
    // two silent hops followed by an answer.
    struct Row {
        const char *label;
        RouteTrace trace;
        bool goesOn;
    } rows[] = {
        {"nothing traced yet", TraceOf({}), true},
        {"two silent hops", TraceOf({Hop(1), Hop(2)}), true},
        {"three silent hops in a row", TraceOf({Hop(1, "198.18.1.1", 1), Hop(2), Hop(3), Hop(4)}), false},
        {"two silent, then one answers", TraceOf({Hop(1), Hop(2), Hop(3, "198.18.2.2", 5)}), true},
        {"the host answered", TraceOf({Hop(1, "198.18.1.1", 1), Hop(2, "198.18.3.2", 2, true)}), false},
        {"a trace that was not made", TraceOf({}, RouteEnd::NoIcmp), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RouteGoesOn(row.trace), row.goesOn) << row.label;
    // Every hop here answers and none is the host, so neither the silence rule nor the host rule
    // can stop this trace. Only the number of hops can.
    RouteTrace thirty;
    for (uint8_t number = 1; number <= kRouteHopsMost; ++number)
        AddHopToTrace(thirty, Hop(number, "198.18.1.1", 1));
    EXPECT_FALSE(RouteGoesOn(thirty)) << "thirty hops";
    // A hop added to a full trace is dropped: the count stays at the limit instead of running past
    // the room for hops.
    AddHopToTrace(thirty, Hop(31, "198.18.1.1", 1));
    EXPECT_EQ(thirty.count, kRouteHopsMost) << "no room past thirty";
}

// The value counts 100-nanosecond steps and falls on a whole millisecond. A log row keeps only
// three decimals of a second, so finer steps would be lost and the time read back would not be
// equal.
constexpr uint64_t kWhen = 133485745901230000ull;  // 2024-01-01 09:23:10.123 UTC

TEST(RouteTrace, HopRowsAreWrittenAndReadBackAndTheProbeReaderSkipsThem)
{
    // After the two times a row holds the address, the word trace, hop or host, the hop number and
    // the round trip with one decimal: 12345 becomes 1234.5 and 10 becomes 1.0. A silent hop
    // leaves both address and round trip empty.
    struct Row {
        const char *label;
        RouteHop hop;
        const char *line;
    } rows[] = {
        {"a router", Hop(1, "198.18.1.1", 4), "2024-01-01 09:23:10.123,2024-01-01 10:23:10,198.18.1.1,trace,hop,1,0.4"},
        {"a silent hop", Hop(2), "2024-01-01 09:23:10.123,2024-01-01 10:23:10,,trace,hop,2,"},
        {"the host's own echo", Hop(3, "198.18.3.2", 12345, true),
         "2024-01-01 09:23:10.123,2024-01-01 10:23:10,198.18.3.2,trace,host,3,1234.5"},
        {"the thirtieth", Hop(30, "10.0.0.1", 10),
         "2024-01-01 09:23:10.123,2024-01-01 10:23:10,10.0.0.1,trace,hop,30,1.0"},
    };
    for (const Row &row : rows) {
        ProbeLogRow logRow;
        logRow.kind = ProbeLogKind::Hop;
        logRow.record.when = kWhen;
        logRow.hop = row.hop;
        char line[300];
        // The local time is handed in as text, so the expected line does not depend on the time
        // zone of the machine running the test.
        FormatProbeLogLine(line, sizeof line, logRow, "2024-01-01 10:23:10");
        EXPECT_STREQ(line, row.line) << row.label;
        uint64_t when = 0;
        RouteHop back;
        // The comparisons below mean nothing if the line was refused, so a failure here ends the
        // test. For the silent hop, the empty last field must come back as a round trip of -1.
        ASSERT_TRUE(ParseRouteHopLine(line, strlen(line), &when, &back)) << row.label;
        EXPECT_EQ(when, kWhen) << row.label;
        EXPECT_EQ(back.number, row.hop.number) << row.label;
        EXPECT_STREQ(back.address, row.hop.address) << row.label;
        EXPECT_EQ(back.roundTrip, row.hop.roundTrip) << row.label;
        EXPECT_EQ(back.host, row.hop.host) << row.label;
        ProbeLogRow probe;
        EXPECT_FALSE(ParseProbeLogLine(line, strlen(line), &probe))
            << row.label << ": a reader of probes only skips it";
    }
}

TEST(RouteTrace, LinesThatAreNoHopRowsAreRefused)
{
    // Both times are good here, so a refusal must come from what follows them. The last row spells
    // out its own times because the missing local time is what it tests.
    const char *const prefix = "2024-01-01 09:23:10.123,2024-01-01 10:23:10,";
    // The number must lie from 1 to 30. Address and round trip come together or are both missing,
    // a host row needs its address, and the round trip needs its decimal: 0.4 is read, 4 is
    // refused.
    struct Row {
        const char *label;
        std::string line;
    } rows[] = {
        {"a probe's row", std::string(prefix) + "isp.example,Knock,connected,,12.3"},
        {"a moment's row", std::string(prefix) + ",,go,,"},
        {"another outcome", std::string(prefix) + "198.18.1.1,trace,refused,1,0.4"},
        {"hop 0", std::string(prefix) + "198.18.1.1,trace,hop,0,0.4"},
        {"hop 31", std::string(prefix) + "198.18.1.1,trace,hop,31,0.4"},
        {"no hop number", std::string(prefix) + "198.18.1.1,trace,hop,,0.4"},
        {"a name, not an address", std::string(prefix) + "isp.example,trace,hop,1,0.4"},
        {"an address out of range", std::string(prefix) + "198.18.1.256,trace,hop,1,0.4"},
        {"three parts", std::string(prefix) + "198.18.1,trace,hop,1,0.4"},
        {"an answer without its round trip", std::string(prefix) + "198.18.1.1,trace,hop,1,"},
        {"a round trip without an answer", std::string(prefix) + ",trace,hop,1,0.4"},
        {"the host's echo with no address", std::string(prefix) + ",trace,host,1,"},
        {"a round trip without tenths", std::string(prefix) + "198.18.1.1,trace,hop,1,4"},
        {"a field too many", std::string(prefix) + "198.18.1.1,trace,hop,1,0.4,"},
        {"cut short", std::string(prefix) + "198.18.1.1,trace,ho"},
        {"no local time", "2024-01-01 09:23:10.123,,198.18.1.1,trace,hop,1,0.4"},
    };
    for (const Row &row : rows) {
        uint64_t when = 0;
        RouteHop hop;
        EXPECT_FALSE(ParseRouteHopLine(row.line.c_str(), row.line.size(), &when, &hop)) << row.label;
    }
}

// The tracer on this machine: the loopback answers as the host itself at the first hop (as root,
// which the test run is, and as an ordinary account, whose ping sockets see the host's own echo);
// a name the name server does not know cannot be traced. Its end comes back as the message.
constexpr UINT kTraced = WM_APP + 7;

// Starts a trace, pumps messages until its end reaches the window, and returns what the message
// carried. If no end comes, the trace returned is the untouched default. A null address leaves the
// host name to be looked up.
RouteTrace TraceAndWait(HWND window, const char *host, const char *address = nullptr)
{
    RouteTrace trace;
    EXPECT_TRUE(StartRouteTrace(window, kTraced, host, kWhen, false, address)) << host;
    EXPECT_TRUE(RouteTraceRunning()) << "the first trace runs";
    // Without the flag that lets a trace wait its turn, a second start is refused while the first
    // one runs.
    EXPECT_FALSE(StartRouteTrace(window, kTraced, host, kWhen)) << "one trace at a time";
    LPARAM carried = 0;
    // Only this window's own trace message is picked out; its lParam is kept for TakeRouteTrace. A
    // value other than zero is what marks the trace as ended.
    bool ended = PumpWatching(
        [&](MSG &message) {
            if (message.hwnd != window || message.message != kTraced)
                return true;
            carried = message.lParam;
            return false;
        },
        [&] { return carried != 0; }, 60000);
    EXPECT_TRUE(ended) << host << ": the trace's end never came";
    if (ended)
        TakeRouteTrace(carried, trace);
    // The end message may arrive before the tracer counts as idle. Waiting here lets the next call
    // start its own trace, which would otherwise be refused as a second one.
    EXPECT_TRUE(PumpUntil([] { return !RouteTraceRunning(); }, 5000));
    return trace;
}

TEST(RouteTracer, TracesTheLoopbackAndSaysWhenANameDoesNotResolve)
{
    // The window is never shown; it exists to be the target of the trace messages.
    HWND window = CreateWindowA("STATIC", "tracer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RouteTrace loopback = TraceAndWait(window, "127.0.0.1");
    EXPECT_EQ(loopback.when, kWhen);
    EXPECT_STREQ(loopback.host, "127.0.0.1");
    if (loopback.end == RouteEnd::NoIcmp) {
        // GTEST_SKIP returns from the test, so the window has to be destroyed first.
        DestroyWindow(window);
        GTEST_SKIP() << "this account may not send ICMP echo here (no ping sockets for it)";
    }
    ASSERT_EQ(loopback.end, RouteEnd::Made) << "error " << loopback.error;
    // The count is asserted before the first hop is read, since the checks below rely on that hop
    // being there.
    ASSERT_EQ(loopback.count, 1u);
    EXPECT_TRUE(loopback.hops[0].host);
    EXPECT_STREQ(loopback.hops[0].address, "127.0.0.1");
    // Zero is a valid round trip, as the loopback may answer in less than a tenth; -1 would mean
    // silence.
    EXPECT_GE(loopback.hops[0].roundTrip, 0);

    // Names under .invalid are reserved never to resolve, so this result does not depend on the
    // network. The trace ends before any hop is added.
    RouteTrace unknown = TraceAndWait(window, "no-such-host.invalid");
    EXPECT_EQ(unknown.end, RouteEnd::Unresolved);
    EXPECT_EQ(unknown.count, 0u);

    // With the address its probe had, a name is not looked up again: traced there, named as typed.
    RouteTrace known = TraceAndWait(window, "no-such-host.invalid", "127.0.0.1");
    EXPECT_EQ(known.end, RouteEnd::Made) << "error " << known.error;
    // The host keeps the name as typed while the target holds the address that was traced.
    EXPECT_STREQ(known.host, "no-such-host.invalid");
    EXPECT_STREQ(known.target, "127.0.0.1");
    ASSERT_EQ(known.count, 1u);
    EXPECT_TRUE(known.hops[0].host);
    DestroyWindow(window);
}

// An outage's trace that finds the live route's round running waits its turn on the same worker,
// and both ends come back; one more waits not.
TEST(RouteTracer, ATraceWaitingItsTurnFollowsTheOneRunning)
{
    HWND window = CreateWindowA("STATIC", "tracer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(StartRouteTrace(window, kTraced, "127.0.0.1", kWhen));
    // The last argument lets this trace wait behind the running one. There is one waiting place,
    // so the third start is refused although it asks to wait too. Times one step apart tell the
    // traces' ends from each other.
    EXPECT_TRUE(StartRouteTrace(window, kTraced, "127.0.0.1", kWhen + 1, true)) << "waits its turn";
    EXPECT_FALSE(StartRouteTrace(window, kTraced, "127.0.0.1", kWhen + 2, true)) << "one waits at most";
    std::vector<uint64_t> ended;
    PumpWatching(
        [&](MSG &message) {
            if (message.hwnd != window || message.message != kTraced)
                return true;
            RouteTrace trace;
            TakeRouteTrace(message.lParam, trace);
            ended.push_back(trace.when);
            return false;
        },
        [&] { return ended.size() >= 2 && !RouteTraceRunning(); }, 60000);
    // Comparing the whole list checks order and number together: a swapped pair, a repeated end or
    // one from the refused third trace would all fail.
    EXPECT_EQ(ended, (std::vector<uint64_t>{kWhen, kWhen + 1})) << "in turn, each once";
    DestroyWindow(window);
}

}  // namespace
