// The command line's report: "TetherPro32.exe /report PATH [/span 1h|24h|7d|31d]" writes the report
// of the span (the last 24 hours unless /span says otherwise) from the probe log to PATH and ends,
// whether or not a copy of the program is running.
#pragma once
#include <windows.h>

// 0 when the report was written, 1 when it could not be, 2 for a command line with /report that
// is not right (no path, a span it does not know, another word); -1 when the line asks no report.
int RunReportSwitch(const wchar_t *commandLine);
