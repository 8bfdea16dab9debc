// The probe history's ring against known series, and the rows the list and the saved file are made
// of.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/text_rules.h"
#include "probe/probe_history.h"

namespace {

// Builds a record for both the ring tests and the row tests. roundTrip is in tenths of a
// millisecond, and -1 means none was measured. The service stays as ProbeRecord sets it, so a test
// that checks a row's service name has to assign one itself.
ProbeRecord Record(ProbeOutcome outcome, int32_t roundTrip, int32_t code = 0, uint64_t when = 0)
{
    ProbeRecord record;
    record.when = when;
    CopyField(record.host, "example.com");
    record.outcome = outcome;
    record.roundTrip = roundTrip;
    record.code = code;
    return record;
}

}  // namespace

// Past its size the ring keeps the latest records in order, while Added counts the session.
TEST(ProbeHistory, TheRingWrapsAndKeepsTheLatestRecordsInOrder)
{
    auto history = std::make_unique<ProbeHistory>();
    // The 0 becomes the session's start, which SessionStart gives back further down.
    history->Clear(0);
    const uint32_t total = static_cast<uint32_t>(kProbeHistorySize) + 250;
    // The index doubles as the record's time, so a wrong slot or a broken order shows up as a
    // wrong number in when.
    for (uint32_t i = 0; i < total; ++i) {
        // Every tenth probe refused, the others connected in 1.0 ms.
        if (i % 10 == 9)
            history->Add(Record(ProbeOutcome::Refused, -1, 10061, i));
        else
            history->Add(Record(ProbeOutcome::Connected, 10, 0, i));
    }
    EXPECT_EQ(history->Count(), kProbeHistorySize) << "the ring does not grow";
    EXPECT_EQ(history->Added(), total);
    EXPECT_EQ(history->Newest(0).when, total - 1) << "newest first";
    // The newest record has when = total - 1, and going back kProbeHistorySize - 1 steps gives
    // total - kProbeHistorySize = 250.
    EXPECT_EQ(history->Newest(kProbeHistorySize - 1).when, 250u) << "the oldest kept: the first 250 are gone";
    // Written as age + 1 < Count() so that an empty ring would not wrap the unsigned bound. ASSERT
    // ends the test at the first pair out of order instead of reporting every pair after it.
    for (size_t age = 0; age + 1 < history->Count(); ++age)
        ASSERT_EQ(history->Newest(age).when, history->Newest(age + 1).when + 1) << "age " << age;
    EXPECT_EQ(history->Newest(kProbeHistorySize + 5).when, 250u) << "an age past the ring gives the oldest";

    // The last index is total - 1, and it ends in 9 only while kProbeHistorySize is a multiple of
    // ten. Another size would make the newest record a connected one and fail here.
    EXPECT_EQ(history->Newest(0).outcome, ProbeOutcome::Refused) << "the newest as it was added";
    EXPECT_EQ(history->SessionStart(), 0u);

    // Taken before Clear, since a reader notices a change by comparing revisions. Only the
    // inequality is checked, so the size of the step is left open.
    uint32_t revision = history->Revision();
    history->Clear(99);
    EXPECT_NE(history->Revision(), revision);
    EXPECT_EQ(history->Count(), 0u);
    EXPECT_EQ(history->Added(), 0u);
    // A window that has not looked since still takes the records before the new session.
    EXPECT_EQ(history->Held(), kProbeHistorySize);
    EXPECT_EQ(history->TotalAdded(), total);
    // Newest counts its ages over the records held, not over the session's, so it still answers
    // while Count is 0.
    EXPECT_EQ(history->Newest(0).when, total - 1);
    EXPECT_EQ(history->SessionStart(), 99u);
    history->Add(Record(ProbeOutcome::Connected, 10, 0, total));
    EXPECT_EQ(history->Count(), 1u);
    // TotalAdded runs on across Clear, while Added starts again from zero with each session.
    EXPECT_EQ(history->TotalAdded(), total + 1);
    EXPECT_EQ(history->Newest(1).when, total - 1) << "the session before, next in the ring";
}

// The moments the probe log takes: a ring of their own, kept across sessions, newest first, with
// a running count; each one a new revision.
TEST(ProbeHistory, TheMomentsOutliveTheSessionsInARingOfTheirOwn)
{
    auto history = std::make_unique<ProbeHistory>();
    EXPECT_EQ(history->MomentsHeld(), 0u);
    const ProbeLogKind kinds[] = {ProbeLogKind::Go, ProbeLogKind::Stop, ProbeLogKind::Sleep, ProbeLogKind::Wake};
    // Six more than the ring keeps, so the moments timed 1000 to 1005 drop out and 1006 is the
    // oldest left.
    const uint32_t total = static_cast<uint32_t>(kProbeMomentsKept) + 6;
    for (uint32_t i = 0; i < total; ++i) {
        const uint32_t revision = history->Revision();
        history->AddMoment(kinds[i % 4], 1000 + i);
        // Checked before the Clear below, which changes the revision too: here the change can only
        // come from AddMoment.
        ASSERT_NE(history->Revision(), revision) << "moment " << i;
        if (i % 10 == 0)
            history->Clear(1000 + i);  // a Go: the moments stay
    }
    EXPECT_EQ(history->MomentsHeld(), kProbeMomentsKept);
    EXPECT_EQ(history->TotalMoments(), total);
    EXPECT_EQ(history->NewestMoment(0).when, 1000u + total - 1);
    // The kinds repeat every four moments, so the last index gives the kind as well as the time. A
    // moment stored with another's kind would fail here.
    EXPECT_EQ(history->NewestMoment(0).kind, kinds[(total - 1) % 4]);
    EXPECT_EQ(history->NewestMoment(kProbeMomentsKept - 1).when, 1006u) << "the oldest kept";
    EXPECT_EQ(history->NewestMoment(kProbeMomentsKept + 3).when, 1006u) << "an age past the ring gives the oldest";
    EXPECT_EQ(history->Held(), 0u) << "no probe among them";
}

TEST(ProbeHistory, RowsForTheListAndTheSavedFile)
{
    // One case for a row's cells. A round trip of 7 is written 0.7 and 123456 is written 12345.6;
    // a code of 0 or a round trip of -1 leaves its cell empty, but the separators stay, so every
    // row has six cells.
    struct Row {
        const char *label;
        ProbeRecord record;
        const char *host;
        char separator;
        std::string expected;
    } rows[] = {
        {"connected, tab-separated", Record(ProbeOutcome::Connected, 7), "example.com", '\t',
         "12:00:00\texample.com\tWWW\tconnected\t\t0.7"},
        {"refused with its code, CSV", Record(ProbeOutcome::Refused, -1, 10061), "example.com", ',',
         "12:00:00,example.com,WWW,refused,10061,"},
        {"a host with a comma and a quote is quoted in CSV", Record(ProbeOutcome::ClosedUnanswered, -1), "a,b\"c", ',',
         "12:00:00,\"a,b\"\"c\",WWW,closed unanswered,,"},
        {"a tab in a tab-separated field becomes a blank", Record(ProbeOutcome::LookupFailed, -1, 11001), "a\tb", '\t',
         "12:00:00\ta b\tWWW\tlookup failed\t11001\t"},
        {"a long round trip", Record(ProbeOutcome::Connected, 123456), "h", ',', "12:00:00,h,WWW,connected,,12345.6"},
    };
    // Not const, because the host and service are put into the table's own record before it is
    // formatted.
    for (Row &row : rows) {
        CopyField(row.record.host, row.host);
        row.record.service = 3;
        char line[300];
        size_t length = FormatProbeRow(line, sizeof line, row.record, "12:00:00", row.separator, RowUse::Cells);
        EXPECT_EQ(std::string(line), row.expected) << row.label;
        // The returned length leaves out the terminating null, as std::string's size does.
        EXPECT_EQ(length, row.expected.size()) << row.label;
    }
    // Cells a spreadsheet would run as formulas are written as text; the window's list shows the
    // host as it is.
    struct Cell {
        const char *label;
        const char *host;
        char separator;
        RowUse use;
        // The host's cell alone, as the rest of the row is the same in every case. The first
        // character of the raw host decides on the guarding apostrophe, before control characters
        // become blanks: escape then = gives " =1" unguarded, while = then escape gives "'= ". CSV
        // quotes go on last, around the apostrophe: =1,2 becomes "'=1,2".
        std::string hostCell;
    } cells[] = {
        {"=, CSV", "=cmd|' /C calc'!A0", ',', RowUse::Cells, "'=cmd|' /C calc'!A0"},
        {"=, tab-separated", "=cmd|' /C calc'!A0", '\t', RowUse::Cells, "'=cmd|' /C calc'!A0"},
        {"+", "+1+1", ',', RowUse::Cells, "'+1+1"},
        {"-", "-2+3", '\t', RowUse::Cells, "'-2+3"},
        {"@", "@SUM(A1)", ',', RowUse::Cells, "'@SUM(A1)"},
        {"a tab, CSV", "\t=1", ',', RowUse::Cells, "'\t=1"},
        {"a tab, tab-separated: made a blank after the '", "\t=1", '\t', RowUse::Cells, "' =1"},
        {"a carriage return, CSV: quoted around the '", "\r=1", ',', RowUse::Cells, "\"'\r=1\""},
        {"= and a comma, CSV: quoted around the '", "=1,2", ',', RowUse::Cells, "\"'=1,2\""},
        {"= and a quote, CSV", "=\"x\"", ',', RowUse::Cells, "\"'=\"\"x\"\"\""},
        {"= further in", "a=b", ',', RowUse::Cells, "a=b"},
        {"a blank first", " =b", '\t', RowUse::Cells, " =b"},
        {"the window's list", "=cmd|' /C calc'!A0", '\t', RowUse::Shown, "=cmd|' /C calc'!A0"},
        // A host from the settings file may hold control characters: blanks in every row, as in
        // Results and the error log.
        {"bell and escape, CSV", "bad\x07\x1b[31mhost.test", ',', RowUse::Cells, "bad  [31mhost.test"},
        {"bell and escape, tab-separated", "bad\x07\x1b[31mhost.test", '\t', RowUse::Cells, "bad  [31mhost.test"},
        {"bell and escape, the window's list", "bad\x07\x1b[31mhost.test", '\t', RowUse::Shown, "bad  [31mhost.test"},
        {"backspace, Ctrl+Z and DEL, CSV", "a\x08\x1a\x7fz", ',', RowUse::Cells, "a   z"},
        {"escape before =: a blank, no formula", "\x1b=1", ',', RowUse::Cells, " =1"},
        {"= before escape: the guard, then the blank", "=\x1b", '\t', RowUse::Cells, "'= "},
    };
    for (const Cell &cell : cells) {
        ProbeRecord record = Record(ProbeOutcome::Connected, 7);
        CopyField(record.host, cell.host);
        record.service = 3;
        char line[300];
        FormatProbeRow(line, sizeof line, record, "12:00:00", cell.separator, cell.use);
        std::string s(1, cell.separator);
        // The two separators in a row enclose the empty code cell of a connected probe.
        EXPECT_EQ(std::string(line), "12:00:00" + s + cell.hostCell + s + "WWW" + s + "connected" + s + s + "0.7")
            << cell.label;
    }

    char header[100];
    FormatProbeHeader(header, sizeof header, ',');
    EXPECT_STREQ(header, "time,host,service,outcome,code,round trip (ms)");
    FormatProbeHeader(header, sizeof header, '\t');
    EXPECT_STREQ(header, "time\thost\tservice\toutcome\tcode\tround trip (ms)");

    // A field too small is cut, never overrun.
    char small[12];
    // Filled with a known letter so that a byte written past the given size would show, and so
    // that the text can end only where FormatProbeRow ends it.
    memset(small, 'Z', sizeof small);
    // The size passed is 10 though the array has 12 bytes: nine characters, "12:00:00,", and the
    // null at index 9. The result is the length after cutting, not what the whole row would have
    // needed.
    EXPECT_EQ(FormatProbeRow(small, 10, Record(ProbeOutcome::Connected, 1), "12:00:00", ',', RowUse::Cells), 9u);
    EXPECT_STREQ(small, "12:00:00,");
    // Index 10 is the first byte past the size given, so it must still hold the fill.
    EXPECT_EQ(small[10], 'Z');
    // Numbers outside the known services and outcomes get a question mark, so a damaged value
    // still gives a printable cell.
    EXPECT_STREQ(ProbeServiceName(200), "?");
    EXPECT_STREQ(ProbeOutcomeText(static_cast<ProbeOutcome>(99)), "?");
}
