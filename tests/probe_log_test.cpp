// The probe log's lines written and read back, the lines a reader must skip, its days and file
// names, and the outages told from a series of probes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/text_rules.h"
#include "probe/probe_log.h"

namespace {

constexpr uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 00:00:00 as a FILETIME
// FILETIME counts steps of 100 ns, so ten million of them make a second and 10,000 a millisecond;
// the times below are built in these steps.
constexpr uint64_t kSecond = 10000000ULL;

// 2026-12-26 05:03:10.123 UTC.
constexpr uint64_t kMorning = kUnixEpoch + 1798261390ULL * kSecond + 1230000ULL;

// The kind is left as ProbeLogRow sets it, and the round trip is in tenths of a millisecond: 123
// is written as 12.3, and -1 stands for no time taken and is written as an empty field.
ProbeLogRow Probe(const char *host, uint8_t service, ProbeOutcome outcome, int32_t code, int32_t roundTrip,
                  uint64_t when = kMorning)
{
    ProbeLogRow row;
    row.record.when = when;
    CopyField(row.record.host, host);
    row.record.service = service;
    row.record.outcome = outcome;
    row.record.code = code;
    row.record.roundTrip = roundTrip;
    return row;
}

// Only the kind and the time are set. The other fields keep their defaults, which must come out as
// empty columns and be the same after reading back, since the test below compares them all.
ProbeLogRow Moment(ProbeLogKind kind, uint64_t when = kMorning)
{
    ProbeLogRow row;
    row.kind = kind;
    row.record.when = when;
    return row;
}

// The local time is handed in as a fixed text, so the expected lines do not depend on the time
// zone of the machine the tests run on.
std::string Line(const ProbeLogRow &row)
{
    char line[400];
    FormatProbeLogLine(line, sizeof line, row, "2026-12-26 06:03:10");
    return line;
}

// The reader takes a length beside the text; the test of half-written lines uses that to cut a
// line without copying it.
bool Parse(const std::string &line, ProbeLogRow *row) { return ParseProbeLogLine(line.c_str(), line.size(), row); }

}  // namespace

// Each row is checked both ways, and the reader is given the expected text rather than the
// writer's output. A mistake that writer and reader share would therefore still show up.
TEST(ProbeLog, LinesAsWrittenAndReadBack)
{
    struct Row {
        const char *label;
        ProbeLogRow row;
        const char *line;
    };
    // What the rows pin down: a code of 0 is an empty field; a host with a comma or a quote is put
    // in quotes with its own quotes doubled, so a,"b" becomes "a,""b"""; a host that begins with =
    // gets an apostrophe in front; and a moment leaves host, service, code and round trip empty
    // but keeps all seven columns.
    const Row rows[] = {
        {"connected", Probe("example.com", 3, ProbeOutcome::Connected, 0, 123),
         "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,,12.3"},
        {"timed out", Probe("10.0.0.1", 0, ProbeOutcome::TimedOut, 10060, -1),
         "2026-12-26 05:03:10.123,2026-12-26 06:03:10,10.0.0.1,Knock,timed out,10060,"},
        {"host with a comma and quotes", Probe("a,\"b\"", 0, ProbeOutcome::Failed, 10051, -1),
         "2026-12-26 05:03:10.123,2026-12-26 06:03:10,\"a,\"\"b\"\"\",Knock,failed,10051,"},
        {"host a spreadsheet would run", Probe("=cmd|' /C calc'!A0", 0, ProbeOutcome::LookupFailed, 11001, -1),
         "2026-12-26 05:03:10.123,2026-12-26 06:03:10,'=cmd|' /C calc'!A0,Knock,lookup failed,11001,"},
        {"started", Moment(ProbeLogKind::Started), "2026-12-26 05:03:10.123,2026-12-26 06:03:10,,,started,,"},
        {"go", Moment(ProbeLogKind::Go), "2026-12-26 05:03:10.123,2026-12-26 06:03:10,,,go,,"},
        {"stop", Moment(ProbeLogKind::Stop), "2026-12-26 05:03:10.123,2026-12-26 06:03:10,,,stop,,"},
        {"sleep", Moment(ProbeLogKind::Sleep), "2026-12-26 05:03:10.123,2026-12-26 06:03:10,,,sleep,,"},
        {"wake", Moment(ProbeLogKind::Wake), "2026-12-26 05:03:10.123,2026-12-26 06:03:10,,,wake,,"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Line(row.row), row.line);
        // A new row for each line, so that a field the reader forgot to set cannot pass on a value
        // left from the line before.
        ProbeLogRow read;
        ASSERT_TRUE(Parse(row.line, &read));
        EXPECT_EQ(read.kind, row.row.kind);
        // This holds because kMorning lies on a whole millisecond, the finest the text keeps. The
        // local column is an hour later than the UTC one here, so a reader that took its time from
        // the wrong column would fail.
        EXPECT_EQ(read.record.when, row.row.record.when);
        // The host comes back as it was given, so the reader has to undo the quoting and take the
        // apostrophe off again.
        EXPECT_STREQ(read.record.host, row.row.record.host);
        EXPECT_EQ(read.record.service, row.row.record.service);
        EXPECT_EQ(read.record.outcome, row.row.record.outcome);
        EXPECT_EQ(read.record.code, row.row.record.code);
        EXPECT_EQ(read.record.roundTrip, row.row.record.roundTrip);
    }
    char header[200];
    // The header names the same seven columns in the order the lines have them. The reader must
    // refuse this very text as a row, which LinesAReaderSkips checks.
    FormatProbeLogHeader(header, sizeof header);
    EXPECT_STREQ(header, "start (UTC),start (local),host,service,outcome,code,round trip (ms)");
}

// A host from the settings file with control characters in it is written with blanks for them, as
// Results and the error log show it, and reads back so.
TEST(ProbeLog, ControlCharactersInAHostAreWrittenAsBlanks)
{
    // Mind the hex escapes when adding rows: one takes in every hex digit that follows it, so \x1b
    // may stand before [ and \x7f before z, but a letter from a to f right after would become part
    // of the number.
    struct Row {
        const char *label;
        const char *host;
        const char *written;
    } rows[] = {
        {"bell and escape", "bad\x07\x1b[31mhost.test", "bad  [31mhost.test"},
        {"backspace, Ctrl+Z and DEL", "a\x08\x1a\x7fz", "a   z"},
        {"a tab stays", "a\tb", "a\tb"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string line = Line(Probe(row.host, 0, ProbeOutcome::LookupFailed, 11001, -1));
        EXPECT_EQ(line,
                  std::string("2026-12-26 05:03:10.123,2026-12-26 06:03:10,") + row.written +
                      ",Knock,lookup failed,11001,");
        ProbeLogRow read;
        ASSERT_TRUE(Parse(line, &read));
        // Compared with the written form and not with the host given: each control character
        // became one blank, and nothing in the line tells which character it was.
        EXPECT_STREQ(read.record.host, row.written);
    }
}

TEST(ProbeLog, LinesAReaderSkips)
{
    const std::string whole = "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,,12.3";
    ProbeLogRow row;
    // The uncut line must be accepted first; otherwise the refusals below could come from
    // something wrong in the line they all start from.
    ASSERT_TRUE(Parse(whole, &row));
    // Every cut of a line that died half written, but the one that ends inside the last figure.
    for (size_t length = 0; length < whole.size(); ++length) {
        // The comparison gives 0 only when the first length characters are the whole text up to
        // the last comma, so it picks out a single length. That cut has an empty round trip, which
        // is a valid line: a connect whose time was not taken.
        if (whole.compare(0, length, "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,,") == 0 ||
            length == whole.size() - 2)
            continue;  // "...,," and "...,12" are whole lines of their own
        SCOPED_TRACE(length);
        // The rest of the line still stands in memory behind the cut. A reader that went by the
        // closing zero instead of the length would see the whole valid line, accept it, and fail
        // here.
        EXPECT_FALSE(ParseProbeLogLine(whole.c_str(), length, &row));
    }
    // Most of these differ from the good line in one thing: an eighth field, a second line run
    // into the first, 30 February, hour 25, an unknown service or outcome, a code that is no
    // number, a negative round trip, a quote never closed, a moment that names a host, and a code
    // too large for 32 bits.
    const char *const others[] = {
        "start (UTC),start (local),host,service,outcome,code,round trip (ms)",
        "",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,,12.3,extra",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,,12.32026-12-26 05:03:30.000,2026",
        "2026-02-30 05:03:10.123,2026-02-30 06:03:10,example.com,WWW,connected,,12.3",
        "2026-12-26 25:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,,12.3",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,Gopher,connected,,12.3",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,lost,,12.3",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,x,12.3",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,,-1.0",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,\"example.com,WWW,connected,,12.3",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,,go,,",
        "2026-12-26 05:03:10.123,2026-12-26 06:03:10,example.com,WWW,connected,99999999999,12.3",
    };
    for (const char *line : others) {
        SCOPED_TRACE(line);
        // Only the refusal is checked. What the row holds afterwards is left open, so callers
        // should not read it.
        EXPECT_FALSE(Parse(line, &row));
    }
}

TEST(ProbeLog, DaysAndFileNames)
{
    char text[32];
    FormatFileTimeTicks(text, sizeof text, kUnixEpoch);
    EXPECT_STREQ(text, "1970-01-01 00:00:00.000");
    // 951782400 s are 11016 days after 1970-01-01. The year 2000 is a leap year although it ends a
    // century, because 400 divides it.
    FormatFileTimeTicks(text, sizeof text, kUnixEpoch + 951782400ULL * kSecond);  // a leap day
    EXPECT_STREQ(text, "2000-02-29 00:00:00.000");
    // One step of 100 ns before .123 must show as .122: the time is cut to the millisecond, not
    // rounded, as rounding would give .123 again.
    FormatFileTimeTicks(text, sizeof text, kMorning - 1);
    EXPECT_STREQ(text, "2026-12-26 05:03:10.122");
    // Days are counted from 1601-01-01, where FILETIME begins, so a UTC time divided by the steps
    // in a day gives its day number directly; the next line has 134774 for 1970-01-01.
    EXPECT_EQ(DayNumberOf(1601, 1, 1), 0);
    EXPECT_EQ(DayNumberOf(1970, 1, 1), static_cast<int64_t>(kUnixEpoch / (86400 * kSecond)));
    EXPECT_EQ(DayNumberOf(2027, 1, 1) - DayNumberOf(2026, 12, 1), 31);

    FormatProbeLogFileName(text, sizeof text, 2026, 12, 6);
    EXPECT_STREQ(text, "2026-12-06.csv");
    int year = 0, month = 0, day = 0;
    // The extension is matched without regard to case, though the names are written in small
    // letters.
    EXPECT_TRUE(ParseProbeLogFileName("2026-12-06.CSV", &year, &month, &day));
    // Folds the three numbers into one comparison: 2026 * 10000 + 12 * 100 + 6 is 20261206.
    EXPECT_EQ(year * 10000 + month * 100 + day, 20261206);
    // In turn: no such month, another extension, a day without its leading zero, no date at all,
    // and something after the extension.
    for (const char *name : {"2026-13-06.csv", "2026-12-06.txt", "2026-12-6.csv", "notes.csv", "2026-12-06.csv.bak"})
        EXPECT_FALSE(ParseProbeLogFileName(name, &year, &month, &day)) << name;
}

// [Special] HistoryDays as the program takes it, and which days' files it keeps.
TEST(ProbeLog, DaysKept)
{
    struct Row {
        const char *text;
        int32_t days;
    };
    // Whole decimal numbers from 0 to 36500 are taken, with blanks or tabs around them and zeros
    // in front. The number of twenty nines does not fit even 64 bits, and must not wrap round into
    // the valid range.
    const Row rows[] = {
        {"31", 31},
        {"0", 0},
        {"1", 1},
        {" 7 ", 7},
        {"\t90", 90},
        {"36500", 36500},
        {"0007", 7},
        // Anything else keeps the default of 31 days.
        {"", 31},
        {"   ", 31},
        {"-1", 31},
        {"+5", 31},
        {"7 days", 31},
        {"7.5", 31},
        {"36501", 31},
        {"99999999999999999999", 31},
        {"abc", 31},
        {"0x10", 31},
    };
    for (const Row &row : rows)
        EXPECT_EQ(KeptHistoryDays(row.text), row.days) << "\"" << row.text << "\"";
    EXPECT_EQ(KeptHistoryDays(nullptr), 31);

    // Today is 2027-01-31; with 31 days kept the last 31 days begin on 2026-12-31, with 1 yesterday.
    const int64_t today = DayNumberOf(2027, 1, 31);
    struct Kept {
        const char *label;
        int64_t day;
        int32_t daysKept;
        int64_t first;  // the day the span of the days kept begins on
        bool kept;
    };
    // A day is kept from first onwards, with no upper limit, so tomorrow's file stays; with 0 days
    // nothing is kept, not even today's. The rows for 2026-12-30, which is today - 32, show that
    // first decides and not the number of days: it goes when first is today - 31 and stays when
    // first is today - 32.
    const Kept kept[] = {
        {"today, 31 kept", today, 31, today - 31, true},
        {"the 31st day back", DayNumberOf(2026, 12, 31), 31, today - 31, true},
        {"the 32nd day back", DayNumberOf(2026, 12, 30), 31, today - 31, false},
        {"the 32nd day back, the span over a change to summer time", DayNumberOf(2026, 12, 30), 31, today - 32, true},
        {"a year ago", DayNumberOf(2026, 1, 31), 31, today - 31, false},
        {"tomorrow (a clock set back)", today + 1, 31, today - 31, true},
        {"today, 1 kept", today, 1, today - 1, true},
        {"yesterday, 1 kept", today - 1, 1, today - 1, true},
        {"the day before, 1 kept", today - 2, 1, today - 1, false},
        {"today, none kept", today, 0, today, false},
        {"tomorrow, none kept", today + 1, 0, today, false},
    };
    for (const Kept &row : kept)
        EXPECT_EQ(ProbeLogDayKept(row.day, row.first, row.daysKept), row.kept) << row.label;
}

TEST(ProbeLog, OutagesFromASeriesOfProbes)
{
    using Change = OutageTracker::Change;
    const ProbeOutcome C = ProbeOutcome::Connected, T = ProbeOutcome::TimedOut, S = ProbeOutcome::Stopped;
    // For a break neither outcome nor change is looked at; they are filled in only to complete the
    // braces.
    struct Step {
        char what;  // 'p' a probe, 'b' a break (sleep, Stop, Go)
        ProbeOutcome outcome;
        Change change;
    };
    struct Row {
        const char *label;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"three failures begin it, the next answer ends it",
         {{'p', T, Change::None},
          {'p', T, Change::None},
          {'p', T, Change::Began},
          {'p', T, Change::None},
          {'p', C, Change::Ended},
          {'p', C, Change::None}}},
        {"an answer between failures starts the row again",
         {{'p', T, Change::None},
          {'p', T, Change::None},
          {'p', C, Change::None},
          {'p', T, Change::None},
          {'p', T, Change::None},
          {'p', T, Change::Began}}},
        {"stopped probes change nothing",
         {{'p', T, Change::None},
          {'p', S, Change::None},
          {'p', T, Change::None},
          {'p', S, Change::None},
          {'p', T, Change::Began},
          {'p', S, Change::None},
          {'p', C, Change::Ended}}},
        {"a sleep breaks the row: no outage across it, and none told as ended",
         {{'p', T, Change::None},
          {'p', T, Change::None},
          {'b', S, Change::None},
          {'p', T, Change::None},
          {'p', T, Change::None},
          {'p', T, Change::Began},
          {'b', S, Change::None},
          {'p', C, Change::None}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // A tracker for each series, with three failures in a row needed, so no count carries over
        // from the series before.
        OutageTracker tracker(3);
        uint64_t when = kMorning;
        for (size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // Moved on before each step, breaks included, so the tracker sees strictly rising
            // times 20 s apart.
            when += 20 * kSecond;
            const Step &step = row.steps[i];
            if (step.what == 'b') {
                tracker.Break(when);
                // Holds whether or not an outage was open. In the last series the break comes
                // right after Began, and the answer that follows gives None instead of Ended.
                EXPECT_FALSE(tracker.Down());
                continue;
            }
            // The round trip is -1 even for a connect, so the tracker has to go by the outcome
            // alone.
            ProbeLogRow probe = Probe("example.com", 0, step.outcome, step.outcome == T ? 10060 : 0, -1, when);
            EXPECT_EQ(tracker.Add(probe.record), step.change);
        }
    }

    // Now the details of one outage, with two failures needed: refused with 10061, timed out
    // twice, then answered. It starts at the first failure, not at the second that made it an
    // outage, counts all three, keeps the first code although 10060 came later, and can still be
    // asked about after it ended.
    OutageTracker tracker(2);
    uint64_t first = kMorning + 20 * kSecond;
    tracker.Add(Probe("example.com", 0, ProbeOutcome::Refused, 10061, -1, first).record);
    EXPECT_EQ(tracker.Add(Probe("example.com", 0, T, 10060, -1, first + 20 * kSecond).record), Change::Began);
    EXPECT_EQ(tracker.Add(Probe("example.com", 0, T, 10060, -1, first + 40 * kSecond).record), Change::None);
    EXPECT_EQ(tracker.Add(Probe("example.com", 0, C, 0, 50, first + 60 * kSecond).record), Change::Ended);
    EXPECT_EQ(tracker.Since(), first);
    EXPECT_EQ(tracker.Failed(), 3u);
    EXPECT_EQ(tracker.FirstCode(), 10061);
    EXPECT_EQ(tracker.EndedAt(), first + 60 * kSecond);
    // A threshold of 0 is raised to 1, so it always takes at least one failure to begin an outage.
    tracker.SetThreshold(0);
    EXPECT_EQ(tracker.Threshold(), 1u);
}
