// What the lists and the export share: a row of the span (a probe or a moment) and an outage as a
// row, times local to the second, how a failure looks (red, in the list as on the plot), and the
// window's font at its dots per inch.
#pragma once
#include <windows.h>

#include <cstddef>

#include "history/probe_span.h"
#include "probe/probe_history.h"

// The longest row: the list's rows are cut there, the export's (with their UTC times) at the other.
constexpr size_t kHistoryRowMost = 200;
constexpr size_t kHistoryExportRowMost = 240;

// The record as a row of the list (RowUse::Shown) or of the exported cells, at its local time.
size_t FormatHistoryRow(char *out, size_t size, const ProbeRecord &record, char separator, RowUse use);
// A row of the span: a probe as above; a moment with its time and its outcome ("started", "go",
// "stop", "sleep", "wake") only.
size_t FormatSpanRow(char *out, size_t size, const SpanRows &rows, size_t index, char separator, RowUse use);

// An outage as a row of the list: start, end, length, failed probes, first error.
size_t FormatOutageRow(char *out, size_t size, const SpanOutage &outage, char separator, RowUse use);

// The zone of [start, end) as an exported time column names it: "UTC+01:00", or "UTC+13:00 to
// UTC+12:00" when summer time began or ended in it.
size_t FormatZoneOf(char *out, size_t size, uint64_t start, uint64_t end);
// The exported rows: each local time with its moment in UTC beside it, so that a reader in
// another zone, or across a change of summer time, reads one moment. The headers name both
// ("time (local, UTC+01:00)", "time (UTC)"); zone as FormatZoneOf writes it.
size_t FormatProbeExportHeader(char *out, size_t size, char separator, const char *zone);
size_t FormatSpanExportRow(char *out, size_t size, const SpanRows &rows, size_t index, char separator);
size_t FormatOutageExportHeader(char *out, size_t size, char separator, const char *zone);
size_t FormatOutageExportRow(char *out, size_t size, const SpanOutage &outage, char separator);

// Stopped probes neither connected nor failed.
inline bool IsFailure(ProbeOutcome outcome)
{
    return outcome != ProbeOutcome::Connected && outcome != ProbeOutcome::Stopped;
}

const COLORREF kFailureColour = RGB(210, 0, 0);

// The window's font at dpi: the system's dialog font, sized for dpi rather than for the screen.
// The caller owns it.
HFONT MakeHistoryFont(int dpi);
