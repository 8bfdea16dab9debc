// The span's rows and what the history window works out over them, without a window: the plot's
// pixel columns (band, median, loss, gaps with their reasons), the figures under the plot, and the
// outages. Native as well as under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/text_rules.h"
#include "history/probe_span.h"
#include "tests/support/probe_log_rows.h"

namespace {

constexpr uint64_t kS = 10000000;             // a second in FILETIME steps
constexpr uint64_t kBase = 13400000000 * kS;  // a day in 2025

// Times in this file are given in seconds after kBase, which keeps the tables short; the round
// trip is in tenths of a millisecond, with -1 for none.
ProbeLogRow Probe(uint64_t second, ProbeOutcome outcome, int32_t roundTrip, const char *host = "example.com",
                  int32_t code = 0)
{
    return SampleProbe(kBase + second * kS, outcome, roundTrip, host, code);
}

ProbeLogRow Moment(uint64_t second, ProbeLogKind kind) { return SampleMoment(kBase + second * kS, kind); }

ProbeLogRow Up(uint64_t second, int32_t roundTrip) { return Probe(second, ProbeOutcome::Connected, roundTrip); }
// No code is passed here, yet the outage tests expect 10060 for rows made this way, so keep the
// two in step when changing either.
ProbeLogRow Down(uint64_t second) { return Probe(second, ProbeOutcome::TimedOut, -1); }

// Lets the tables list their rows in any order, because Sort runs before anything reads them.
// Tests that fill SpanRows directly and skip Sort add their rows in time order instead.
SpanRows RowsOf(const std::vector<ProbeLogRow> &list)
{
    SpanRows rows;
    for (const ProbeLogRow &row : list)
        rows.Add(row);
    rows.Sort();
    return rows;
}

TEST(SpanRows, KeepsRowsSmallInTimeOrderWithEachHostOnce)
{
    // A probe every 20 s makes 4320 rows a day and 133,920 in 31 days; at 24 bytes that is about
    // 3.2 MB. A field added to SpanRow can break this limit through padding alone.
    EXPECT_LE(sizeof(SpanRow), 24u) << "31 days of rows stay a few megabytes";
    // Added out of order on purpose (40, 20, 0, 60, 80 s), with b.example at 20 and 80 s so that
    // its two rows are not neighbours.
    SpanRows rows =
        RowsOf({Up(40, 10), Probe(20, ProbeOutcome::Refused, 3, "b.example", 10061), Moment(0, ProbeLogKind::Started),
                Up(60, 30), Probe(80, ProbeOutcome::Connected, 40, "b.example")});
    // Stops the test if the count is wrong, since the loop below would otherwise reach past the
    // rows.
    ASSERT_EQ(rows.Count(), 5u);
    const uint64_t order[] = {0, 20, 40, 60, 80};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(rows.At(i).when, kBase + order[i] * kS) << "row " << i;
    // The small rows hold a reference to a host entry and not the name, so equal hosts can be told
    // by comparing that field. After sorting, rows 1 and 4 are the ones at 20 and 80 s.
    EXPECT_EQ(rows.At(1).host, rows.At(4).host) << "one entry for b.example";
    EXPECT_NE(rows.At(1).host, rows.At(2).host);
    // Row builds the full log row again from the small one, with the host's name looked up;
    // nothing of the original may be lost on the way.
    ProbeLogRow back = rows.Row(1);
    EXPECT_STREQ(back.record.host, "b.example");
    EXPECT_EQ(back.record.code, 10061);
    EXPECT_EQ(back.record.outcome, ProbeOutcome::Refused);
    EXPECT_EQ(rows.Row(0).kind, ProbeLogKind::Started);
    const ProbeLogKind probe = ProbeLogKind::Probe;
    // A row counts as present only if both its time and its kind match, so a probe and a moment at
    // the same time do not hide each other.
    EXPECT_TRUE(rows.HasRowAt(kBase + 40 * kS, probe));
    EXPECT_FALSE(rows.HasRowAt(kBase + 0 * kS, probe)) << "a moment is no probe";
    EXPECT_TRUE(rows.HasRowAt(kBase + 0 * kS, ProbeLogKind::Started));
    EXPECT_FALSE(rows.HasRowAt(kBase + 0 * kS, ProbeLogKind::Go)) << "nor another moment";
    EXPECT_FALSE(rows.HasRowAt(kBase + 40 * kS, ProbeLogKind::Started)) << "a probe is no moment";
    EXPECT_FALSE(rows.HasRowAt(kBase + 41 * kS, probe));
    // There are 10,000 steps in a millisecond and kBase + 40 s lies on a whole one, so 9999 steps
    // more is still the same millisecond. A probe known to the finer clock and its line read from
    // a file thus count as one row.
    EXPECT_TRUE(rows.HasRowAt(kBase + 40 * kS + 9999, probe)) << "the same millisecond, as the files keep it";
    EXPECT_FALSE(rows.HasRowAt(kBase + 40 * kS + 10000, probe)) << "the next millisecond";
    // The limit itself stays: the rows at 0 and 20 s go, the one at exactly 40 s becomes the
    // first.
    rows.DropBefore(kBase + 40 * kS);
    ASSERT_EQ(rows.Count(), 3u);
    EXPECT_EQ(rows.At(0).when, kBase + 40 * kS);
}

// Each row with a host of its own, many more than a list of hosts ever holds: each keeps its own
// name (a table that filled at 65,535 gave the rest the first host's).
TEST(SpanRows, EveryHostKeepsItsNameHoweverManyThereAre)
{
    SpanRows rows;
    // Must stay above 65,536, or the indexes checked below would no longer cross the point where a
    // 16-bit entry number runs out.
    constexpr int kHosts = 70000;
    for (int index = 0; index < kHosts; ++index) {
        char host[40];
        FormatText(host, sizeof host, "host-%05d.example", index);
        rows.Add(Probe(static_cast<uint64_t>(index), ProbeOutcome::Connected, 10, host));
    }
    // A host seen long before, added at the latest time, so it is row 70000 without a Sort.
    rows.Add(Probe(kHosts, ProbeOutcome::Connected, 10, "host-00007.example"));
    // All 70,001 rows are held, so the bound a SpanRows has when none is given must be larger than
    // that.
    ASSERT_EQ(rows.Count(), static_cast<size_t>(kHosts + 1));
    // Both ends of the list and the three rows around 65,535, where a number too narrow would wrap
    // or fill up.
    for (int index : {0, 1, 65534, 65535, 65536, kHosts - 1}) {
        char host[40];
        FormatText(host, sizeof host, "host-%05d.example", index);
        EXPECT_STREQ(rows.Row(static_cast<size_t>(index)).record.host, host) << "row " << index;
    }
    EXPECT_EQ(rows.At(kHosts).host, rows.At(7).host) << "a host met again is the same entry";
}

// Past its bound a span keeps its newest rows, in time order, and counts the others; they leave the
// count as the span moves past their minute, and none of them comes back as new.
TEST(SpanRows, PastTheBoundTheNewestAreKeptAndTheRestCounted)
{
    struct Row {
        const char *label;
        std::vector<uint64_t> minutes;  // each row's minute, in the order added
        std::vector<uint64_t> kept;     // the minutes held afterwards
    } table[] = {
        {"in time order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {7, 8, 9, 10, 11}},
        {"newest first", {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {7, 8, 9, 10, 11}},
        {"shuffled, an old one last", {5, 11, 0, 9, 3, 8, 1, 10, 7, 2, 6, 4}, {7, 8, 9, 10, 11}},
        {"many of one moment at the edge", {1, 2, 6, 6, 6, 6, 6, 6, 3, 9}, {6, 6, 6, 6, 9}},
        {"within the bound", {3, 1, 2}, {1, 2, 3}},
    };
    // In the row with many of one moment, five of ten are kept: minute 9 and four of the six at
    // minute 6. The bound cuts through rows of equal time, and the count must still come out at
    // exactly five.
    for (const Row &row : table) {
        SpanRows rows(5);
        for (uint64_t minute : row.minutes)
            rows.Add(Up(minute * 60, static_cast<int32_t>(minute)));
        rows.Sort();
        ASSERT_EQ(rows.Count(), row.kept.size()) << row.label;
        // Total is the rows held plus those let go: twelve added with a bound of 5 gives Count 5
        // and Total 12.
        EXPECT_EQ(rows.Total(), row.minutes.size()) << row.label;
        for (size_t index = 0; index < rows.Count(); ++index)
            EXPECT_EQ(rows.At(index).when, kBase + row.kept[index] * 60 * kS) << row.label << ", row " << index;
    }

    // From here one set is followed step by step. It starts with minutes 7 to 11 held and the
    // seven rows of minutes 0 to 6 let go but counted.
    SpanRows rows(5);
    for (uint64_t minute = 0; minute < 12; ++minute)
        rows.Add(Up(minute * 60, 10));
    rows.Sort();
    // Once rows have been let go, any time before the oldest one held is answered with true,
    // whatever the kind. The set no longer knows which rows stood there, and a false would let a
    // caller add and count them a second time.
    EXPECT_TRUE(rows.HasRowAt(kBase + 3 * 60 * kS, ProbeLogKind::Probe)) << "one let go is not added again";
    EXPECT_TRUE(rows.HasRowAt(kBase + 30 * kS, ProbeLogKind::Go)) << "nor anything else before the rows held";
    EXPECT_FALSE(rows.HasRowAt(kBase + 8 * 60 * kS + 30 * kS, ProbeLogKind::Probe)) << "among them, as before";
    // Older than everything held, so it is only counted: 5 held and 8 let go make 13.
    rows.Add(Up(2 * 60, 10));
    EXPECT_EQ(rows.Count(), 5u) << "an older row goes at once";
    EXPECT_EQ(rows.Total(), 13u);
    // Minute 12 pushes out minute 7, which joins those let go: 5 held and 9 let go make 14.
    rows.Add(Up(12 * 60, 10));
    rows.Sort();
    EXPECT_EQ(rows.At(0).when, kBase + 8 * 60 * kS) << "a newer row takes the place of the oldest";
    EXPECT_EQ(rows.Total(), 14u);
    // Rows let go are counted by the minute, not by their exact time. Minutes 0, 1 and the two
    // rows of minute 2 leave the count, 14 - 4 = 10, while the row at 3:00 stays in it although it
    // lies before the limit of 3:30.
    rows.DropBefore(kBase + 3 * 60 * kS + 30 * kS);
    EXPECT_EQ(rows.Count(), 5u);
    EXPECT_EQ(rows.Total(), 14u - 4) << "minutes 0 to 2 gone (two rows in minute 2); minute 3 still counted";
    rows.DropBefore(kBase + 8 * 60 * kS);
    EXPECT_EQ(rows.Total(), 5u) << "past every row let go";
    // Now the limit reaches the rows held: minute 8 goes, and minutes 9 to 12 remain with nothing
    // let go beside them, so Count and Total agree.
    rows.DropBefore(kBase + 9 * 60 * kS);
    EXPECT_EQ(rows.Count(), 4u);
    EXPECT_EQ(rows.Total(), 4u);
    EXPECT_FALSE(rows.HasRowAt(kBase + 30 * kS, ProbeLogKind::Go)) << "none let go now: a row before is new";

    // Thousands of hosts let go with their rows: the rows held keep their hosts' names.
    SpanRows hosts(5);
    // 4995 of the 5000 rows go, and their hosts with them. If the host entries are tidied up on
    // the way, the entries the last five rows refer to must still lead to the right names.
    for (int index = 0; index < 5000; ++index) {
        char host[40];
        FormatText(host, sizeof host, "host-%04d.example", index);
        hosts.Add(Probe(static_cast<uint64_t>(index), ProbeOutcome::Connected, 10, host));
    }
    hosts.Sort();
    ASSERT_EQ(hosts.Count(), 5u);
    EXPECT_EQ(hosts.Total(), 5000u);
    for (size_t index = 0; index < 5; ++index) {
        char host[40];
        // The rows held are the last five, so row 0 is host-4995 and row 4 is host-4999.
        FormatText(host, sizeof host, "host-%04d.example", static_cast<int>(4995 + index));
        EXPECT_STREQ(hosts.Row(index).record.host, host) << "row " << index;
    }
    // Clear forgets the rows held and the count of those let go, but not the bound the set was
    // made with.
    hosts.Clear();
    EXPECT_EQ(hosts.Total(), 0u);
    EXPECT_EQ(hosts.Most(), 5u) << "the bound stays";
}

TEST(SpanFigures, MedianAndPercentileOfAKnownSeries)
{
    struct Row {
        const char *label;
        std::vector<int32_t> trips;  // tenths; -1 a failed probe
        uint32_t probes, failures;
        int32_t loss, least, median, p95, greatest;
    } table[] = {
        {"no probes", {}, 0, 0, -1, -1, -1, -1, -1},
        {"failures only", {-1, -1}, 2, 2, 1000, -1, -1, -1, -1},
        {"one", {50}, 1, 0, 0, 50, 50, 50, 50},
        {"odd count: the middle", {30, 10, 20}, 3, 0, 0, 10, 20, 30, 30},
        {"even count: the mean of the middle two", {40, 10, 20, 30}, 4, 0, 0, 10, 25, 40, 40},
        {"1 to 20 and a failure: 95th is the 19th of 20",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, -1},
         21,
         1,
         48,
         1,
         11,
         19,
         20},
        {"1 to 100: 95th is 95", {}, 100, 0, 0, 1, 51, 95, 100},
    };
    // Fills the last table row, whose list is left empty above. The index is fixed, so a row put
    // in before it means changing the 6.
    for (int i = 1; i <= 100; ++i)
        table[6].trips.push_back(i);
    for (const Row &row : table) {
        SpanRows rows;
        uint64_t second = 0;
        for (int32_t trip : row.trips) {
            // A failed probe is added as a timeout with no round trip; it counts for the loss but
            // must not enter the least, the median or the percentile.
            rows.Add(trip < 0 ? Down(second) : Up(second, trip));
            second += 20;
        }
        rows.Add(Moment(second, ProbeLogKind::Stop));  // moments are no probes
        SpanFigures figures = SpanFiguresOf(rows, kBase, kBase + 100000 * kS);
        EXPECT_EQ(figures.probes, row.probes) << row.label;
        EXPECT_EQ(figures.failures, row.failures) << row.label;
        EXPECT_EQ(figures.lossTenths, row.loss) << row.label;
        EXPECT_EQ(figures.least, row.least) << row.label;
        EXPECT_EQ(figures.median, row.median) << row.label;
        EXPECT_EQ(figures.percentile95, row.p95) << row.label;
        EXPECT_EQ(figures.greatest, row.greatest) << row.label;
    }
    // The last row lies exactly on the span's end and is left out, so the end does not belong to
    // the span. With it in, the greatest would be 5000.
    SpanRows rows = RowsOf({Up(0, 100), Up(20, 300), Down(40), Up(3600, 5000)});
    SpanFigures figures = SpanFiguresOf(rows, kBase, kBase + 3600 * kS);
    EXPECT_EQ(figures.probes, 3u) << "only the span's rows count";
    EXPECT_EQ(figures.greatest, 300);
    char text[300];
    // The two shares are rounded differently: one failure in three gives a loss of 33.3 %, to the
    // nearest tenth, and 66.66 % answered, cut off and not rounded to 66.67. The median is the
    // mean of 100 and 300 tenths, shown as 20.0.
    FormatSpanFigures(text, sizeof text, figures);
    EXPECT_STREQ(text,
                 "Probes 3    Failures 1    Loss 33.3 %    Answered 66.66 %\r\n"
                 "Round trip (ms): least 10.0    median 20.0    95th percentile 30.0    greatest 30.0");
    // Figures nobody filled in must print dashes, not zeros, because a loss of 0 would read as a
    // good result.
    FormatSpanFigures(text, sizeof text, SpanFigures{});
    EXPECT_STREQ(text,
                 "Probes 0    Failures 0    Loss -    Answered -\r\n"
                 "Round trip (ms): least -    median -    95th percentile -    greatest -");
}

// What each outcome counts for in the figures: a stopped probe is neither a success nor a failure,
// every other outcome but a connect is a failure, and a connect whose time was not taken is a probe
// without a round trip.
TEST(SpanFigures, EachOutcomeCountsAsAProbeAFailureOrNothing)
{
    using O = ProbeOutcome;
    struct Row {
        const char *label;
        std::vector<std::pair<O, int32_t>> series;  // outcome and round trip, oldest first
        uint32_t probes, failures;
        int32_t loss, least, greatest;
    } table[] = {
        {"stopped probes are neither success nor failure", {{O::Connected, 50}, {O::Stopped, -1}}, 1, 0, 0, 50, 50},
        {"every kind of failure",
         {{O::Refused, -1}, {O::TimedOut, -1}, {O::LookupFailed, -1}, {O::ClosedUnanswered, -1}, {O::Failed, -1}},
         5,
         5,
         1000,
         -1,
         -1},
        {"a loss that rounds up: 2 of 3", {{O::Connected, 10}, {O::Refused, -1}, {O::TimedOut, -1}}, 3, 2, 667, 10, 10},
        {"a connect whose time was not taken", {{O::Connected, -1}, {O::Connected, 30}}, 2, 0, 0, 30, 30},
        {"only stopped probes", {{O::Stopped, -1}, {O::Stopped, -1}}, 0, 0, -1, -1, -1},
    };
    for (const Row &row : table) {
        SpanRows rows;
        uint64_t second = 0;
        for (const auto &probe : row.series) {
            rows.Add(Probe(second, probe.first, probe.second));
            second += 20;
        }
        // second has already moved 20 s past the last probe, so that probe lies inside the span
        // although the end itself does not.
        const SpanFigures figures = SpanFiguresOf(rows, kBase, kBase + second * kS);
        EXPECT_EQ(figures.probes, row.probes) << row.label;
        EXPECT_EQ(figures.failures, row.failures) << row.label;
        EXPECT_EQ(figures.lossTenths, row.loss) << row.label;
        // A connect without a time holds -1, which would be the smallest number if it were
        // compared with the others; the row with -1 and 30 expects a least of 30.
        EXPECT_EQ(figures.least, row.least) << row.label;
        EXPECT_EQ(figures.greatest, row.greatest) << row.label;
    }
}

// The share answered, rounded down: 100 % only when not one probe failed; moments and stopped
// probes are no probes; only the stretch's rows count.
TEST(SpanAnswered, TheShareOfProbesAnsweredOfAStretch)
{
    // The share is worked out in hundredths of a percent and cut off: 2 of 3 is 66.66, and 19999
    // of 20000 is 99.995, which rounding would turn into 100.
    struct Row {
        const char *label;
        uint32_t up, down;
        const char *shown;
    } table[] = {{"none", 0, 0, "-"},
                 {"all answered", 5, 0, "100 %"},
                 {"none answered", 0, 3, "0.00 %"},
                 {"one of three failed", 2, 1, "66.66 %"},
                 {"one of 4320 failed (a day at 20 s)", 4319, 1, "99.97 %"},
                 {"one of 20000 failed: not rounded up to 100", 19999, 1, "99.99 %"}};
    for (const Row &row : table) {
        SpanRows rows;
        uint64_t second = 0;
        // The failures come first and the answers after them; their order has no part in the
        // share.
        for (uint32_t i = 0; i < row.up + row.down; ++i, second += 20)
            rows.Add(i < row.down ? Down(second) : Up(second, 10));
        rows.Add(Moment(second, ProbeLogKind::Sleep));
        // The extra second brings the Sleep row into the stretch. Without it the row would lie on
        // the end and be left out, and nothing would show that moments are not counted.
        const SpanAnswered answered = AnsweredOf(rows, kBase, kBase + (second + 1) * kS);
        EXPECT_EQ(answered.probes, row.up + row.down) << row.label;
        EXPECT_EQ(answered.failures, row.down) << row.label;
        char text[32];
        FormatAnswered(text, sizeof text, AnsweredHundredths(answered));
        EXPECT_STREQ(text, row.shown) << row.label;
        SpanFigures figures = SpanFiguresOf(rows, kBase, kBase + (second + 1) * kS);
        // The figures under the plot and the share worked out on its own must agree, as both are
        // computed from the same rows.
        EXPECT_EQ(figures.answeredHundredths, AnsweredHundredths(answered)) << row.label;
    }
    // The failure at 3600 s lies on the end of the first hour and belongs to the next stretch, so
    // two probes are counted and not three.
    SpanRows rows = RowsOf({Down(0), Up(20, 10), Down(3600), Down(3620)});
    const SpanAnswered first = AnsweredOf(rows, kBase, kBase + 3600 * kS);
    EXPECT_EQ(first.probes, 2u) << "only the stretch's rows";
    EXPECT_EQ(first.failures, 1u);
}

// Each expected outage gives start, end, broken, failed and first code. The start is the first
// failure of the row; the end is the time of the answer, or of the Sleep with broken set, or 0
// while the outage is still open. Only failures are counted, so a stopped probe among them neither
// adds to the number nor breaks the row.
TEST(SpanOutages, BegunAndEndedBrokenBySleepAndStillOpen)
{
    struct Row {
        const char *label;
        std::vector<ProbeLogRow> rows;
        // The failures in a row that make an outage. With 3, two before a sleep and two after it
        // make none, though there are four in all.
        uint32_t after;
        std::vector<SpanOutage> outages;
    } table[] = {
        {"two failures are no outage at 3", {Up(0, 10), Down(20), Down(40), Up(60, 10)}, 3, {}},
        {"three failures, then the link back",
         {Up(0, 10), Probe(20, ProbeOutcome::Refused, 3, "h", 10061), Down(40), Down(60), Down(80), Up(100, 10)},
         3,
         {{kBase + 20 * kS, kBase + 100 * kS, false, 4, 10061}}},
        {"at 1 every failure is one",
         {Down(0), Up(20, 10), Down(40), Up(60, 10)},
         1,
         {{kBase, kBase + 20 * kS, false, 1, 10060}, {kBase + 40 * kS, kBase + 60 * kS, false, 1, 10060}}},
        {"a sleep breaks the row: no outage across it",
         {Down(0), Down(20), Moment(30, ProbeLogKind::Sleep), Moment(600, ProbeLogKind::Wake), Down(620), Down(640),
          Up(660, 10)},
         3,
         {}},
        {"a sleep ends an open outage, not as the link back",
         {Down(0), Down(20), Down(40), Moment(50, ProbeLogKind::Sleep), Up(700, 10)},
         3,
         {{kBase, kBase + 50 * kS, true, 3, 10060}}},
        {"still down at the span's end",
         {Up(0, 10), Down(20), Down(40), Down(60), Down(80)},
         3,
         {{kBase + 20 * kS, 0, false, 4, 10060}}},
        {"a stopped probe changes nothing",
         {Down(0), Probe(20, ProbeOutcome::Stopped, -1), Down(40), Down(60), Up(80, 10)},
         3,
         {{kBase, kBase + 80 * kS, false, 3, 10060}}},
    };
    for (const Row &row : table) {
        SpanRows rows = RowsOf(row.rows);
        std::vector<SpanOutage> outages = OutagesOf(rows, kBase, kBase + 100000 * kS, row.after);
        // Checked with ASSERT because the loop uses the same index into the expected list.
        ASSERT_EQ(outages.size(), row.outages.size()) << row.label;
        for (size_t i = 0; i < outages.size(); ++i) {
            EXPECT_EQ(outages[i].start, row.outages[i].start) << row.label << " #" << i;
            EXPECT_EQ(outages[i].end, row.outages[i].end) << row.label << " #" << i;
            EXPECT_EQ(outages[i].broken, row.outages[i].broken) << row.label << " #" << i;
            EXPECT_EQ(outages[i].failed, row.outages[i].failed) << row.label << " #" << i;
            EXPECT_EQ(outages[i].firstCode, row.outages[i].firstCode) << row.label << " #" << i;
        }
    }
}

TEST(PlotColumns, BandMedianLossAndGapsWithTheirReasons)
{
    // 100 columns of 60 s over 6000 s.
    const int64_t start = static_cast<int64_t>(kBase), end = static_cast<int64_t>(kBase + 6000 * kS);
    // A column is the second divided by 60: 170 s falls in column 2, 600 s is the start of column
    // 10 and 3000 s the start of column 50.
    std::vector<ProbeLogRow> list = {Moment(0, ProbeLogKind::Started), Moment(1, ProbeLogKind::Go)};
    // Column 0 to 9: probes every 20 s; column 2 holds 10, 20, 30 (tenths) and a failure.
    for (uint64_t second = 5; second < 600; second += 20)
        list.push_back(second >= 120 && second < 180 ? Up(second, static_cast<int32_t>((second - 105) / 2))
                                                     : Up(second, 100));
    // Added after the probes up to 585 s and so out of order; RowsOf sorts it in between 165 and
    // 185 s.
    list.push_back(Down(170));
    // Asleep from 600 s to 1800 s (columns 10 to 29), probes again to 2400 s.
    list.push_back(Moment(600, ProbeLogKind::Sleep));
    list.push_back(Moment(1800, ProbeLogKind::Wake));
    for (uint64_t second = 1805; second < 2400; second += 20)
        list.push_back(Up(second, 100));
    // A probe lost for five minutes (columns 40 to 44), probes to 3000 s, then Stop.
    for (uint64_t second = 2700; second < 3000; second += 20)
        list.push_back(Up(second, 100));
    list.push_back(Moment(3000, ProbeLogKind::Stop));
    // Not running from 3000 s to 4200 s, started again and probing to the end.
    list.push_back(Moment(4200, ProbeLogKind::Started));
    list.push_back(Moment(4201, ProbeLogKind::Go));
    for (uint64_t second = 4205; second < 6000; second += 20)
        list.push_back(Up(second, 100));
    SpanRows rows = RowsOf(list);
    // The last argument is 70 s in FILETIME steps. That is more than the 20 s between the probes
    // here and far less than the 315 s hole between those at 2385 and 2700 s.
    std::vector<PlotColumn> columns = PlotColumnsOf(rows, start, end, 100, 70 * static_cast<int64_t>(kS));
    ASSERT_EQ(columns.size(), 100u);

    // The probes at 125, 145 and 165 s have round trips of (second - 105) / 2, so 10, 20 and 30.
    // With the failure at 170 s the column has four probes, but least, median and greatest come
    // from the three answers only.
    EXPECT_EQ(columns[2].probes, 4u);
    EXPECT_EQ(columns[2].failures, 1u);
    EXPECT_EQ(columns[2].least, 10);
    EXPECT_EQ(columns[2].greatest, 30);
    EXPECT_EQ(columns[2].median, 20);
    EXPECT_EQ(columns[0].gap, GapReason::None);
    // The ranges begin at 11 and 51 because columns 10 and 50 hold the Sleep and Stop rows
    // themselves. The stretch after the Stop counts as not running because the next row is a
    // Started; a Stop with no such row after it is plain Stopped, as the edge cases below show.
    struct Row {
        const char *label;
        int from, to;
        GapReason reason;
    } gaps[] = {
        {"asleep", 11, 29, GapReason::Asleep},
        {"no probe", 40, 44, GapReason::NoProbe},
        {"stopped, then not running", 51, 69, GapReason::NotRunning},
    };
    for (const Row &row : gaps)
        for (int x = row.from; x <= row.to; ++x) {
            EXPECT_EQ(columns[x].gap, row.reason) << row.label << " at column " << x;
            EXPECT_EQ(columns[x].probes, 0u) << row.label << " at column " << x;
        }
    for (int x : {0, 5, 31, 38, 46, 71, 99})
        EXPECT_EQ(columns[x].gap, GapReason::None) << "column " << x;
    // All round trips are 100 tenths but for the smaller ones in column 2, and the columns without
    // probes must not disturb the result.
    EXPECT_EQ(GreatestOfColumns(columns), 100);
    EXPECT_STREQ(GapReasonText(GapReason::Asleep), "asleep");
    EXPECT_STREQ(GapReasonText(GapReason::NotRunning), "the program was not running");

    // A sleep is no outage, though the probes around it failed.
    EXPECT_TRUE(OutagesOf(RowsOf({Down(0), Down(20), Moment(30, ProbeLogKind::Sleep), Moment(900, ProbeLogKind::Wake),
                                  Down(910), Up(930, 10)}),
                          kBase, kBase + 1000 * kS, 3)
                    .empty());

    // The first column, the middle one (3000 s to 3060 s) and the last.
    struct EdgeRow {
        // A gap is told from the rows on both sides. Before the first row there is no record,
        // unless that row is a Wake, which makes the time before it asleep. After the last row its
        // kind decides: a probe gives NoProbe, a Stop or a Started without a Go gives Stopped, a
        // Sleep gives Asleep. A stopped probe after a Sleep does not end the sleep.
        const char *label;
        std::vector<ProbeLogRow> rows;
        GapReason first, middle, last;
    } edges[] = {
        {"nothing at all", {}, GapReason::NoRecord, GapReason::NoRecord, GapReason::NoRecord},
        {"rows in the middle only", {Up(3000, 10)}, GapReason::NoRecord, GapReason::None, GapReason::NoProbe},
        {"stopped at the end",
         {Up(0, 10), Moment(100, ProbeLogKind::Stop)},
         GapReason::None,
         GapReason::Stopped,
         GapReason::Stopped},
        {"started, never Go",
         {Moment(0, ProbeLogKind::Started)},
         GapReason::None,
         GapReason::Stopped,
         GapReason::Stopped},
        {"asleep at the end",
         {Up(0, 10), Moment(100, ProbeLogKind::Sleep)},
         GapReason::None,
         GapReason::Asleep,
         GapReason::Asleep},
        // The probe in flight at the sleep is closed as stopped, and its row may sort after the Sleep row.
        {"a probe closed as stopped after the Sleep row: asleep up to the Wake",
         {Up(0, 10), Moment(100, ProbeLogKind::Sleep), Probe(101, ProbeOutcome::Stopped, -1),
          Moment(5000, ProbeLogKind::Wake), Up(5990, 10)},
         GapReason::None,
         GapReason::Asleep,
         GapReason::None},
        {"a Wake with no Sleep row before it: asleep up to the Wake",
         {Up(0, 10), Moment(5000, ProbeLogKind::Wake), Up(5990, 10)},
         GapReason::None,
         GapReason::Asleep,
         GapReason::None},
        {"a span that begins asleep: its first row a Wake",
         {Moment(4000, ProbeLogKind::Wake), Up(5990, 10)},
         GapReason::Asleep,
         GapReason::Asleep,
         GapReason::None},
    };
    // The same 6000 s in 100 columns as above. A probe at 3000 s lands in column 50 and one at
    // 5990 s in column 99, which is why those columns show no gap in the rows that have them.
    for (const EdgeRow &row : edges) {
        std::vector<PlotColumn> edge = PlotColumnsOf(RowsOf(row.rows), start, end, 100, 70 * static_cast<int64_t>(kS));
        EXPECT_EQ(edge[0].gap, row.first) << row.label;
        EXPECT_EQ(edge[50].gap, row.middle) << row.label;
        EXPECT_EQ(edge[99].gap, row.last) << row.label;
    }
    EXPECT_TRUE(PlotColumnsOf(rows, start, end, 0, 1).empty()) << "no width";
    EXPECT_TRUE(PlotColumnsOf(rows, end, start, 100, 1).empty()) << "a span the wrong way round";
}

// At most the two largest units are shown and a second unit of zero is dropped: 252 s is 4 min 12
// s, 240 s is just 4 min, and 3 d 4 h loses its 59 s. A negative length is shown as 0 s.
TEST(SpanTexts, LengthsAndSpans)
{
    struct Row {
        int64_t seconds;
        const char *text;
    } table[] = {{-5, "0 s"},
                 {0, "0 s"},
                 {45, "45 s"},
                 {252, "4 min 12 s"},
                 {240, "4 min"},
                 {7500, "2 h 5 min"},
                 {86400 * 3 + 3600 * 4 + 59, "3 d 4 h"}};
    for (const Row &row : table) {
        char text[32];
        // The cast keeps the product signed. kS is unsigned, and without it -5 would turn into a
        // huge positive length.
        FormatSpanLength(text, sizeof text, row.seconds * static_cast<int64_t>(kS));
        EXPECT_STREQ(text, row.text) << row.seconds;
    }
    // A number kept from an earlier run may lie outside the choice; it then gives the hour instead
    // of a span that does not exist. Both sides are tried, 4 just past the end and -1 below the
    // start.
    EXPECT_EQ(HistorySpanOf(2), HistorySpan::Week);
    EXPECT_EQ(HistorySpanOf(4), HistorySpan::Hour) << "a kept value beyond the choice";
    EXPECT_EQ(HistorySpanOf(-1), HistorySpan::Hour);
    EXPECT_STREQ(HistorySpanText(HistorySpan::Month), "the last 31 days");
    EXPECT_EQ(HistorySpanLength(HistorySpan::Day), 86400 * static_cast<int64_t>(kS));
}

}  // namespace
