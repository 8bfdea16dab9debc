// The probe history as others read it: Copy puts tab-separated text on the clipboard, Save...
// writes a CSV file. A host a spreadsheet would run as a formula goes out as text (RowUse::Cells).
#pragma once
#include <windows.h>

#include <cstdlib>
#include <memory>

#include "probe/probe_history.h"

struct FreeHistoryText {
    void operator()(char *text) const { free(text); }
};
using HistoryText = std::unique_ptr<char, FreeHistoryText>;

// A header row, then the probes newest first, each line ending in CR LF; separator '\t' or ','.
// Empty when there is no memory for it.
HistoryText ProbeHistoryText(const ProbeHistory &history, char separator);

// Ctrl+C and the Copy button: the text on the clipboard, as CF_TEXT.
void CopyProbeHistory(HWND owner, const ProbeHistory &history);

// "Save...": asks for a file (offering the name last saved, "probe-history.csv" at first) and
// writes the CSV there; a file that cannot be written is named in a box captioned caption.
void SaveProbeHistory(HWND owner, const ProbeHistory &history, const char *caption);
