// The span as others read it: Copy puts tab-separated text on the clipboard, Save... writes a CSV
// file; of the span's probes (and moments), newest first as the list shows them, or of its
// outages. A host a spreadsheet would run as a formula goes out as text (RowUse::Cells).
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "history/probe_span.h"

struct FreeHistoryText {
    void operator()(char *text) const { free(text); }
};
using HistoryText = std::unique_ptr<char, FreeHistoryText>;

// What is exported: the rows of [start, end) or the outages; all of them, or the items chosen.
struct HistoryExport {
    const SpanRows *rows = nullptr;
    uint64_t start = 0;
    uint64_t end = 0;
    const std::vector<SpanOutage> *outages = nullptr;  // not null: the outages are exported
    // The list's items chosen, as it shows them (newest first), in order; empty: every row.
    std::vector<size_t> items;
};

// The room the text of so many lines takes at most (with its header and its end); 0 when it is too
// large to make (more than a 32-bit process finds in one piece).
size_t HistoryExportSize(uint64_t lines);

// A header row, then the rows newest first, each line ending in CR LF; separator '\t' or ','. Each
// time is local with its moment in UTC beside it, the header naming the zone's offset. Empty when
// it is too large (HistoryExportSize) or there is no memory for it.
HistoryText HistoryExportText(const HistoryExport &what, char separator);

// Ctrl+C and the Copy button: the rows chosen, or every row when none is, on the clipboard, as CF_TEXT; when it cannot be put there
// (too large, no memory, the clipboard held by another program), a box captioned caption says so.
void CopyHistory(HWND owner, const HistoryExport &what, const char *caption);

// "Save...": asks for a file (offering the name last saved, "probe-history.csv" or
// "probe-outages.csv" at first) and writes the CSV there; a file that cannot be written is named
// in a box captioned caption.
void SaveHistory(HWND owner, const HistoryExport &what, const char *caption);
