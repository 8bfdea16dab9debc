// What the list and the export share: a record as a row, its time local to the second, and how a
// failure looks (red, in the list as on the plot).
#pragma once
#include <windows.h>

#include <cstddef>

#include "probe/probe_history.h"

// The longest row: the list's and the export's rows are cut there.
constexpr size_t kHistoryRowMost = 200;

// "YYYY-MM-DD hh:mm:ss" in local time; empty when the time cannot be told.
void FormatLocalWhen(char *out, size_t size, uint64_t when);

// The record as a row of the list (RowUse::Shown) or of the exported cells, at its local time.
size_t FormatHistoryRow(char *out, size_t size, const ProbeRecord &record, char separator, RowUse use);

// Stopped probes neither connected nor failed.
inline bool IsFailure(ProbeOutcome outcome)
{
    return outcome != ProbeOutcome::Connected && outcome != ProbeOutcome::Stopped;
}

const COLORREF kFailureColour = RGB(210, 0, 0);

// The window's font, which the list, the titles and the plot all write in.
inline HFONT HistoryFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
