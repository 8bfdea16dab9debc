// A report of a span to send the provider: one self-contained HTML file (no script, no outside
// file) with the program and the computer, the local time zone, the figures, the availability of
// each day, the plot drawn as inline SVG (bands, gaps and outages as the window draws them), and
// the outage list with where each broke. Every text from outside (host names, the computer's
// name, the log's words) is escaped.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "history/probe_span.h"

struct HistoryReportSpan {
    uint64_t start = 0;  // UTC, FILETIME steps
    uint64_t end = 0;
    uint32_t outageAfter = 3;
    int32_t intervalSeconds = 20;
    const char *spanName = "";  // "the last 24 hours", or empty for a stretch stepped back to
};

// The page's HTML over rows (read from the log for [start, end)), in the program's code page.
std::vector<char> MakeHistoryReport(const SpanRows &rows, const HistoryReportSpan &span, const char *computer,
                                    const char *madeAt);
// Text made safe for HTML and appended: & < > " ' as entities, control characters as blanks.
void AppendEscapedHtml(std::vector<char> &out, const char *text);

// The page written to path (UTF-8). False, with GetLastError, when it cannot be.
bool WriteHistoryReport(const wchar_t *path, const SpanRows &rows, const HistoryReportSpan &span);
// "Save report...": the file picker (through the seam), then the page written; a box says so when
// it cannot be.
void SaveHistoryReport(HWND owner, const SpanRows &rows, const HistoryReportSpan &span, const char *caption);

// The command line's report: the span given ("1h", "24h", "7d", "31d"; empty: 24 hours) read from
// the log and written to path. 0 when written, 1 when not (a box says why, unless quiet), 2 for a
// span it does not know.
int WriteReportFromCommandLine(const wchar_t *path, const wchar_t *span);
