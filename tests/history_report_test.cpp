// The report to send the provider: one page, self-contained (no script, no outside file), every
// outside text escaped, with the figures, the days, the plot as inline SVG and the outages with
// where each broke; written by the program's /report switch too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "history/history_report.h"
#include "probe/probe_log.h"
#include "tests/support/harness.h"
#include "tests/support/probe_log_rows.h"

namespace {

// Checks the provider's report at three levels: the escaping of a single text, the whole page made
// in memory from invented rows, and the file the built program writes when started with its
// switch. SamplePage lays out an hour with one outage and a route trace inside it, and the page
// test looks for the figures that this layout gives, so a change to the sample's numbers has to be
// matched in the expected texts. Times are file time ticks of 100 ns, which makes kTick one
// second.
constexpr uint64_t kTick = 10000000;

// The string is built from the buffer's exact range, so a stray zero byte at its end would show as
// a difference from the expected literal.
std::string EscapeHtml(const char *text)
{
    std::vector<char> out;
    AppendEscapedHtml(out, text);
    return std::string(out.begin(), out.end());
}

TEST(HistoryReport, OutsideTextIsEscaped)
{
    // An ampersand is escaped even where it already begins an entity, so a name that really holds
    // "&amp;" is shown as it stands. The control character's literal is cut in two because \x
    // takes every hex digit that follows: "\x01c" would be the one character 0x1C.
    struct Row {
        const char *label;
        const char *text;
        const char *escaped;
    } rows[] = {
        {"plain", "isp.example", "isp.example"},
        {"a tag", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"an entity", "a&amp;b", "a&amp;amp;b"},
        {"quotes that end an attribute", "x\" onload=\"y' z", "x&quot; onload=&quot;y&#39; z"},
        {"control characters blanked, a tab kept as white space",
         "a\tb\x01"
         "c",
         "a\tb c"},
        {"nothing", "", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(EscapeHtml(row.text), row.escaped) << row.label;
    // Null gives an empty text, just as "" does.
    EXPECT_EQ(EscapeHtml(nullptr), "");
}

// A span of probes with an outage traced past the first router, a host named to break out of the
// page, and a computer named so too.
std::string SamplePage(uint64_t &start)
{
    // The division cuts the time to a whole second, so the moments and probes fall on whole
    // seconds and a half-second offset puts a hop clearly between two probes.
    const uint64_t now = FileTimeTicksNow() / kTick * kTick;
    start = now - 3600 * kTick;
    SpanRows rows;
    const char *hostile = "<img src=x onerror=alert(1)>.example";
    rows.Add(SampleMoment(start + 10 * kTick, ProbeLogKind::Started));
    rows.Add(SampleMoment(start + 11 * kTick, ProbeLogKind::Go));
    for (int probe = 0; probe < 60; ++probe) {
        // Probes come every 40 s from second 20, the last at 20 + 40 * 59 = 2380, inside the 3600
        // s span. Numbers 20 to 24 fail, at seconds 820 to 980, which gives the page its "Probes
        // 60" and "Failures 5".
        const bool down = probe >= 20 && probe < 25;
        // A failed probe carries -1 in place of a time and Winsock's timeout error 10060, which
        // the outage list shows as its first error.
        rows.Add(SampleProbe(start + (20 + 40 * probe) * kTick, down ? ProbeOutcome::TimedOut : ProbeOutcome::Connected,
                             down ? -1 : 300 + probe, hostile, down ? 10060 : 0));
    }
    RouteHop first;
    first.number = 1;
    CopyField(first.address, "198.18.1.1");
    first.roundTrip = 7;
    // Second 20 + 40 * 22 = 900 is the third failure in a row; the extra half second puts the hop
    // after that probe and before the next at 940, so the trace lies within the outage.
    rows.AddHop(start + (20 + 40 * 22) * kTick + kTick / 2, first);
    RouteHop silent;
    silent.number = 2;
    rows.AddHop(start + (20 + 40 * 22) * kTick + kTick / 2, silent);
    HistoryReportSpan span;
    span.start = start;
    span.end = now;
    // Five failures in a row pass this limit of three, so they make an outage and not just single
    // misses.
    span.outageAfter = 3;
    span.intervalSeconds = 40;
    span.spanName = "the last hour";
    const std::vector<char> page = MakeHistoryReport(rows, span, "PC<b>\"&", "2027-01-03 10:00:00");
    return std::string(page.begin(), page.end());
}

TEST(HistoryReport, ThePageHoldsEverythingAndNothingFromOutside)
{
    uint64_t start = 0;
    const std::string page = SamplePage(start);
    // rfind from position 0 can match only at the very start, so this is a test for a prefix.
    ASSERT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    struct Held {
        const char *label;
        const char *text;
    } held[] = {
        {"the computer, escaped", "Computer: PC&lt;b&gt;&quot;&amp;"},
        {"the span", "the last hour"},
        {"the zone", "local time (UTC"},
        {"the figures", "Probes 60    Failures 5"},
        {"the days", "<h2>Availability by day</h2>"},
        {"the plot, inline", "<svg xmlns=\"http://www.w3.org/2000/svg\""},
        {"the failures in red", "fill=\"#d20000\""},
        {"the outage's mark", "fill=\"#f09600\""},
        {"the outage list's column", "<th>Where it broke</th>"},
        {"where it broke", "<td>past 198.18.1.1, hop 1</td>"},
        {"the first error", "<td>#10060 "},
    };
    for (const Held &row : held)
        EXPECT_NE(page.find(row.text), std::string::npos) << row.label;
    EXPECT_NE(page.find("Hosts probed: &lt;img src=x onerror=alert(1)&gt;.example"), std::string::npos)
        << "the host, escaped";
    // Markup that would load or run something. An unescaped host would bring in "<img". The quote
    // in " src=\"" matters: the escaped host still holds " src=x" as plain text, which is allowed.
    const char *const never[] = {"<script", "<img", " src=\"", "href=", "url(", "@import", "<link", "<iframe"};
    for (const char *text : never)
        EXPECT_EQ(page.find(text), std::string::npos) << text;
    // The only address in the page is the SVG's own name space.
    size_t at = page.find("http");
    // The table above has already checked that the name space is there, so the first "http" is
    // expected to be that one and a second would be an outside address.
    EXPECT_EQ(page.find("http", at + 1), std::string::npos);
}

// The built program's /report: the page of the log's last 24 hours, or of the span /span names; a
// line it cannot take does nothing and ends with 2.
TEST(HistoryReport, TheProgramsReportSwitchWritesThePage)
{
    const std::string program = std::string(TETHER_BINARY_DIR) + "\\TetherPro32.exe";
    const std::string page = std::string(TETHER_BINARY_DIR) + "\\tests\\report-switch.html";
    // The written rows also cover a dash for the slash, capital letters and the switches in either
    // order. The refused ones expect both the exit code 2 and no file.
    struct Row {
        const char *label;
        std::string arguments;
        DWORD code;
        bool written;
    } rows[] = {
        {"the last 24 hours", "/report \"" + page + "\"", 0, true},
        {"the last 7 days, the switch in another case", "-REPORT \"" + page + "\" /span 7d", 0, true},
        {"an hour", "/span 1h /report \"" + page + "\"", 0, true},
        {"a span it does not know", "/report \"" + page + "\" /span 2d", 2, false},
        {"no path", "/report", 2, false},
        {"another word", "/report \"" + page + "\" /go", 2, false},
    };
    for (const Row &row : rows) {
        // The rows share one path, so a page left by the row before would make a refused line look
        // as if it had written.
        DeleteFileA(page.c_str());
        // No program name is passed apart from the line, so Windows takes it from the first word;
        // the quotes keep a folder with spaces in one piece.
        std::string line = "\"" + program + "\" " + row.arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            << row.label;
        // After a timeout the test goes on, and the exit code read is STILL_ACTIVE (259), so the
        // code check fails too.
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0) << row.label << ": it ends by itself";
        // A value no row expects, so a failed read of the exit code cannot pass for 0 or 2.
        DWORD code = 99;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(code, row.code) << row.label;
        const std::string written = ReadFileBytes(page);
        EXPECT_EQ(!written.empty(), row.written) << row.label;
        if (row.written) {
            EXPECT_EQ(written.rfind("<!DOCTYPE html>", 0), 0u) << row.label;
            // The closing tag shows that the file was not cut short.
            EXPECT_NE(written.find("</html>"), std::string::npos) << row.label << ": whole";
        }
        EXPECT_EQ(FindWindowA("TetherPro", nullptr), nullptr) << row.label << ": no window was made";
    }
    DeleteFileA(page.c_str());
}

}  // namespace
