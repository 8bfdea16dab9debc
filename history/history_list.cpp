#include "history/history_list.h"

#include <cstring>

#include "common/unique_handle.h"
#include "history/history_rows.h"

namespace {

const char *const kColumnTitles[kHistoryColumns] = {"Time", "Host", "Service", "Outcome", "Code", "Round trip (ms)"};
const char *const kColumnSamples[kHistoryColumns] = {"0000-00-00 00:00:00", "www.a-long-host-name.example",
                                                     "DayTime", "closed unanswered", "10061", "Round trip (ms)"};

void AddRow(HWND list, const ProbeRecord &record, int at)
{
    char row[kHistoryRowMost];
    FormatHistoryRow(row, sizeof row, record, '\t', RowUse::Shown);
    LRESULT index = SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
    if (index >= 0)
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(record.outcome));
}

}  // namespace

HistoryListLayout MeasureHistoryList(HWND window)
{
    HistoryListLayout layout;
    unique_hdc_window dc = GetWindowDc(window);
    auto font = SelectInto(dc.get(), HistoryFont());
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc.get(), &metrics))
        layout.lineHeight = metrics.tmHeight + 2;
    layout.columnLeft[0] = 4;
    for (int column = 0; column < kHistoryColumns; ++column) {
        SIZE extent = {};
        GetTextExtentPoint32A(dc.get(), kColumnSamples[column], static_cast<int>(strlen(kColumnSamples[column])),
                              &extent);
        layout.columnLeft[column + 1] = layout.columnLeft[column] + extent.cx + 12;
    }
    return layout;
}

HWND CreateHistoryList(HWND parent, int id)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    HWND list = CreateWindowExA(
        WS_EX_CLIENTEDGE, "LISTBOX", "",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
            LBS_NOTIFY,
        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(HistoryFont()), FALSE);
    return list;
}

void FillHistoryList(HWND list, const ProbeHistory &history, HistoryListShown &shown)
{
    bool again = !shown.filled || history.SessionStart() != shown.session || history.Added() < shown.added;
    size_t fresh = again ? history.Count() : history.Added() - shown.added;
    if (fresh > history.Count())
        fresh = history.Count();
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    if (again)
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (size_t age = fresh; age > 0; --age)
        AddRow(list, history.Newest(age - 1), 0);
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    while (count > static_cast<LRESULT>(history.Count()))
        SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(--count), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    shown.filled = true;
    shown.session = history.SessionStart();
    shown.added = history.Added();
}

void DrawHistoryListItem(const DRAWITEMSTRUCT &item, const HistoryListLayout &layout)
{
    if (item.itemID == static_cast<UINT>(-1))
        return;
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    char text[kHistoryRowMost] = {};
    LRESULT length = SendMessageA(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    if (length > 0 && length < static_cast<LRESULT>(sizeof text))
        SendMessageA(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
    auto outcome = static_cast<ProbeOutcome>(item.itemData);
    COLORREF colour = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                      : IsFailure(outcome) ? kFailureColour
                                           : GetSysColor(COLOR_WINDOWTEXT);
    SetTextColor(item.hDC, colour);
    SetBkMode(item.hDC, TRANSPARENT);
    char *cursor = text;
    for (int column = 0; column < kHistoryColumns && cursor != nullptr; ++column) {
        char *tab = strchr(cursor, '\t');
        if (tab != nullptr)
            *tab = '\0';
        RECT cell = item.rcItem;
        cell.left = item.rcItem.left + layout.columnLeft[column];
        cell.right = column + 1 < kHistoryColumns ? item.rcItem.left + layout.columnLeft[column + 1] - 4
                                                  : item.rcItem.right;
        DrawTextA(item.hDC, cursor, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        cursor = tab != nullptr ? tab + 1 : nullptr;
    }
    if ((item.itemState & ODS_FOCUS) != 0)
        DrawFocusRect(item.hDC, &item.rcItem);
}

void MeasureHistoryListItem(MEASUREITEMSTRUCT &item, const HistoryListLayout &layout)
{
    item.itemHeight = static_cast<UINT>(layout.lineHeight);
}

void DrawHistoryListTitles(HDC dc, HWND list, const HistoryListLayout &layout)
{
    RECT box;
    GetWindowRect(list, &box);
    HWND window = GetParent(list);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&box), 2);
    auto font = SelectInto(dc, HistoryFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int top = box.top - layout.lineHeight - 2;
    for (int column = 0; column < kHistoryColumns; ++column)
        TextOutA(dc, box.left + 2 + layout.columnLeft[column], top, kColumnTitles[column],
                 static_cast<int>(strlen(kColumnTitles[column])));
}
