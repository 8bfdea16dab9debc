// The probe history window over days: the span chosen (the last hour, 24 hours, 7 or 31 days, kept
// as [Special] HistorySpan) read from the probe log's files at opening and at each choice, in
// slices between the thread's other messages (the main window's probing goes on), the core's new
// probes and moments (every row the log takes) added as they come, or stepped back and on by its own
// length (Earlier, Later) to a stretch of the past that stays as read; the plot, the span's
// figures, its outages and its rows, newest first, to copy (Ctrl+C) or save as CSV. An outage chosen
// is marked on the plot and its first probe chosen in the rows, in view. A window of its own beside
// the main window.
#pragma once
#include <windows.h>

#include <cstddef>

#include "history/probe_span.h"
#include "probe/probe_history.h"
#include "probe/probe_settings.h"

// Opens the window, or brings the open one forward. It reads history and settings (the interval
// tells a gap in the probing) for as long as it is open. Its size and place are those it was last
// left with ([Special] HistoryLeft, HistoryTop, HistoryWidth, HistoryHeight), else beside owner.
// It holds at most rowsMost rows of its span (a test gives a small bound).
HWND ShowProbeHistory(HWND owner, const ProbeHistory &history, const ProbeSettings &settings,
                      size_t rowsMost = kSpanRowsMost);

// The window while it is open, else null.
HWND ProbeHistoryWindow();
// Closes the window when it is open (its place is kept).
void CloseProbeHistory();
// The path traced when an outage began, as the log keeps it now: the open window's outages say
// where it broke, as a window opened again reads it from the log.
void TakeRouteTraceIntoProbeHistory(const RouteTrace &trace);

// The lists of the window, by their child ids, and the line under the figures that tells of the
// read ("Reading the probe log...", "Showing the last N of M probes.").
constexpr int kProbeHistoryProbeList = 3;
constexpr int kProbeHistoryOutageList = 6;
constexpr int kProbeHistoryNote = 9;
// A row of one of the open window's lists as it is drawn, its fields tab-separated: the span's rows
// newest first, or its outages; empty beyond the list.
size_t ProbeHistoryListText(int list, size_t index, char *out, size_t size);
