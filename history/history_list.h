// The window's two lists, the span's rows (newest first: time, host, service, outcome, code, round
// trip) and its outages (start, end, length, failed probes, first error), in columns with their
// titles drawn above them. The lists hold no text: each row is formatted as it is drawn, so that
// 31 days of rows cost no more than the rows themselves. Failures are red; a list narrower than
// its columns scrolls sideways, its titles with it.
#pragma once
#include <windows.h>

#include <cstddef>

constexpr int kMostListColumns = 6;

// The columns of a list: their titles and the widest usual text of each.
struct ListColumns {
    int count;
    const char *const *titles;
    const char *const *samples;
};
extern const ListColumns kProbeColumns;
extern const ListColumns kOutageColumns;

// A list's line height and its columns' left edges in pixels from the list's left, each column as
// wide as its widest usual text in font; right is the last column's end.
struct HistoryListLayout {
    const ListColumns *columns = nullptr;
    int lineHeight = 16;
    int columnLeft[kMostListColumns + 1] = {};
    int Right() const { return columns != nullptr ? columnLeft[columns->count] : 0; }
};
HistoryListLayout MeasureHistoryList(HWND window, HFONT font, const ListColumns &columns, int dpi);

// An owner-drawn list box without text of its own, child id of parent, taking the focus by Tab,
// rows chosen as in any list (Shift and Ctrl with a click or an arrow), with a horizontal scroll bar
// for when it is narrower than layout's columns.
HWND CreateHistoryList(HWND parent, int id, HFONT font);
// The rows it has (LB_SETCOUNT), the first shown kept where it can be, and its sideways extent.
void SetHistoryListRows(HWND list, size_t count, const HistoryListLayout &layout);

// WM_DRAWITEM and WM_MEASUREITEM of a list: text is the row, its fields tab-separated.
void DrawHistoryListItem(const DRAWITEMSTRUCT &item, const HistoryListLayout &layout, const char *text, bool failure);
void MeasureHistoryListItem(MEASUREITEMSTRUCT &item, const HistoryListLayout &layout);

// The column titles, one line above the list, at the list's own columns as scrolled; into the
// window's paint.
void DrawHistoryListTitles(HDC dc, HWND list, const HistoryListLayout &layout, HFONT font);
