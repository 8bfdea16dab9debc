/*
 * Shows recorded probes in a window of its own, as a plot, a line of figures and a list, and
 * copies or saves them as text. The handlers share one View, which borrows the caller's history
 * and settings; both must outlive the window. ShowProbeHistory sets those pointers before it
 * creates the window, because creation already fills the list. After that a timer polls the
 * history's revision and refreshes when it has changed, so the code that adds probes need not know
 * of the window. Destroying the window keeps its place in the settings and clears the pointers.
 */
#include "report/probe_history_window.h"

#include <windowsx.h>

#include <cstdlib>
#include <cstring>

#include "common/seams.h"
#include "common/system_error.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "settings/settings_file.h"

namespace {

constexpr const char kWindowClass[] = "TetherProbeHistory";
constexpr const char kPlotClass[] = "TetherProbeHistoryPlot";
constexpr const char kCaption[] = "TetherPro32 - Probe History";
constexpr const char kSaveTitle[] = "Save the probe history";

// These are the children's control ids: GetDlgItem, WM_COMMAND and WM_DRAWITEM all tell the
// children apart by them.
enum Child { kPlot = 1, kFigures, kList, kCopy, kSave };
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 500;
constexpr int kAxisRefreshTurns = 10;  // the time axis moves on every 5 s even with no new probe

constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 360;
constexpr int kDefaultWidth = 680;
constexpr int kDefaultHeight = 520;

// The list's columns, each as wide as its widest usual text.
constexpr int kColumns = 6;
const char *const kColumnTitles[kColumns] = {"Time", "Host", "Service", "Outcome", "Code", "Round trip (ms)"};
const char *const kColumnSamples[kColumns] = {"0000-00-00 00:00:00", "www.a-long-host-name.example", "DayTime",
                                              "closed unanswered", "10061", "Round trip (ms)"};

constexpr int64_t kSecond = 10000000;  // FILETIME steps
constexpr int64_t kHour = 3600 * kSecond;
constexpr int64_t kShortestSpan = 60 * kSecond;

const COLORREF kRoundTripColour = RGB(0, 90, 190);
const COLORREF kFailureColour = RGB(210, 0, 0);
const COLORREF kGapColour = RGB(232, 232, 232);
const COLORREF kGridColour = RGB(215, 215, 215);
const COLORREF kStoppedColour = RGB(150, 150, 150);

// The one window of the thread, and what it shows.
struct HistoryView {
    // Null while no window is open; the public functions use this to tell whether there is one.
    HWND window = nullptr;
    const ProbeHistory *history = nullptr;
    const ProbeSettings *settings = nullptr;
    // The history's revision at the last Refresh; a different value at a timer tick calls for
    // another.
    uint32_t shownRevision = 0;
    // The history's Added() when the list was last filled; the rise since then is the number of
    // rows to insert.
    uint32_t shownAdded = 0;
    uint64_t shownSession = 0;
    bool shown = false;  // the list and figures have been filled once
    // Timer ticks since the plot was last invalidated by the timer.
    int turns = 0;
    int lineHeight = 16;
    // One entry more than there are columns, because MeasureFont works out each column's left edge
    // from the one before it and also stores the end of the last.
    int columnLeft[kColumns + 1] = {};  // in pixels from the list's left edge
    // Kept after the window closes, so the next save starts from the name used last.
    char saveFile[MAX_PATH] = {};
    OPENFILENAMEA picker = {};
};
HistoryView View;

// UTC in FILETIME steps, the same scale as a record's time, so the two can be subtracted directly.
uint64_t Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Returns false when the time cannot be converted, and local must then not be used. The conversion
// applies the UTC offset in force now, not the one in force at the recorded time.
bool LocalTimeOf(uint64_t when, SYSTEMTIME &local)
{
    FILETIME utc;
    utc.dwLowDateTime = static_cast<DWORD>(when);
    utc.dwHighDateTime = static_cast<DWORD>(when >> 32);
    FILETIME shifted;
    return FileTimeToLocalFileTime(&utc, &shifted) && FileTimeToSystemTime(&shifted, &local);
}

// A time that cannot be converted gives an empty text, so the row keeps its columns.
void FormatWhen(char *out, size_t size, uint64_t when)
{
    SYSTEMTIME local;
    if (!LocalTimeOf(when, local)) {
        CopyText(out, size, "");
        return;
    }
    FormatText(out, size, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
               local.wMinute, local.wSecond);
}

size_t RowOf(char *out, size_t size, const ProbeRecord &record, char separator, RowUse use)
{
    char when[32];
    FormatWhen(when, sizeof when, record.when);
    return FormatProbeRow(out, size, record, when, separator, use);
}

bool IsFailure(ProbeOutcome outcome) { return outcome != ProbeOutcome::Connected && outcome != ProbeOutcome::Stopped; }

HFONT Font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// ---- The plot

// The step between the time axis' marks: the first that gives at most six of them.
int64_t TimeStep(int64_t span)
{
    // The division drops the remainder. An hour's span gives 3600 / 300 = 12 for five minutes and
    // 3600 / 600 = 6 for ten, so the marks stand ten minutes apart; a minute's span takes 10 s.
    const int64_t steps[] = {10, 15, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600};
    for (int64_t step : steps)
        if (span / (step * kSecond) <= 6)
            return step * kSecond;
    return 3600 * kSecond;
}

// The axis' top, in tenths of a millisecond: 2, 4 or 8 times a power of ten, so that each of its
// four marks is a whole number of tenths (0.5 1 1.5 2, not 0.2 0.5 0.7 1).
int32_t RoundTripTop(int32_t greatest)
{
    // Starts at 2.0 ms, so the result is never zero and can be divided by even when no probe
    // connected. A greatest trip of 130 (13.0 ms) passes over 20, 40 and 80 and stops at 200.
    int64_t top = 20;
    for (;;) {
        for (int64_t factor : {1, 2, 4})
            if (top * factor >= greatest)
                return static_cast<int32_t>(top * factor);
        top *= 10;
        // Checked before the factors are applied again, so that top * 4 still fits the 32-bit
        // result: 200,000,000 goes through, 2,000,000,000 does not.
        if (top > INT32_MAX / 10)
            return INT32_MAX;
    }
}

// LineTo leaves out the end point itself, so callers that need the last pixel pass a coordinate
// one further on.
void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// The alignment stays set in the DC, so every call passes the whole of it.
void Text(HDC dc, int x, int y, const char *text, UINT align)
{
    SetTextAlign(dc, align);
    TextOutA(dc, x, y, text, static_cast<int>(strlen(text)));
}

// Paints from back to front: background, gap strips, grid and axes, key, failures, then round
// trips, so later marks cover earlier ones. The pens are owned by local handles, and a stock pen
// is selected before the function returns, because GDI does not delete a pen that is still
// selected.
void DrawPlot(HDC dc, const RECT &area)
{
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    const int textHeight = metrics.tmHeight;
    // Leaves room for the value labels on the left, the titles and key above and the time labels
    // below.
    RECT plot = {area.left + 8 * metrics.tmAveCharWidth, area.top + textHeight + 6, area.right - 12,
                 area.bottom - textHeight - 8};
    // With too little room or no history, the white background is the whole picture.
    if (plot.right - plot.left < 20 || plot.bottom - plot.top < 20 || View.history == nullptr)
        return;
    const ProbeHistory &history = *View.history;
    const int width = plot.right - plot.left;
    const int height = plot.bottom - plot.top;

    // The last hour, or the session when it is shorter; never less than a minute across.
    const int64_t end = static_cast<int64_t>(Now());
    int64_t start = end - kHour;
    if (history.SessionStart() != 0 && static_cast<int64_t>(history.SessionStart()) > start)
        start = static_cast<int64_t>(history.SessionStart());
    // This also covers a session start later than the present, after the clock was set back: the
    // difference is then negative, and the span becomes the last minute instead of a divisor of
    // zero or less.
    if (end - start < kShortestSpan)
        start = end - kShortestSpan;
    const int64_t span = end - start;
    // The product is taken in 64 bits before the division. With a span of an hour and a width of
    // 600, a record half an hour old lands 300 pixels from the left.
    auto xOf = [&](uint64_t when) {
        int64_t offset = static_cast<int64_t>(when) - start;
        return plot.left + static_cast<int>(offset * width / span);
    };

    // The records in the span, oldest first, and the greatest round trip among them.
    size_t first = 0;  // ages count back from the newest
    int32_t greatest = 0;
    for (size_t age = 0; age < history.Count(); ++age) {
        const ProbeRecord &record = history.Newest(age);
        // Stopping at the first record that is too old relies on the history being in time order.
        if (static_cast<int64_t>(record.when) < start)
            break;
        // After the loop, first is the number of records in the span, so counting age down from
        // first and reading Newest(age - 1) visits them oldest first without an unsigned index
        // going below zero.
        first = age + 1;
        if (record.outcome == ProbeOutcome::Connected && record.roundTrip > greatest)
            greatest = record.roundTrip;
    }
    const int32_t top = RoundTripTop(greatest);
    // Screen coordinates grow downward, so the height is taken off the bottom. With a top of 200
    // and a height of 300, a trip of 50 lies 75 pixels above the axis.
    auto yOf = [&](int32_t roundTrip) {
        return plot.bottom - static_cast<int>(static_cast<int64_t>(roundTrip) * height / top);
    };

    // A gap: no probe for much longer than the interval and its jitter allow.
    const int32_t interval = View.settings != nullptr && View.settings->Interval > 0 ? View.settings->Interval : 20;
    // An interval of 20 s gives 2 * (20 + 15) = 70 s. Without settings, or with an interval of
    // zero or less, 20 s is assumed.
    const int64_t gapLimit = 2 * (static_cast<int64_t>(interval) + 15) * kSecond;
    unique_hbrush gapBrush(CreateSolidBrush(kGapColour));
    // Compares each record with the next newer one; with fewer than two records the loop does not
    // run.
    for (size_t age = first; age > 1; --age) {
        const ProbeRecord &older = history.Newest(age - 1);
        const ProbeRecord &newer = history.Newest(age - 2);
        // The times are unsigned. Seen as signed, a difference that wrapped because the clock went
        // back is negative and does not count as a gap.
        if (static_cast<int64_t>(newer.when - older.when) > gapLimit) {
            // Two pixels are left free at each end so that the strip does not touch the records
            // beside it.
            RECT gap = {xOf(older.when) + 2, plot.top, xOf(newer.when) - 2, plot.bottom};
            FillRect(dc, &gap, gapBrush.get());
            SetTextColor(dc, RGB(120, 120, 120));
            if (gap.right - gap.left > 3 * metrics.tmAveCharWidth)
                Text(dc, (gap.left + gap.right) / 2, plot.top + 2, "gap", TA_CENTER | TA_TOP);
        }
    }

    // The grid and its labels.
    unique_hpen gridPen(CreatePen(PS_SOLID, 1, kGridColour));
    unique_hpen axisPen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    SetTextColor(dc, RGB(0, 0, 0));
    char label[32];
    for (int mark = 0; mark <= 4; ++mark) {
        // Multiplying in 64 bits keeps a large top from overflowing. A top of 20 gives marks at 0,
        // 5, 10, 15 and 20 tenths.
        int32_t value = static_cast<int32_t>(static_cast<int64_t>(top) * mark / 4);
        int y = yOf(value);
        SelectObject(dc, gridPen.get());
        // Mark 0 gets a label but no grid line, since the black time axis is drawn there.
        if (mark > 0)
            Line(dc, plot.left, y, plot.right, y);
        FormatRoundTrip(label, sizeof label, value);
        // A whole number loses its ".0", so "2.0" is shown as "2" while "0.5" stays; the length
        // test makes sure something is left in front.
        size_t length = strlen(label);
        if (length > 2 && strcmp(label + length - 2, ".0") == 0)
            label[length - 2] = '\0';
        Text(dc, plot.left - 4, y - textHeight / 2, label, TA_RIGHT | TA_TOP);
    }
    const int64_t step = TimeStep(span);
    // The first multiple of the step after the start. Marks tied to the clock rather than to the
    // plot's edge fall on round times and move left with the data: a start at 125 s with a step of
    // 60 s gives 180 s.
    int64_t mark = (start / step + 1) * step;
    for (; mark < end; mark += step) {
        int x = xOf(static_cast<uint64_t>(mark));
        SelectObject(dc, gridPen.get());
        Line(dc, x, plot.top, x, plot.bottom);
        SYSTEMTIME local;
        // A mark whose time cannot be converted keeps its line and goes without a label.
        if (LocalTimeOf(static_cast<uint64_t>(mark), local)) {
            if (step < 60 * kSecond)
                FormatText(label, sizeof label, "%02u:%02u:%02u", local.wHour, local.wMinute, local.wSecond);
            else
                FormatText(label, sizeof label, "%02u:%02u", local.wHour, local.wMinute);
            Text(dc, x, plot.bottom + 3, label, TA_CENTER | TA_TOP);
        }
    }
    SelectObject(dc, axisPen.get());
    Line(dc, plot.left, plot.top, plot.left, plot.bottom);
    Line(dc, plot.left, plot.bottom, plot.right, plot.bottom);
    Text(dc, area.left + 4, area.top + 2, "Round trip (ms)", TA_LEFT | TA_TOP);
    Text(dc, plot.right, area.top + 2, "time (local)", TA_RIGHT | TA_TOP);
    // The key, in the middle of the top line.
    const int keyY = area.top + 2 + textHeight / 2;
    int keyX = (plot.left + plot.right) / 2 - 12 * metrics.tmAveCharWidth;
    {
        // The key's pens live only in this block, hence the change to a stock pen before it ends.
        unique_hpen keyTrip(CreatePen(PS_SOLID, 2, kRoundTripColour));
        unique_hpen keyFailure(CreatePen(PS_SOLID, 1, kFailureColour));
        SelectObject(dc, keyTrip.get());
        Line(dc, keyX, keyY, keyX + 16, keyY);
        SetTextColor(dc, kRoundTripColour);
        Text(dc, keyX + 20, area.top + 2, "connected", TA_LEFT | TA_TOP);
        keyX += 20 + 11 * metrics.tmAveCharWidth;
        SelectObject(dc, keyFailure.get());
        Line(dc, keyX + 4, area.top + 3, keyX + 4, area.top + 2 + textHeight);
        SetTextColor(dc, kFailureColour);
        Text(dc, keyX + 10, area.top + 2, "failed", TA_LEFT | TA_TOP);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SetTextColor(dc, RGB(0, 0, 0));
    }

    // The failures in red at their times, then the round trips joined, the line broken at gaps.
    unique_hpen failurePen(CreatePen(PS_SOLID, 1, kFailureColour));
    // GDI draws a dotted pen only at a width of one.
    unique_hpen stoppedPen(CreatePen(PS_DOT, 1, kStoppedColour));
    for (size_t age = first; age > 0; --age) {
        const ProbeRecord &record = history.Newest(age - 1);
        if (record.outcome == ProbeOutcome::Connected)
            continue;
        int x = xOf(record.when);
        // A probe that was stopped gets a dotted grey line and no cross, to set it apart from a
        // failure.
        SelectObject(dc, IsFailure(record.outcome) ? failurePen.get() : stoppedPen.get());
        Line(dc, x, plot.top, x, plot.bottom);
        if (IsFailure(record.outcome)) {
            Line(dc, x - 3, plot.bottom - 7, x + 4, plot.bottom);
            Line(dc, x + 3, plot.bottom - 7, x - 4, plot.bottom);
        }
    }
    unique_hpen tripPen(CreatePen(PS_SOLID, 2, kRoundTripColour));
    unique_hbrush tripBrush(CreateSolidBrush(kRoundTripColour));
    SelectObject(dc, tripPen.get());
    bool joined = false;
    uint64_t previous = 0;
    for (size_t age = first; age > 0; --age) {
        const ProbeRecord &record = history.Newest(age - 1);
        // Measured from the previous record of whatever outcome, not from the last dot. With a 70
        // s limit, connections at 0 s and 80 s with a failure at 40 s between them stay joined;
        // without the failure the line would break.
        bool gap = joined && static_cast<int64_t>(record.when - previous) > gapLimit;
        previous = record.when;
        if (record.outcome != ProbeOutcome::Connected || record.roundTrip < 0)
            continue;  // a failure is marked on its own; the line goes on past it
        int x = xOf(record.when);
        int y = yOf(record.roundTrip);
        // LineTo draws from the DC's current position, which is the centre of the last dot; the
        // first dot and one after a gap only move there.
        if (joined && !gap)
            LineTo(dc, x, y);
        else
            MoveToEx(dc, x, y, nullptr);
        // FillRect leaves out the right and bottom edges, so this is a square of five pixels
        // centred on the point.
        RECT dot = {x - 2, y - 2, x + 3, y + 3};
        FillRect(dc, &dot, tripBrush.get());
        MoveToEx(dc, x, y, nullptr);
        joined = true;
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

// Drawn into a bitmap first, then copied whole: the plot never shows half drawn.
void PaintPlot(HWND plot, HDC target)
{
    RECT area;
    GetClientRect(plot, &area);
    unique_hdc memory(CreateCompatibleDC(target));
    // The bitmap is made compatible with the target, because a new memory DC holds a monochrome
    // one and would give a monochrome plot. The least size of 1 by 1 covers an empty client area.
    unique_hbitmap bitmap(
        CreateCompatibleBitmap(target, area.right > 0 ? area.right : 1, area.bottom > 0 ? area.bottom : 1));
    if (!memory || !bitmap)
        return;
    HGDIOBJ before = SelectObject(memory.get(), bitmap.get());
    HGDIOBJ font = SelectObject(memory.get(), Font());
    DrawPlot(memory.get(), area);
    BitBlt(target, 0, 0, area.right, area.bottom, memory.get(), 0, 0, SRCCOPY);
    // The old font and bitmap go back before the local handles are destroyed, since a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(memory.get(), font);
    SelectObject(memory.get(), before);
}

// BeginPaint validates the area even when PaintPlot gives up for want of memory; otherwise
// WM_PAINT would keep coming.
void OnPlotPaint(HWND plot)
{
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(plot, &paint);
    PaintPlot(plot, screen);
    EndPaint(plot, &paint);
}

LRESULT CALLBACK PlotProc(HWND plot, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_PAINT:
        OnPlotPaint(plot);
        return 0;
    case WM_PRINTCLIENT:  // a picture of the plot, into the DC given (PrintWindow)
        PaintPlot(plot, reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return DefWindowProcA(plot, message, wParam, lParam);
    }
}

// ---- The list and the figures

HWND Item(int id) { return GetDlgItem(View.window, id); }

// The outcome travels as the row's item data, so OnDrawItem can choose the colour without reading
// it back from the text.
void AddRow(HWND list, const ProbeRecord &record, int at)
{
    char row[200];
    RowOf(row, sizeof row, record, '\t', RowUse::Shown);
    LRESULT index = SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
    // A negative index means that the list refused the row, so there is nothing to attach the
    // outcome to.
    if (index >= 0)
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(record.outcome));
}

// New probes go in at the top; a new session fills the list again.
void RefreshList()
{
    // The list is filled again on first showing, for another session, or when Added() has fallen.
    // Otherwise only the rise is inserted: 105 added against 100 shown makes five rows. The number
    // is capped at what the history still holds, since more probes may have come than it keeps.
    const ProbeHistory &history = *View.history;
    HWND list = Item(kList);
    bool again = !View.shown || history.SessionStart() != View.shownSession || history.Added() < View.shownAdded;
    size_t fresh = again ? history.Count() : history.Added() - View.shownAdded;
    if (fresh > history.Count())
        fresh = history.Count();
    // Drawing is held back so that the list does not flicker while rows come and go.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    if (again)
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // The oldest of the new records goes in first and each later one is put above it, which leaves
    // the newest in row 0.
    for (size_t age = fresh; age > 0; --age)
        AddRow(list, history.Newest(age - 1), 0);
    // Rows beyond the history's count belong to records it no longer holds. They are the oldest
    // and so the last, and are removed from the end.
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    while (count > static_cast<LRESULT>(history.Count()))
        SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(--count), 0);
    // Turning drawing on again does not repaint what changed meanwhile, hence the invalidation
    // that follows.
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    View.shownSession = history.SessionStart();
    View.shownAdded = history.Added();
}

void Refresh()
{
    if (View.history == nullptr)
        return;
    RefreshList();
    char figures[200];
    FormatProbeFigures(figures, sizeof figures, SummariseProbes(*View.history));
    SetWindowTextA(Item(kFigures), figures);
    // No erase is asked for, as the plot paints its whole area itself.
    InvalidateRect(Item(kPlot), nullptr, FALSE);
    View.shownRevision = View.history->Revision();
    // Set last, because RefreshList reads it to decide whether this is the first filling.
    View.shown = true;
}

void OnTimer(HWND, UINT)
{
    if (View.history == nullptr)
        return;
    // A changed revision refreshes everything; otherwise every tenth tick repaints just the plot,
    // whose axis ends at the present.
    if (View.history->Revision() != View.shownRevision) {
        Refresh();
        View.turns = 0;
    } else if (++View.turns >= kAxisRefreshTurns) {
        InvalidateRect(Item(kPlot), nullptr, FALSE);
        View.turns = 0;
    }
}

// ---- Copy and save

void Copy()
{
    // Tabs let a spreadsheet paste the rows into cells. When memory runs out the clipboard keeps
    // what it had.
    char *text = ProbeHistoryText(*View.history, '\t');
    if (text == nullptr)
        return;
    // CF_TEXT needs the terminating null, so it is counted and copied too.
    size_t size = strlen(text) + 1;
    // SetClipboardData requires movable memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block != nullptr) {
        if (void *bytes = GlobalLock(block)) {
            memcpy(bytes, text, size);
            GlobalUnlock(block);
        }
        if (OpenClipboard(View.window)) {
            EmptyClipboard();
            if (SetClipboardData(CF_TEXT, block) != nullptr)
                block = nullptr;  // the clipboard owns it now
            CloseClipboard();
        }
        // Still ours when the clipboard could not be opened or did not take the block.
        if (block != nullptr)
            GlobalFree(block);
    }
    free(text);
}

// An existing file is emptied as soon as it is opened. On failure error holds the system's code;
// on success it is left alone.
bool WriteWhole(const char *path, const char *text, DWORD &error)
{
    unique_hfile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = GetLastError();
        return false;
    }
    DWORD length = static_cast<DWORD>(strlen(text));
    DWORD written = 0;
    if (!WriteFile(file.get(), text, length, &written, nullptr) || written != length) {
        error = GetLastError();
        return false;
    }
    return true;
}

void Save()
{
    // Pairs of description and pattern, each ended by a null; the literal's own terminator
    // supplies the second null that ends the list.
    static const char filter[] = "CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0";
    if (View.saveFile[0] == '\0')
        CopyField(View.saveFile, "probe-history.csv");
    OPENFILENAMEA &record = View.picker;
    record = OPENFILENAMEA{};
    // The structure size from before Windows 2000, which leaves out the members added then.
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    record.hwndOwner = View.window;
    record.lpstrFilter = filter;
    record.nFilterIndex = 1;
    record.lpstrFile = View.saveFile;
    record.nMaxFile = sizeof View.saveFile;
    record.lpstrTitle = kSaveTitle;
    record.lpstrDefExt = "csv";
    // The current folder stays: the error log and the IP file are written there.
    record.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancelling the dialog, or its failing to open, ends the save without a message.
    if (Platform.GetSaveFileNameA(&record) != TRUE)
        return;
    char *text = ProbeHistoryText(*View.history, ',');
    // This is the reason reported when the text could not be built, because WriteWhole is then not
    // called and sets no code.
    DWORD error = ERROR_NOT_ENOUGH_MEMORY;
    if (text == nullptr || !WriteWhole(View.saveFile, text, error)) {
        char reason[256];
        DescribeSystemError(error, reason, sizeof reason);
        // Large enough for the longest case: 259 characters of path, 255 of reason, 42 of wording
        // and the null make 557 of the 580 bytes.
        char message[MAX_PATH + 320];
        FormatText(message, sizeof message, "The probe history could not be saved to %s.\n%s", View.saveFile, reason);
        Platform.MessageBoxA(View.window, message, kCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    free(text);
}

// ---- Keys: the window runs inside the main window's modal loop, whose dialog manager leaves
// other windows' keys alone, so its controls take Tab, Esc, Enter and Ctrl+C themselves.

bool ControlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

void MoveFocus(HWND from, bool back)
{
    const int order[] = {kList, kCopy, kSave};
    int at = 0;
    for (int i = 0; i < 3; ++i)
        if (Item(order[i]) == from)
            at = i;
    // Going back adds 2 instead of subtracting 1, which keeps the remainder from being negative:
    // from the list, at 0, Shift+Tab gives 2, the Save button.
    SetFocus(Item(order[(at + (back ? 2 : 1)) % 3]));
}

LRESULT CALLBACK ControlKeys(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // TakeKeys put the control's own window procedure here; whatever is not handled below must
    // reach it, or the control would stop working.
    WNDPROC platform = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_USERDATA));
    if (message == WM_KEYDOWN) {
        switch (wParam) {
        case VK_TAB:
            MoveFocus(control, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return 0;
        case VK_ESCAPE:
            // Posted, not sent, because closing destroys this very control, and the handler must
            // have returned before that.
            PostMessageA(View.window, WM_CLOSE, 0, 0);
            return 0;
        case VK_RETURN:
            // Enter presses the button that has the focus; in the list it goes on to the list's
            // own procedure.
            if (control != Item(kList)) {
                SendMessageA(control, BM_CLICK, 0, 0);
                return 0;
            }
            break;
        case 'C':
            // Without Ctrl the letter goes to the list as usual.
            if (ControlHeld()) {
                Copy();
                return 0;
            }
            break;
        default:
            break;
        }
    }
    if (message == WM_CHAR && (wParam == '\t' || wParam == 27 || wParam == '\r' || wParam == 3))
        return 0;  // handled at the key's press; no beep, no search in the list
    // The buttons' underlined letters, as a dialog would take them.
    if (message == WM_SYSCHAR && (wParam == 'c' || wParam == 'C' || wParam == 's' || wParam == 'S')) {
        SendMessageA(Item(wParam == 'c' || wParam == 'C' ? kCopy : kSave), BM_CLICK, 0, 0);
        return 0;
    }
    // The saved value may be a handle rather than a plain function address, so it has to be called
    // through CallWindowProcA.
    return CallWindowProcA(platform, control, message, wParam, lParam);
}

// Takes over the control's user data to keep the old procedure, so that slot must not be used for
// anything else.
void TakeKeys(HWND control)
{
    LONG_PTR platform = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlKeys));
    SetWindowLongPtrA(control, GWLP_USERDATA, platform);
}

// ---- The window

int ColumnLeft(int column) { return View.columnLeft[column]; }

void Layout(HWND window)
{
    RECT area;
    GetClientRect(window, &area);
    int width = area.right - 2 * kMargin;
    int buttonsTop = area.bottom - kMargin - kButtonHeight;
    // The plot gets 45 % of the height inside the margins. With a client height of 480 and lines
    // of 16, it is 208 high, the figures start at 220, the titles at 242 and the list at 260; the
    // buttons start at 448, which leaves the list 182.
    int plotHeight = (area.bottom - 2 * kMargin) * 45 / 100;
    if (plotHeight < 120)
        plotHeight = 120;
    int figuresTop = kMargin + plotHeight + 4;
    int headingTop = figuresTop + View.lineHeight + 6;
    int listTop = headingTop + View.lineHeight + 2;
    int listHeight = buttonsTop - 6 - listTop;
    MoveWindow(Item(kPlot), kMargin, kMargin, width, plotHeight, TRUE);
    MoveWindow(Item(kFigures), kMargin, figuresTop, width, View.lineHeight + 2, TRUE);
    // The floor keeps the height positive when the client area shrinks to nothing, as in a
    // minimised window.
    MoveWindow(Item(kList), kMargin, listTop, width, listHeight > 20 ? listHeight : 20, TRUE);
    MoveWindow(Item(kSave), area.right - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight, TRUE);
    MoveWindow(Item(kCopy), area.right - 2 * (kMargin + kButtonWidth) + kMargin, buttonsTop, kButtonWidth,
               kButtonHeight, TRUE);
    // The column titles are painted on the window itself, so its old background has to be erased
    // when they move.
    InvalidateRect(window, nullptr, TRUE);
}

// The column titles above the list, at the list's own columns.
void OnPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT list;
    GetWindowRect(Item(kList), &list);
    // Converts the rectangle's two corners from screen to client coordinates in one call.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&list), 2);
    HGDIOBJ font = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // This must match the room Layout leaves between the titles and the list.
    int top = list.top - View.lineHeight - 2;
    // The extra 2 pixels allow for the list's sunken edge, since the column positions count from
    // inside it.
    for (int column = 0; column < kColumns; ++column)
        TextOutA(dc, list.left + 2 + ColumnLeft(column), top, kColumnTitles[column],
                 static_cast<int>(strlen(kColumnTitles[column])));
    SelectObject(dc, font);
    EndPaint(window, &paint);
}

void OnDrawItem(HWND, const DRAWITEMSTRUCT *item)
{
    // An item number of -1 comes from an empty list, which has no row to draw.
    if (item->CtlID != kList || item->itemID == static_cast<UINT>(-1))
        return;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The same size as AddRow's buffer, so its rows fit; a longer text would be left out rather
    // than overrun the buffer.
    char text[200] = {};
    LRESULT length = SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
    if (length > 0 && length < static_cast<LRESULT>(sizeof text))
        SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    auto outcome = static_cast<ProbeOutcome>(item->itemData);
    // A selected row takes the highlight text colour even for a failure, to stay readable on the
    // highlight.
    COLORREF colour = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                      : IsFailure(outcome) ? kFailureColour
                                           : GetSysColor(COLOR_WINDOWTEXT);
    SetTextColor(item->hDC, colour);
    SetBkMode(item->hDC, TRANSPARENT);
    // Cuts the row at its tabs in place, in this local copy. A row with fewer tabs than columns
    // ends the loop early and leaves the remaining cells blank.
    char *cursor = text;
    for (int column = 0; column < kColumns && cursor != nullptr; ++column) {
        char *tab = strchr(cursor, '\t');
        if (tab != nullptr)
            *tab = '\0';
        RECT cell = item->rcItem;
        cell.left = item->rcItem.left + ColumnLeft(column);
        cell.right = column + 1 < kColumns ? item->rcItem.left + ColumnLeft(column + 1) - 4 : item->rcItem.right;
        // DT_NOPREFIX draws an ampersand in the text as it is, and a text too wide for its cell
        // ends in an ellipsis.
        DrawTextA(item->hDC, cursor, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        cursor = tab != nullptr ? tab + 1 : nullptr;
    }
    // Drawn last, because the focus rectangle inverts the pixels already there.
    if ((item->itemState & ODS_FOCUS) != 0)
        DrawFocusRect(item->hDC, &item->rcItem);
}

// A list of fixed row height asks for this once, while it is being created, so the font must have
// been measured by then.
void OnMeasureItem(HWND, MEASUREITEMSTRUCT *item) { item->itemHeight = static_cast<UINT>(View.lineHeight); }

void MeasureFont(HWND window)
{
    HDC dc = GetDC(window);
    HGDIOBJ font = SelectObject(dc, Font());
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics))
        View.lineHeight = metrics.tmHeight + 2;
    // Each column starts 12 pixels after its neighbour's sample text ends: a first sample 100
    // pixels wide puts the second column at 4 + 100 + 12 = 116.
    View.columnLeft[0] = 4;
    for (int column = 0; column < kColumns; ++column) {
        SIZE extent = {};
        GetTextExtentPoint32A(dc, kColumnSamples[column], static_cast<int>(strlen(kColumnSamples[column])), &extent);
        View.columnLeft[column + 1] = View.columnLeft[column] + extent.cx + 12;
    }
    SelectObject(dc, font);
    ReleaseDC(window, dc);
}

// The child starts with no size and gets its place from Layout. For a child window the menu
// argument carries the control id.
HWND MakeChild(HWND window, const char *className, const char *text, DWORD style, int id, DWORD extended = 0)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    HWND child = CreateWindowExA(extended, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    return child;
}

BOOL OnCreate(HWND window, LPCREATESTRUCT)
{
    // Set here because Item needs it during creation, before CreateWindowExA has returned the
    // handle to ShowProbeHistory.
    View.window = window;
    // Has to come before the children: the list's row height and the layout both depend on it.
    MeasureFont(window);
    MakeChild(window, kPlotClass, "", 0, kPlot, WS_EX_CLIENTEDGE);
    MakeChild(window, "STATIC", "", SS_LEFT | SS_NOPREFIX, kFigures);
    TakeKeys(MakeChild(window, "LISTBOX", "",
                       WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                       kList, WS_EX_CLIENTEDGE));
    TakeKeys(MakeChild(window, "BUTTON", "&Copy", BS_PUSHBUTTON | WS_TABSTOP, kCopy));
    TakeKeys(MakeChild(window, "BUTTON", "&Save...", BS_PUSHBUTTON | WS_TABSTOP, kSave));
    Layout(window);
    Refresh();
    SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
    return TRUE;
}

void OnCommand(HWND, int id, HWND, UINT codeNotify)
{
    // The list sends WM_COMMAND as well, with other notification codes.
    if (codeNotify != BN_CLICKED)
        return;
    if (id == kCopy)
        Copy();
    else if (id == kSave)
        Save();
}

void OnSize(HWND window, UINT, int, int) { Layout(window); }
// The window has no key handling of its own, so the focus goes to a control that has.
void OnSetFocus(HWND, HWND) { SetFocus(Item(kList)); }

void OnGetMinMaxInfo(HWND, MINMAXINFO *limits)
{
    limits->ptMinTrackSize.x = kMinWidth;
    limits->ptMinTrackSize.y = kMinHeight;
}

// The place is kept as the restored window's, so a window closed minimised or maximised opens
// again at its normal size.
void OnDestroy(HWND window)
{
    KillTimer(window, kRefreshTimer);
    WINDOWPLACEMENT place = {};
    place.length = sizeof place;
    // The window still exists during WM_DESTROY, so its placement can still be read.
    if (GetWindowPlacement(window, &place)) {
        const RECT &normal = place.rcNormalPosition;
        WriteSettingNumber(Keys::HistoryLeft, normal.left);
        WriteSettingNumber(Keys::HistoryTop, normal.top);
        WriteSettingNumber(Keys::HistoryWidth, normal.right - normal.left);
        WriteSettingNumber(Keys::HistoryHeight, normal.bottom - normal.top);
    }
    View.window = nullptr;
    View.history = nullptr;
    View.settings = nullptr;
    // Makes the next window fill its list from the start.
    View.shown = false;
}

// WM_CLOSE is left to the default procedure, which destroys the window and so leads to OnDestroy.
LRESULT CALLBACK HistoryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_CREATE, OnCreate);
        HANDLE_MSG(window, WM_SIZE, OnSize);
        HANDLE_MSG(window, WM_TIMER, OnTimer);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_PAINT, OnPaint);
        HANDLE_MSG(window, WM_DRAWITEM, OnDrawItem);
        HANDLE_MSG(window, WM_MEASUREITEM, OnMeasureItem);
        HANDLE_MSG(window, WM_SETFOCUS, OnSetFocus);
        HANDLE_MSG(window, WM_GETMINMAXINFO, OnGetMinMaxInfo);
        HANDLE_MSG(window, WM_DESTROY, OnDestroy);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Registering a class twice fails, so each is looked up first; this lets the window be opened
// again after closing. The plot's class comes first because the window creates a plot as its
// child.
bool RegisterClasses(HINSTANCE instance)
{
    WNDCLASSEXA known = {};
    known.cbSize = sizeof known;
    if (!GetClassInfoExA(instance, kPlotClass, &known)) {
        WNDCLASSEXA plot = {};
        plot.cbSize = sizeof plot;
        plot.lpfnWndProc = PlotProc;
        plot.hInstance = instance;
        plot.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        plot.lpszClassName = kPlotClass;
        if (RegisterClassExA(&plot) == 0)
            return false;
    }
    known.cbSize = sizeof known;
    if (GetClassInfoExA(instance, kWindowClass, &known))
        return true;
    WNDCLASSEXA history = {};
    history.cbSize = sizeof history;
    history.lpfnWndProc = HistoryProc;
    history.hInstance = instance;
    history.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    // A system colour can stand in for a brush when one is added to its index.
    history.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    history.hIcon = LoadIconA(instance, "TETHERPRO");
    history.lpszClassName = kWindowClass;
    return RegisterClassExA(&history) != 0;
}

// How much of the caption must lie on a screen's work area for the window to be moved by it.
constexpr LONG kReachableCaption = 100;

struct CaptionSearch {
    RECT strip;
    bool reachable;
};

// Each monitor is judged alone: a caption with 60 pixels on one screen and 60 on the next does not
// count as reachable.
BOOL CALLBACK FindCaptionOnMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param)
{
    auto &search = *reinterpret_cast<CaptionSearch *>(param);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    RECT shared;
    if (GetMonitorInfoA(monitor, &info) && IntersectRect(&shared, &search.strip, &info.rcWork) &&
        shared.right - shared.left >= kReachableCaption &&
        shared.bottom - shared.top >= search.strip.bottom - search.strip.top)
        search.reachable = true;
    // Returning FALSE ends the enumeration, so one good screen is enough.
    return !search.reachable;
}

// The kept place, when there is one and its caption can be reached: at least kReachableCaption
// pixels of the caption's strip, its whole height, on one screen's work area (not under the
// taskbar, not off the edge). Anything else opens the window at its first place.
bool KeptPlace(RECT &place)
{
    int width = ReadSettingNumber(Keys::HistoryWidth);
    int height = ReadSettingNumber(Keys::HistoryHeight);
    // A size below the smallest the window allows counts as no kept place.
    if (width < kMinWidth || height < kMinHeight || width > 32767 || height > 32767)
        return false;
    // A place beyond any screen's coordinates is none, and the sums stay within their type.
    constexpr int kFarthest = 1 << 24;
    int left = ReadSettingNumber(Keys::HistoryLeft);
    int top = ReadSettingNumber(Keys::HistoryTop);
    if (left < -kFarthest || left > kFarthest || top < -kFarthest || top > kFarthest)
        return false;
    place.left = left;
    place.top = top;
    place.right = left + width;
    place.bottom = top + height;
    // The caption lies below the sizing border at the window's top.
    CaptionSearch search = {};
    // The strip takes the window's full width; its top and bottom are then narrowed. A window top
    // at 100 with a border of 4 and a caption of 19 gives 104 to 123.
    search.strip = place;
    search.strip.top = top + GetSystemMetrics(SM_CYSIZEFRAME);
    search.strip.bottom = search.strip.top + GetSystemMetrics(SM_CYCAPTION);
    EnumDisplayMonitors(nullptr, nullptr, FindCaptionOnMonitor, reinterpret_cast<LPARAM>(&search));
    return search.reachable;
}

}  // namespace

HWND ProbeHistoryWindow() { return View.window; }

// Call this before the history or settings go away, on the thread that opened the window.
// DestroyWindow runs OnDestroy before it returns, so the borrowed pointers are cleared by then.
void CloseProbeHistory()
{
    if (View.window != nullptr)
        DestroyWindow(View.window);
}

// Returns the open window, or nullptr when it could not be created. A second call brings the
// existing window forward with the history and settings given now; its contents follow at a timer
// tick that finds another revision.
HWND ShowProbeHistory(HWND owner, const ProbeHistory &history, const ProbeSettings &settings)
{
    if (View.window != nullptr) {
        View.history = &history;
        View.settings = &settings;
        if (IsIconic(View.window))
            ShowWindow(View.window, SW_RESTORE);
        SetForegroundWindow(View.window);
        return View.window;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterClasses(instance))
        return nullptr;
    View.history = &history;
    View.settings = &settings;
    int left = CW_USEDEFAULT, top = CW_USEDEFAULT;
    RECT owned;
    // The owner lends only its top left corner as the first place; without one the system chooses.
    if (owner != nullptr && GetWindowRect(owner, &owned)) {
        left = owned.left;
        top = owned.top;
    }
    // Created hidden, so that it can be moved to its kept place before it is seen. No owner window
    // is passed, so it does not stay above the caller's.
    HWND window = CreateWindowExA(0, kWindowClass, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top,
                                  kDefaultWidth, kDefaultHeight, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        View.history = nullptr;
        View.settings = nullptr;
        return nullptr;
    }
    RECT kept;
    if (KeptPlace(kept)) {
        // Placing and showing happen in one call. The rectangle goes back into the same field
        // OnDestroy read it from, so both use the same coordinates.
        WINDOWPLACEMENT place = {};
        place.length = sizeof place;
        place.showCmd = SW_SHOWNORMAL;
        place.rcNormalPosition = kept;
        SetWindowPlacement(window, &place);
    } else {
        ShowWindow(window, SW_SHOWNORMAL);
    }
    SetForegroundWindow(window);
    return window;
}

// One header line, then a line for each record, newest first. The caller releases the text with
// free; nullptr means that memory ran out.
char *ProbeHistoryText(const ProbeHistory &history, char separator)
{
    constexpr size_t kRowMost = 200;
    // Room for the header and every record at up to 200 bytes plus a line end, and a final null:
    // ten records need 11 * 202 + 1 = 2223 bytes.
    size_t size = (history.Count() + 1) * (kRowMost + 2) + 1;
    char *text = static_cast<char *>(malloc(size));
    if (text == nullptr)
        return nullptr;
    size_t length = FormatProbeHeader(text, size, separator);
    length += CopyText(text + length, size - length, "\r\n");
    for (size_t age = 0; age < history.Count(); ++age) {
        // Limiting each row to kRowMost is what makes the size worked out above sufficient.
        length += RowOf(text + length, kRowMost, history.Newest(age), separator, RowUse::Cells);
        length += CopyText(text + length, size - length, "\r\n");
    }
    return text;
}
