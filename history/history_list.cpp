/*
 * Builds an owner-drawn list box that keeps no row text, and places its rows and the titles above
 * it by one shared set of column edges. MeasureHistoryList works those edges out from the font;
 * the layout it returns is then passed to the calls that set the row count, draw an item and draw
 * the titles. The titles are painted by the parent, not by the list, so the list's window
 * procedure is replaced by one that invalidates the parent above the list when the sideways
 * position changes.
 */
#include "history/history_list.h"

#include <cstring>

#include "common/dpi.h"
#include "common/unique_handle.h"
#include "history/history_rows.h"

namespace {

const char *const kProbeTitles[] = {"Time", "Host", "Service", "Outcome", "Code", "Round trip (ms)"};
const char *const kProbeSamples[] = {
    "0000-00-00 00:00:00", "a-long-host-name.example", "DayTime", "closed unanswered", "10061", "Round trip (ms)"};
const char *const kOutageTitles[] = {"Start", "End", "Length", "Failed probes", "First error", "Where it broke"};
const char *const kOutageSamples[] = {"0000-00-00 00:00:00", "0000-00-00 00:00:00",         "00 min 00 s",
                                      "Failed probes",       "#10060 Connection timed out", "past 10.0.0.1, hop 2"};

constexpr const char kOldProcProperty[] = "TetherHistoryListProc";

// The list's own procedure, so that its titles above it follow a sideways scroll.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto old = reinterpret_cast<WNDPROC>(GetPropA(list, kOldProcProperty));
    if (old == nullptr)
        return DefWindowProcA(list, message, wParam, lParam);
    // WM_NCDESTROY is the last message a window gets, so the property is removed here; old was
    // read beforehand, so this message can still be forwarded to it.
    if (message == WM_NCDESTROY) {
        RemovePropA(list, kOldProcProperty);
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        return CallWindowProcA(old, list, message, wParam, lParam);
    }
    // Comparing the position before and after the call catches a scroll whatever message caused
    // it, not just WM_HSCROLL.
    int before = GetScrollPos(list, SB_HORZ);
    LRESULT result = CallWindowProcA(old, list, message, wParam, lParam);
    if (GetScrollPos(list, SB_HORZ) != before) {
        RECT box;
        GetWindowRect(list, &box);
        HWND parent = GetParent(list);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&box), 2);
        RECT titles = {box.left, box.top - 2 * (box.bottom - box.top), box.right, box.top};
        InvalidateRect(parent, &titles, TRUE);
    }
    return result;
}

}  // namespace

// The count must match the lengths of both arrays and not exceed kMostListColumns, since
// columnLeft has just one entry more than that.
const ListColumns kProbeColumns = {6, kProbeTitles, kProbeSamples};
const ListColumns kOutageColumns = {6, kOutageTitles, kOutageSamples};

HistoryListLayout MeasureHistoryList(HWND window, HFONT font, const ListColumns &columns, int dpi)
{
    HistoryListLayout layout;
    // Only the address is kept, so the columns must outlive the layout; the two constants above
    // do.
    layout.columns = &columns;
    unique_hdc_window dc = GetWindowDc(window);
    auto selected = SelectInto(dc.get(), font);
    TEXTMETRICA metrics;
    // When the metrics cannot be read, lineHeight keeps its default of 16.
    if (GetTextMetricsA(dc.get(), &metrics))
        layout.lineHeight = metrics.tmHeight + ScaledForDpi(2, dpi);
    layout.columnLeft[0] = ScaledForDpi(4, dpi);
    for (int column = 0; column < columns.count; ++column) {
        SIZE sample = {}, title = {};
        GetTextExtentPoint32A(dc.get(), columns.samples[column], static_cast<int>(strlen(columns.samples[column])),
                              &sample);
        GetTextExtentPoint32A(dc.get(), columns.titles[column], static_cast<int>(strlen(columns.titles[column])),
                              &title);
        // Each edge is the one before plus the wider of sample and title plus a gap: with an edge
        // at 4, a sample of 100, a title of 40 and a gap of 10, the next is 114. The entry after
        // the last column is what Right() returns.
        layout.columnLeft[column + 1] =
            layout.columnLeft[column] + (sample.cx > title.cx ? sample.cx : title.cx) + ScaledForDpi(10, dpi);
    }
    return layout;
}

HWND CreateHistoryList(HWND parent, int id, HFONT font)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    // LB_SETCOUNT works only on a list with LBS_NODATA, which in turn needs LBS_OWNERDRAWFIXED and
    // neither LBS_SORT nor LBS_HASSTRINGS.
    HWND list =
        CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_NODATA |
                            LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_EXTENDEDSEL,
                        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (list == nullptr)
        return nullptr;
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    LONG_PTR old = GetWindowLongPtrA(list, GWLP_WNDPROC);
    // The old procedure is stored before ListProc takes over, as ListProc looks it up on every
    // message. If storing fails, the list keeps its own procedure and works, but its titles do not
    // follow a scroll.
    if (SetPropA(list, kOldProcProperty, reinterpret_cast<HANDLE>(old)))
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc));
    return list;
}

void SetHistoryListRows(HWND list, size_t count, const HistoryListLayout &layout)
{
    LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_SETCOUNT, static_cast<WPARAM>(count), 0);
    // A first row that no longer exists is not restored: top 40 is dropped when the count falls to
    // 30.
    if (top > 0 && static_cast<size_t>(top) < count)
        SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(layout.Right()), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void DrawHistoryListItem(const DRAWITEMSTRUCT &item, const HistoryListLayout &layout, const char *text, bool failure)
{
    // An empty list that has the focus is drawn with item -1, which has no row behind it.
    if (item.itemID == static_cast<UINT>(-1) || layout.columns == nullptr)
        return;
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    char row[512];
    size_t length = strlen(text);
    // The row is copied because its tabs are overwritten below; text beyond 511 characters is cut.
    if (length >= sizeof row)
        length = sizeof row - 1;
    memcpy(row, text, length);
    row[length] = '\0';
    COLORREF colour = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
        : failure              ? kFailureColour
                               : GetSysColor(COLOR_WINDOWTEXT);
    SetTextColor(item.hDC, colour);
    SetBkMode(item.hDC, TRANSPARENT);
    // Scrolled sideways, the list hands the row's rectangle moved left by the scroll.
    const int left = item.rcItem.left;
    const int count = layout.columns->count;
    char *cursor = row;
    for (int column = 0; column < count && cursor != nullptr; ++column) {
        char *tab = strchr(cursor, '\t');
        if (tab != nullptr)
            *tab = '\0';
        RECT cell = item.rcItem;
        cell.left = left + layout.columnLeft[column];
        // With left at -50 and edges 4 and 114, the cell runs from -46 to 60, 4 pixels short of
        // the next column.
        cell.right = column + 1 < count ? left + layout.columnLeft[column + 1] - 4 : left + layout.Right();
        DrawTextA(item.hDC, cursor, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        cursor = tab != nullptr ? tab + 1 : nullptr;
    }
    if ((item.itemState & ODS_FOCUS) != 0)
        DrawFocusRect(item.hDC, &item.rcItem);
}

void MeasureHistoryListItem(MEASUREITEMSTRUCT &item, const HistoryListLayout &layout)
{
    // A fixed-height list asks for this while it is being created, so the layout has to be
    // measured before CreateHistoryList.
    item.itemHeight = static_cast<UINT>(layout.lineHeight);
}

void DrawHistoryListTitles(HDC dc, HWND list, const HistoryListLayout &layout, HFONT font)
{
    if (layout.columns == nullptr)
        return;
    RECT box;
    GetWindowRect(list, &box);
    HWND window = GetParent(list);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&box), 2);
    auto selected = SelectInto(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // Within the list's width, as its rows are.
    int saved = SaveDC(dc);
    // The clip keeps scrolled titles from running past the list's sides; RestoreDC lifts it so
    // that the rest of the window's paint is not cut.
    IntersectClipRect(dc, box.left, box.top - layout.lineHeight - 4, box.right, box.top);
    const int left = box.left + 2 - GetScrollPos(list, SB_HORZ);
    int top = box.top - layout.lineHeight - 2;
    for (int column = 0; column < layout.columns->count; ++column)
        TextOutA(dc, left + layout.columnLeft[column], top, layout.columns->titles[column],
                 static_cast<int>(strlen(layout.columns->titles[column])));
    RestoreDC(dc, saved);
}
