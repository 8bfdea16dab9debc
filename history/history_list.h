// The list of the latest probes, newest first, in columns (time, host, service, outcome, code,
// round trip), the failures in red, with the column titles drawn above it; new probes go in at the
// top without filling it again.
#pragma once
#include <windows.h>

#include "probe/probe_history.h"

constexpr int kHistoryColumns = 6;

// The list's line height and its columns' left edges in pixels from the list's left, each column
// as wide as its widest usual text in the window's font.
struct HistoryListLayout {
    int lineHeight = 16;
    int columnLeft[kHistoryColumns + 1] = {};
};
HistoryListLayout MeasureHistoryList(HWND window);

// What the list holds so far: its session and how many records had been added when it was filled.
struct HistoryListShown {
    bool filled = false;
    uint64_t session = 0;
    uint32_t added = 0;
};

// An owner-drawn list box, child id of parent, taking the focus by Tab.
HWND CreateHistoryList(HWND parent, int id);

// Brings the list up to the history: the new records at the top, the oldest cut as the ring drops
// them; a new session (or a history that went back) fills it again.
void FillHistoryList(HWND list, const ProbeHistory &history, HistoryListShown &shown);

// WM_DRAWITEM and WM_MEASUREITEM of the list.
void DrawHistoryListItem(const DRAWITEMSTRUCT &item, const HistoryListLayout &layout);
void MeasureHistoryListItem(MEASUREITEMSTRUCT &item, const HistoryListLayout &layout);

// The column titles, one line above the list, at the list's own columns; into the window's paint.
void DrawHistoryListTitles(HDC dc, HWND list, const HistoryListLayout &layout);
