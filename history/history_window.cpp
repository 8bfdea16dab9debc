#include "history/history_window.h"

#include "common/local_time.h"
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/dpi.h"
#include "common/file_time.h"
#include "common/modeless_windows.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/window_class.h"
#include "history/history_export.h"
#include "history/history_list.h"
#include "history/history_place.h"
#include "history/history_rows.h"
#include "history/plot_control.h"
#include "history/plot_scale.h"
#include "history/history_report.h"
#include "history/probe_log_reader.h"
#include "probe/probe_log_files.h"
#include "settings/settings_file.h"

namespace {

constexpr const char kWindowClass[] = "TetherProbeHistory";
constexpr const char kCaption[] = "TetherPro32 - Probe History";

enum Child {
    kPlot = 1,
    kFigures,
    kList,
    kCopy,
    kSave,
    kOutages,
    kSpanLabel,
    kSpanChoice,
    kNote,
    kEarlier,
    kLater,
    kReport
};
static_assert(kList == kProbeHistoryProbeList && kOutages == kProbeHistoryOutageList && kNote == kProbeHistoryNote,
              "the children's ids as told");
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 500;
constexpr int kAxisRefreshTurns = 10;  // the time axis moves on every 5 s even with no new probe
// The span's files are read a slice at a time on a timer of their own, the lowest of messages: the
// main window's probing, input and drawing all come first. A slice is a few milliseconds of work;
// slices follow one another only while nothing else waits, up to a tick's worth.
constexpr UINT_PTR kReadTimer = 2;
constexpr UINT kReadMs = USER_TIMER_MINIMUM;
constexpr size_t kSliceBytes = 256u << 10;
constexpr size_t kTickBytes = 4u << 20;

// Sizes at 96 dpi; the window scales them to its own.
constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kDefaultWidth = 720;  // the list's columns whole
constexpr int kDefaultHeight = 560;
constexpr int kOutageLines = 3;      // at the least size
constexpr int kOutageLinesMore = 6;  // more where the window has room: a bad night has more than a few
constexpr int kRoomForMore = 200;    // the plot's and the probes' share before the outages take more
constexpr UINT kFromAccelerator = 1;
// The buttons say which list they take: the one that had the focus last.
constexpr const char kCopyProbes[] = "&Copy probes";
constexpr const char kSaveProbes[] = "&Save probes...";
constexpr const char kCopyOutages[] = "&Copy outages";
constexpr const char kSaveOutages[] = "&Save outages...";
constexpr const char kSaveReport[] = "Save &report...";  // a WM_COMMAND's notification from an accelerator
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The window's own state, made with it and gone with it (GWLP_USERDATA).
struct HistoryView {
    explicit HistoryView(size_t rowsMost) : rows(rowsMost), read(rowsMost) {}
    const ProbeHistory *history = nullptr;    // the core's probes and moments, as they come
    const ProbeSettings *settings = nullptr;  // its interval tells a gap in the probing
    HistorySpan span = HistorySpan::Hour;
    SpanRows rows;      // the span's rows, from the files and then the core
    ProbeLogRead read;  // the span's files being read: its rows go to rows when done
    bool reading = false;
    uint32_t filesTooLarge = 0;  // the span's day files left unread for their size
    std::vector<SpanOutage> outages;
    PlotSource source;  // what the plot shows; the plot reads it too
    HistoryListLayout probeLayout;
    HistoryListLayout outageLayout;
    unique_hfont font;
    int dpi = kBaseDpi;
    unique_haccel accelerators;  // Ctrl+C as the Copy button
    // The core's running counts of probes and moments as the rows last took them.
    uint32_t recordsSeen = 0;
    uint32_t momentsSeen = 0;
    uint32_t shownRevision = 0;
    int turns = 0;               // refreshes without a new probe since the plot was last drawn
    bool exportOutages = false;  // the outage list had the focus last: Copy and Save take it
    // Stepped back by Earlier: so many spans' lengths before now, ending at pastEnd and staying
    // there; 0: the span ends now and moves on with it.
    int stepsBack = 0;
    int64_t pastEnd = 0;
};

// The outage shown at a row of the list: newest first.
const SpanOutage &OutageAtItem(const HistoryView &view, size_t item)
{
    return view.outages[view.outages.size() - 1 - item];
}

// The program's one history window, while it is open.
HWND OpenWindow = nullptr;

HistoryView *ViewOf(HWND window) { return reinterpret_cast<HistoryView *>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

HWND Item(HWND window, int id) { return GetDlgItem(window, id); }

int Scaled(const HistoryView &view, int pixelsAt96) { return ScaledForDpi(pixelsAt96, view.dpi); }

// ---- What it shows

// The span ends now; the plot and the figures move on with it.
void MoveSpanToNow(HistoryView &view)
{
    const int64_t end = view.stepsBack > 0 ? view.pastEnd : static_cast<int64_t>(FileTimeTicksNow());
    PlotSpan span = PlotSpanAt(end, HistorySpanLength(view.span));
    view.source.start = span.start;
    view.source.end = span.end;
    view.source.gapLimit = GapLimit(view.settings != nullptr ? view.settings->Interval : 0);
}

// How many of what the core has counted since seen the rows still lack: as many as it holds.
size_t FreshSince(uint32_t total, uint32_t seen, size_t held)
{
    const uint32_t fresh = total - seen;  // the counts only grow; a wrap still subtracts right
    return fresh < held ? fresh : held;
}

// The core's probes and moments the rows do not have yet: every row the probe log takes, as it
// takes them, so that the open window shows what it would read reopened. Those since the last look,
// across a Stop and a Go too; none twice: right after a read (fromFiles) a row the files already
// hold is not added again, each row of the files standing for one of the core's (a script's /stop
// and /go may put two moments of a kind in one millisecond). Later rows came after the read. They
// are all looked up before any is added, while the rows are still in time order: a sleep found
// late comes dated back, before rows already taken.
void TakeCoreRows(HistoryView &view, bool fromFiles)
{
    const ProbeHistory &history = *view.history;
    // In the order the log took them: a moment after the records added before it, so that rows of
    // one millisecond keep that order as the files keep it.
    std::vector<ProbeLogRow> fresh;
    struct Matched {
        uint64_t millisecond;
        ProbeLogKind kind;
        size_t count;
    };
    std::vector<Matched> matched;  // of the files' rows, those a row of the core stood for
    auto inTheFiles = [&](const ProbeLogRow &row) {
        const uint64_t millisecond = row.record.when / 10000;
        size_t *used = nullptr;
        for (Matched &known : matched)
            if (known.millisecond == millisecond && known.kind == row.kind)
                used = &known.count;
        if (used == nullptr) {
            matched.push_back({millisecond, row.kind, 0});
            used = &matched.back().count;
        }
        if (*used >= view.rows.RowsAt(row.record.when, row.kind))
            return false;
        ++*used;
        return true;
    };
    size_t records = FreshSince(history.TotalAdded(), view.recordsSeen, history.Held());
    size_t moments = FreshSince(history.TotalMoments(), view.momentsSeen, history.MomentsHeld());
    while (records > 0 || moments > 0) {
        const uint32_t recordNumber = history.TotalAdded() - static_cast<uint32_t>(records);
        const bool momentFirst = moments > 0 &&
            (records == 0 || static_cast<int32_t>(history.NewestMoment(moments - 1).recordsBefore - recordNumber) <= 0);
        ProbeLogRow row;
        if (momentFirst) {
            const ProbeMoment &moment = history.NewestMoment(--moments);
            row.kind = moment.kind;
            row.record.when = moment.when;
        } else {
            row.record = history.Newest(--records);
        }
        if (!fromFiles || !inTheFiles(row))
            fresh.push_back(row);
    }
    for (const ProbeLogRow &row : fresh)
        view.rows.Add(row);
    view.rows.Sort();
    view.recordsSeen = history.TotalAdded();
    view.momentsSeen = history.TotalMoments();
}

// What the window tells of the read: that it is under way, that the bound left older rows out,
// that a day's file was too large to read.
void Layout(HWND window, const HistoryView &view);

void ShowNote(HWND window, const HistoryView &view)
{
    char note[200] = "";
    size_t length = 0;
    if (view.stepsBack > 0) {
        char from[32], to[32];
        FormatLocalMoment(from, sizeof from, static_cast<uint64_t>(view.source.start));
        FormatLocalMoment(to, sizeof to, static_cast<uint64_t>(view.source.end));
        length = FormatText(note, sizeof note, "From %s to %s. ", from, to);
    }
    if (view.reading) {
        CopyText(note + length, sizeof note - length, "Reading the probe log...");
    } else {
        if (view.rows.Total() > view.rows.Count())
            length += FormatText(note + length, sizeof note - length, "Showing the last %I64u of %I64u probes.",
                                 static_cast<unsigned long long>(view.rows.Count()),
                                 static_cast<unsigned long long>(view.rows.Total()));
        const char *gap = length > 0 && note[length - 1] != ' ' ? " " : "";
        if (view.filesTooLarge == 1)
            FormatText(note + length, sizeof note - length, "%sA day's file over 64 MB was not read.", gap);
        else if (view.filesTooLarge > 1)
            FormatText(note + length, sizeof note - length, "%s%u day files over 64 MB were not read.", gap,
                       static_cast<unsigned>(view.filesTooLarge));
    }
    const bool wasEmpty = GetWindowTextLengthA(Item(window, kNote)) == 0;
    SetWindowTextA(Item(window, kNote), note);
    if (wasEmpty != (note[0] == '\0'))
        Layout(window, view);  // the note's line is there only while it has something to say
}

// The outage chosen stays chosen and marked as the rows move on (a newer one moves it down the
// list); one the span let go of is unmarked.
void KeepChosenOutage(HWND window, HistoryView &view)
{
    if (view.source.markStart == 0)
        return;
    for (size_t item = 0; item < view.outages.size(); ++item) {
        const SpanOutage &outage = OutageAtItem(view, item);
        if (static_cast<int64_t>(outage.start) == view.source.markStart) {
            view.source.markEnd = static_cast<int64_t>(outage.end);
            SendDlgItemMessageA(window, kOutages, LB_SETSEL, TRUE, static_cast<LPARAM>(item));
            SendDlgItemMessageA(window, kOutages, LB_SETCARETINDEX, item, FALSE);
            return;
        }
    }
    view.source.markStart = 0;
    view.source.markEnd = 0;
}

// An outage chosen in its list: marked on the plot, and its first probe chosen in the probes' list
// with the outage's later probes above it in view.
void ChooseOutage(HWND window, HistoryView &view)
{
    // The row the user moved to (a list of several rows chosen has no one current row).
    const LRESULT chosen = SendDlgItemMessageA(window, kOutages, LB_GETCARETINDEX, 0, 0);
    if (chosen < 0 || static_cast<size_t>(chosen) >= view.outages.size() ||
        SendDlgItemMessageA(window, kOutages, LB_GETSEL, static_cast<WPARAM>(chosen), 0) <= 0)
        return;
    const SpanOutage &outage = OutageAtItem(view, static_cast<size_t>(chosen));
    view.source.markStart = static_cast<int64_t>(outage.start);
    view.source.markEnd = static_cast<int64_t>(outage.end);
    InvalidateRect(Item(window, kPlot), nullptr, FALSE);
    const size_t count = view.rows.Count();
    size_t index = 0;
    while (index < count &&
           (view.rows.At(index).when < outage.start || view.rows.At(index).kind != ProbeLogKind::Probe))
        ++index;
    if (index == count)
        return;
    const HWND list = Item(window, kList);
    const size_t item = count - 1 - index;  // newest first
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(item));
    SendMessageA(list, LB_SETCARETINDEX, item, FALSE);
    RECT box;
    GetClientRect(list, &box);
    const int shown = std::max(1, static_cast<int>(box.bottom / std::max(1, view.probeLayout.lineHeight)));
    // The first probe at the foot of the list's view, the outage's later probes above it.
    const size_t top = item + 1 > static_cast<size_t>(shown) ? item + 1 - static_cast<size_t>(shown) : 0;
    SendMessageA(list, LB_SETTOPINDEX, top, 0);
}

// The lists, the figures and the plot from the rows as they are.
void ShowRows(HWND window, HistoryView &view)
{
    MoveSpanToNow(view);
    const uint64_t start = static_cast<uint64_t>(view.source.start), end = static_cast<uint64_t>(view.source.end);
    // The threshold the live notices take too: [Special] OutageAfter, read at start-up and at Go.
    const int after = view.settings != nullptr ? view.settings->OutageAfter : 3;
    view.outages = OutagesOf(view.rows, start, end + 1, after < 1 ? 1u : static_cast<uint32_t>(after));
    SetHistoryListRows(Item(window, kList), view.rows.Count(), view.probeLayout);
    SetHistoryListRows(Item(window, kOutages), view.outages.size(), view.outageLayout);
    KeepChosenOutage(window, view);
    char figures[300];
    FormatSpanFigures(figures, sizeof figures, SpanFiguresOf(view.rows, start, end + 1));
    view.source.days = PlotDaysOf(view.rows, view.source.start, view.source.end + 1);
    SetWindowTextA(Item(window, kFigures), figures);
    ShowNote(window, view);
    InvalidateRect(Item(window, kPlot), nullptr, FALSE);
    view.shownRevision = view.history != nullptr ? view.history->Revision() : 0;
}

// While the files are read: no rows, no figures, an empty plot, and Copy and Save wait for them.
void ShowReading(HWND window, HistoryView &view)
{
    view.outages.clear();
    view.source.days.clear();
    view.source.rows = nullptr;
    SetHistoryListRows(Item(window, kList), 0, view.probeLayout);
    SetHistoryListRows(Item(window, kOutages), 0, view.outageLayout);
    SetWindowTextA(Item(window, kFigures), "");
    ShowNote(window, view);
    InvalidateRect(Item(window, kPlot), nullptr, FALSE);
    const HWND focus = GetFocus();
    if (focus == Item(window, kCopy) || focus == Item(window, kSave) || focus == Item(window, kReport))
        SetFocus(Item(window, kList));
    EnableWindow(Item(window, kCopy), FALSE);
    EnableWindow(Item(window, kSave), FALSE);
    EnableWindow(Item(window, kReport), FALSE);
}

// The rows the files held, then every probe and moment the core still holds, once (the log may
// be off, or behind).
void FinishRead(HWND window, HistoryView &view)
{
    KillTimer(window, kReadTimer);
    view.reading = false;
    std::swap(view.rows, view.read.Rows());
    view.read.Rows().Clear();
    view.filesTooLarge = view.read.FilesTooLarge();
    const ProbeHistory &history = *view.history;
    view.recordsSeen = history.TotalAdded() - static_cast<uint32_t>(history.Held());
    view.momentsSeen = history.TotalMoments() - static_cast<uint32_t>(history.MomentsHeld());
    TakeCoreRows(view, true);
    MoveSpanToNow(view);
    view.rows.DropBefore(static_cast<uint64_t>(view.source.start));
    if (view.stepsBack > 0)
        view.rows.DropFrom(static_cast<uint64_t>(view.source.end) + 1);
    view.source.rows = &view.rows;
    EnableWindow(Item(window, kCopy), TRUE);
    EnableWindow(Item(window, kSave), TRUE);
    EnableWindow(Item(window, kReport), TRUE);
    ShowRows(window, view);
}

// The span's files read afresh, then what the core holds: at opening and at a new choice. A read
// under way for the span before is let go. The first slice is read at once: a span of a few
// days' files is read whole in it, and the window opens with its rows.
void ReadSpan(HWND window, HistoryView &view)
{
    MoveSpanToNow(view);
    wchar_t folder[MAX_PATH];
    const bool any = ProbeLogFolder(folder, MAX_PATH, false);
    view.read.Begin(any ? folder : nullptr, static_cast<uint64_t>(view.source.start),
                    static_cast<uint64_t>(view.source.end) + 1);
    view.rows.Clear();  // the rows of the span before go now, not after the read
    if (view.read.Step(kSliceBytes)) {
        FinishRead(window, view);
        return;
    }
    view.reading = true;
    ShowReading(window, view);
    SetTimer(window, kReadTimer, kReadMs, nullptr);
}

// True when nothing waits but messages sent from other threads, which are answered here at once
// (as the wait for the next slice would answer them, only later), and the read goes on in this
// window. An answer may close the window or choose another span: the view is looked up again.
bool OnlySentWaiting(HWND window, const HistoryView &view)
{
    for (;;) {
        const DWORD waiting = HIWORD(GetQueueStatus(QS_ALLINPUT));
        if (waiting == 0)
            return true;
        if (waiting != QS_SENDMESSAGE)
            return false;
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (ViewOf(window) != &view || !view.reading)
            return false;
    }
}

// Slices while nothing else waits (a posted message, input, a timer due, a window to draw), up to
// a tick's worth.
void ReadSlices(HWND window, HistoryView &view)
{
    if (!view.reading) {
        KillTimer(window, kReadTimer);
        return;
    }
    size_t read = 0;
    do {
        if (view.read.Step(kSliceBytes)) {
            FinishRead(window, view);
            return;
        }
        read += kSliceBytes;
    } while (read < kTickBytes && OnlySentWaiting(window, view));
}

// The probes chosen in the list, by their times: the items move as rows come and go.
std::vector<uint64_t> ChosenProbes(HWND window, const HistoryView &view)
{
    std::vector<uint64_t> chosen;
    const HWND list = Item(window, kList);
    const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0)
        return chosen;
    std::vector<int> items(static_cast<size_t>(count));
    const LRESULT got =
        SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
    for (LRESULT at = 0; at < got; ++at)
        if (items[at] >= 0 && static_cast<size_t>(items[at]) < view.rows.Count())
            chosen.push_back(view.rows.At(view.rows.Count() - 1 - static_cast<size_t>(items[at])).when);
    return chosen;
}

void ChooseProbesAgain(HWND window, const HistoryView &view, const std::vector<uint64_t> &chosen)
{
    const HWND list = Item(window, kList);
    if (chosen.empty())
        return;
    // Whatever the list kept of its items' choice across the new count, the rows are chosen anew.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    const SpanRow *first = view.rows.Data(), *last = first + view.rows.Count();
    for (uint64_t when : chosen) {
        const SpanRow *row =
            std::lower_bound(first, last, when, [](const SpanRow &held, uint64_t at) { return held.when < at; });
        if (row != last && row->when == when)
            SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(view.rows.Count() - 1 - (row - first)));
    }
}

// The new rows, the probes chosen still chosen.
void Refresh(HWND window, HistoryView &view)
{
    const std::vector<uint64_t> chosen = ChosenProbes(window, view);
    TakeCoreRows(view, false);
    MoveSpanToNow(view);
    view.rows.DropBefore(static_cast<uint64_t>(view.source.start));
    ShowRows(window, view);
    ChooseProbesAgain(window, view, chosen);
}

// Of the list that had the focus last; chosenOnly: only its rows chosen, when any are.
HistoryExport ExportOf(HWND window, const HistoryView &view, bool chosenOnly)
{
    HistoryExport what;
    what.rows = &view.rows;
    what.start = static_cast<uint64_t>(view.source.start);
    what.end = static_cast<uint64_t>(view.source.end) + 1;
    if (view.exportOutages)
        what.outages = &view.outages;
    const HWND list = Item(window, view.exportOutages ? kOutages : kList);
    const LRESULT count = chosenOnly ? SendMessageA(list, LB_GETSELCOUNT, 0, 0) : 0;
    if (count > 0) {
        std::vector<int> items(static_cast<size_t>(count));
        const LRESULT got =
            SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
        for (LRESULT at = 0; at < got; ++at)
            if (items[at] >= 0)
                what.items.push_back(static_cast<size_t>(items[at]));
        std::sort(what.items.begin(), what.items.end());
    }
    return what;
}

void Copy(HWND window)
{
    HistoryView *view = ViewOf(window);
    if (view != nullptr && !view->reading)
        CopyHistory(window, ExportOf(window, *view, true), kCaption);
}

void Save(HWND window)
{
    HistoryView *view = ViewOf(window);
    if (view != nullptr && !view->reading)
        SaveHistory(window, ExportOf(window, *view, false), kCaption);
}

// The page to send the provider, of the span shown.
void SaveReport(HWND window)
{
    HistoryView *view = ViewOf(window);
    if (view == nullptr || view->reading)
        return;
    HistoryReportSpan span;
    span.start = static_cast<uint64_t>(view->source.start);
    span.end = static_cast<uint64_t>(view->source.end) + 1;
    const int after = view->settings != nullptr ? view->settings->OutageAfter : 3;
    span.outageAfter = after < 1 ? 1u : static_cast<uint32_t>(after);
    span.intervalSeconds = view->settings != nullptr ? view->settings->Interval : 20;
    span.spanName = view->stepsBack == 0 ? HistorySpanText(view->span) : "";
    SaveHistoryReport(window, view->rows, span, kCaption);
}

// ---- The window

int TextWidthIn(HWND window, HFONT font, const char *text)
{
    unique_hdc_window dc = GetWindowDc(window);
    auto selected = SelectInto(dc.get(), font);
    SIZE extent = {};
    GetTextExtentPoint32A(dc.get(), text, lstrlenA(text), &extent);
    return extent.cx;
}

// Every child placed for the client area as it is now, then all of it drawn again: a part left
// from the size before would show a ghost.
void Layout(HWND window, const HistoryView &view)
{
    RECT area;
    GetClientRect(window, &area);
    const int lineHeight = view.probeLayout.lineHeight;
    const int margin = Scaled(view, kMargin);
    const int gap = Scaled(view, 6);
    const HFONT font = view.font.get();
    const int buttonHeight = std::max(Scaled(view, kButtonHeight), lineHeight + Scaled(view, 8));
    const int buttonWidth =
        std::max(Scaled(view, kButtonWidth), TextWidthIn(window, font, "Save outages...") + Scaled(view, 24));
    int width = area.right - 2 * margin;
    int buttonsTop = area.bottom - margin - buttonHeight;
    int figuresHeight = 2 * lineHeight + Scaled(view, 2);
    const int noteHeight = GetWindowTextLengthA(Item(window, kNote)) > 0 ? lineHeight : 0;
    int titleHeight = lineHeight + Scaled(view, 2);
    // What is left after the lines of fixed height goes to the plot and the probes' list. In a low
    // window the lists give way, the outages down to a line, before the plot is made lower than a
    // third of the window: a strip of a plot shows nothing.
    const int listLeast = 2 * lineHeight + GetSystemMetrics(SM_CYHSCROLL);
    const int plotLeast = area.bottom / 3;
    int outageLines = kOutageLines;
    int spare = 0, outageListHeight = 0;
    for (;; --outageLines) {
        outageListHeight = outageLines * lineHeight + GetSystemMetrics(SM_CYHSCROLL) + Scaled(view, 4);
        int fixed = margin + Scaled(view, 4) + figuresHeight + noteHeight + gap + titleHeight + outageListHeight + gap +
            titleHeight + gap + buttonHeight + margin;
        spare = area.bottom - fixed;
        if (outageLines == 1 || spare - listLeast >= plotLeast)
            break;
    }
    // With room to spare, a line more of outages for every two the plot and the probes' list gain
    // beyond their share.
    if (outageLines == kOutageLines) {
        const int more =
            std::max(0, std::min(kOutageLinesMore, (spare - Scaled(view, kRoomForMore)) / std::max(1, 2 * lineHeight)));
        outageListHeight += more * lineHeight;
        spare -= more * lineHeight;
    }
    // The plot keeps room for its box between its key above and its time marks and legend below.
    int plotHeight = std::max({spare * 62 / 100, std::min(plotLeast, spare - listLeast), Scaled(view, 72)});
    int listHeight = std::max(spare - plotHeight, listLeast);
    int figuresTop = margin + plotHeight + Scaled(view, 4);
    int noteTop = figuresTop + figuresHeight;
    int outageListTop = noteTop + noteHeight + gap + titleHeight;
    int listTop = outageListTop + outageListHeight + gap + titleHeight;
    int labelWidth = TextWidthIn(window, font, "Show:") + Scaled(view, 6);
    int choiceWidth = TextWidthIn(window, font, HistorySpanText(HistorySpan::Month)) + Scaled(view, 40);
    const int choiceHeight = buttonHeight + (kHistorySpanCount + 1) * lineHeight;  // with its drop-down
    const int stepWidth = std::max(Scaled(view, 28), TextWidthIn(window, font, "<") + Scaled(view, 16));
    HDWP moves = BeginDeferWindowPos(12);
    auto place = [&](int id, int left, int top, int w, int h) {
        if (moves != nullptr)
            moves = DeferWindowPos(moves, Item(window, id), nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(kPlot, margin, margin, width, plotHeight);
    place(kFigures, margin, figuresTop, width, figuresHeight);
    place(kNote, margin, noteTop, width, noteHeight);
    place(kOutages, margin, outageListTop, width, outageListHeight);
    place(kList, margin, listTop, width, listHeight);
    place(kSpanLabel, margin, buttonsTop + (buttonHeight - lineHeight) / 2, labelWidth, lineHeight);
    place(kSpanChoice, margin + labelWidth, buttonsTop, choiceWidth, choiceHeight);
    const int stepsLeft = margin + labelWidth + choiceWidth + Scaled(view, 4);
    place(kEarlier, stepsLeft, buttonsTop, stepWidth, buttonHeight);
    place(kLater, stepsLeft + stepWidth, buttonsTop, stepWidth, buttonHeight);
    place(kSave, area.right - margin - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    place(kCopy, area.right - 2 * (margin + buttonWidth) + margin, buttonsTop, buttonWidth, buttonHeight);
    // The report's button beside them where the row has room; in a narrow window it gives way.
    const int reportLeft = area.right - 3 * (margin + buttonWidth) + 2 * margin;
    const bool reportRoom = reportLeft >= stepsLeft + 2 * stepWidth + margin;
    place(kReport, reportLeft, buttonsTop, buttonWidth, buttonHeight);
    if (moves != nullptr)
        EndDeferWindowPos(moves);
    const HWND report = Item(window, kReport);
    if (((GetWindowLongA(report, GWL_STYLE) & WS_VISIBLE) != 0) != reportRoom) {
        if (!reportRoom && GetFocus() == report)
            SetFocus(Item(window, kSave));
        ShowWindow(report, reportRoom ? SW_SHOWNA : SW_HIDE);
    }
    SetHistoryListRows(Item(window, kList), view.rows.Count(), view.probeLayout);
    SetHistoryListRows(Item(window, kOutages), view.outages.size(), view.outageLayout);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

HWND MakeChild(HWND window, const char *className, const char *text, DWORD style, int id, HFONT font)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// The font and the lists' columns for the window's dpi.
void MeasureForDpi(HWND window, HistoryView &view, int dpi)
{
    view.dpi = dpi;
    view.font.reset(MakeHistoryFont(dpi));
    HFONT font = view.font ? view.font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    view.source.font = font;
    view.source.dpi = dpi;
    view.probeLayout = MeasureHistoryList(window, font, kProbeColumns, dpi);
    view.outageLayout = MeasureHistoryList(window, font, kOutageColumns, dpi);
}

// The view made by ShowProbeHistory goes with the window from here on; WM_NCDESTROY deletes it.
BOOL OnNcCreate(HWND window, LPCREATESTRUCT create)
{
    auto &made = *static_cast<std::unique_ptr<HistoryView> *>(create->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made.release()));
    return FORWARD_WM_NCCREATE(window, create, DefWindowProcA);
}

void OnNcDestroy(HWND window)
{
    delete ViewOf(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    FORWARD_WM_NCDESTROY(window, DefWindowProcA);
}

BOOL OnCreate(HWND window, LPCREATESTRUCT)
{
    HistoryView &view = *ViewOf(window);
    OpenWindow = window;
    view.source.rows = &view.rows;
    MeasureForDpi(window, view, DpiOf(window));  // before the lists, which ask their line height at once
    HFONT font = view.source.font;
    CreatePlot(window, kPlot, &view.source);
    MakeChild(window, "STATIC", "", SS_LEFT | SS_NOPREFIX, kFigures, font);
    MakeChild(window, "STATIC", "", SS_LEFT | SS_NOPREFIX, kNote, font);
    // Made in the order Tab takes them.
    CreateHistoryList(window, kOutages, font);
    CreateHistoryList(window, kList, font);
    MakeChild(window, "STATIC", "Sho&w:", SS_LEFT, kSpanLabel, font);
    HWND choice = MakeChild(window, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kSpanChoice, font);
    for (int span = 0; span < kHistorySpanCount; ++span)
        SendMessageA(choice, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(HistorySpanText(static_cast<HistorySpan>(span))));
    view.span = HistorySpanOf(ReadSettingNumber(Keys::HistorySpan));
    SendMessageA(choice, CB_SETCURSEL, static_cast<WPARAM>(view.span), 0);
    MakeChild(window, "BUTTON", "<", BS_PUSHBUTTON | WS_TABSTOP, kEarlier, font);
    EnableWindow(MakeChild(window, "BUTTON", ">", BS_PUSHBUTTON | WS_TABSTOP, kLater, font), FALSE);
    MakeChild(window, "BUTTON", kSaveReport, BS_PUSHBUTTON | WS_TABSTOP, kReport, font);  // left of Copy
    MakeChild(window, "BUTTON", kCopyProbes, BS_PUSHBUTTON | WS_TABSTOP, kCopy, font);
    MakeChild(window, "BUTTON", kSaveProbes, BS_PUSHBUTTON | WS_TABSTOP, kSave, font);
    ReadSpan(window, view);
    Layout(window, view);
    SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
    AddModelessWindow(window, view.accelerators.get());
    return TRUE;
}

void OnTimer(HWND window, UINT id)
{
    HistoryView *view = ViewOf(window);
    if (view == nullptr || view->history == nullptr)
        return;
    if (id == kReadTimer) {
        ReadSlices(window, *view);
        return;
    }
    if (view->reading || view->stepsBack > 0)
        return;  // the rows come with the read's end; a span in the past stays as read
    // The clock set back: rows the span let go of before may lie in it again, as a window opened
    // now would find them.
    if (static_cast<int64_t>(FileTimeTicksNow()) < view->source.end) {
        ReadSpan(window, *view);
        view->turns = 0;
    } else if (view->history->Revision() != view->shownRevision) {
        Refresh(window, *view);
        view->turns = 0;
    } else {
        // The span moved on past rows (the clock set forward, time gone by stopped or asleep):
        // they leave the lists as a window opened now would not have them.
        MoveSpanToNow(*view);
        const bool letGo = view->rows.Count() > 0 && view->rows.At(0).when < static_cast<uint64_t>(view->source.start);
        if (letGo) {
            Refresh(window, *view);
            view->turns = 0;
        } else if (++view->turns >= kAxisRefreshTurns) {
            InvalidateRect(Item(window, kPlot), nullptr, FALSE);
            view->turns = 0;
        }
    }
}

void ChooseSpan(HWND window, HistoryView &view)
{
    LRESULT chosen = SendDlgItemMessageA(window, kSpanChoice, CB_GETCURSEL, 0, 0);
    if (chosen < 0 || chosen >= kHistorySpanCount || static_cast<HistorySpan>(chosen) == view.span)
        return;
    view.span = static_cast<HistorySpan>(chosen);
    WriteSettingNumber(Keys::HistorySpan, static_cast<int>(chosen));
    view.stepsBack = 0;
    EnableWindow(Item(window, kLater), FALSE);
    ReadSpan(window, view);
}

// Earlier and Later: the span stepped back or on by its own length; stepped on to now it moves
// with the time again.
void StepSpan(HWND window, HistoryView &view, int steps)
{
    const int stepsBack = std::max(0, view.stepsBack - steps);
    if (stepsBack == view.stepsBack)
        return;
    const int64_t length = HistorySpanLength(view.span);
    view.pastEnd =
        view.stepsBack > 0 ? view.pastEnd + steps * length : static_cast<int64_t>(FileTimeTicksNow()) + steps * length;
    view.stepsBack = stepsBack;
    if (stepsBack == 0 && GetFocus() == Item(window, kLater))
        SetFocus(Item(window, kEarlier));
    EnableWindow(Item(window, kLater), stepsBack > 0);
    ReadSpan(window, view);
}

// Copy and Save take the list that had the focus last, and say which.
void TakeList(HWND window, HistoryView &view, bool outages)
{
    view.exportOutages = outages;
    SetWindowTextA(Item(window, kCopy), outages ? kCopyOutages : kCopyProbes);
    SetWindowTextA(Item(window, kSave), outages ? kSaveOutages : kSaveProbes);
}

// A button's click, its key (Ctrl+C), the span chosen, a list taking the focus (Copy and Save take
// that list), or the dialog manager's Esc (IDCANCEL, which no control of the window has for its own).
void OnCommand(HWND window, int id, HWND, UINT codeNotify)
{
    HistoryView *view = ViewOf(window);
    if (view == nullptr)
        return;
    if (id == kSpanChoice) {
        if (codeNotify == CBN_SELCHANGE)
            ChooseSpan(window, *view);
        return;
    }
    if (id == kList || id == kOutages) {
        if (codeNotify == LBN_SETFOCUS)
            TakeList(window, *view, id == kOutages);
        else if (id == kOutages && codeNotify == LBN_SELCHANGE)
            ChooseOutage(window, *view);
        return;
    }
    if (codeNotify != BN_CLICKED && codeNotify != kFromAccelerator)
        return;
    if (id == kEarlier)
        StepSpan(window, *view, -1);
    else if (id == kLater)
        StepSpan(window, *view, 1);
    else if (id == kCopy)
        Copy(window);
    else if (id == kSave)
        Save(window);
    else if (id == kReport)
        SaveReport(window);
    else if (id == IDCANCEL)
        PostMessageA(window, WM_CLOSE, 0, 0);
}

// Enter presses the focused button, as in a dialog; elsewhere it does nothing.
LRESULT OnGetDefaultId(HWND window)
{
    HWND focus = GetFocus();
    if (focus == Item(window, kCopy) || focus == Item(window, kSave) || focus == Item(window, kEarlier) ||
        focus == Item(window, kLater) || focus == Item(window, kReport))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    return 0;
}

// The dialog manager moves the focus by this message, as a dialog takes it: at a label's Alt key
// (Alt+W, "Show:") to the label and then on to the control after it, the span's choice.
void OnNextControl(HWND window, WPARAM which, BOOL isControl)
{
    HWND next = isControl ? reinterpret_cast<HWND>(which) : GetNextDlgTabItem(window, GetFocus(), which != 0);
    if (next != nullptr && IsChild(window, next))
        SetFocus(next);
}

void OnSize(HWND window, UINT, int, int)
{
    if (const HistoryView *view = ViewOf(window))
        Layout(window, *view);
}

void OnSetFocus(HWND window, HWND) { SetFocus(Item(window, kList)); }

void OnPaint(HWND window)
{
    unique_hdc_paint paint = BeginPaintDc(window);
    if (const HistoryView *view = ViewOf(window)) {
        DrawHistoryListTitles(paint.get(), Item(window, kOutages), view->outageLayout, view->source.font);
        DrawHistoryListTitles(paint.get(), Item(window, kList), view->probeLayout, view->source.font);
    }
}

// A row of a list as drawn; false beyond the list. failure: drawn red (a failed probe, an outage
// still open).
bool ListRowText(const HistoryView &view, int list, size_t item, char *out, size_t size, bool &failure)
{
    CopyText(out, size, "");
    if (list == kList && item < view.rows.Count()) {
        size_t index = view.rows.Count() - 1 - item;  // newest first
        FormatSpanRow(out, size, view.rows, index, '\t', RowUse::Shown);
        failure = IsFailedProbe(view.rows.At(index));
        return true;
    }
    if (list == kOutages && item < view.outages.size()) {
        const SpanOutage &outage = OutageAtItem(view, item);
        FormatOutageRow(out, size, outage, '\t', RowUse::Shown);
        failure = outage.end == 0;
        return true;
    }
    return false;
}

// Each row formatted as it is drawn: the lists hold no text.
void OnDrawItem(HWND window, const DRAWITEMSTRUCT *item)
{
    const HistoryView *view = ViewOf(window);
    if (view == nullptr || item->itemID == static_cast<UINT>(-1))
        return;
    char text[kHistoryRowMost];
    bool failure = false;
    const int list = static_cast<int>(item->CtlID);
    if (ListRowText(*view, list, item->itemID, text, sizeof text, failure))
        DrawHistoryListItem(*item, list == kList ? view->probeLayout : view->outageLayout, text, failure);
}

void OnMeasureItem(HWND window, MEASUREITEMSTRUCT *item)
{
    if (const HistoryView *view = ViewOf(window))
        MeasureHistoryListItem(*item, view->probeLayout);
}

void OnGetMinMaxInfo(HWND window, MINMAXINFO *limits)
{
    const HistoryView *view = ViewOf(window);
    const int dpi = view != nullptr ? view->dpi : kBaseDpi;
    limits->ptMinTrackSize.x = ScaledForDpi(kHistoryMinWidth, dpi);
    limits->ptMinTrackSize.y = ScaledForDpi(kHistoryMinHeight, dpi);
}

// Moved to a monitor of another dpi: the font, the columns and the size for it.
void OnDpiChanged(HWND window, WPARAM wParam, const RECT *suggested)
{
    HistoryView *view = ViewOf(window);
    if (view == nullptr)
        return;
    MeasureForDpi(window, *view, HIWORD(wParam) > 0 ? HIWORD(wParam) : kBaseDpi);
    for (int id = kPlot; id <= kLater; ++id)
        SendMessageA(Item(window, id), WM_SETFONT, reinterpret_cast<WPARAM>(view->source.font), FALSE);
    for (int id : {kList, kOutages})
        SendMessageA(Item(window, id), LB_SETITEMHEIGHT, 0, view->probeLayout.lineHeight);
    if (suggested != nullptr)
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout(window, *view);
}

void OnDestroy(HWND window)
{
    KillTimer(window, kRefreshTimer);
    KillTimer(window, kReadTimer);  // a read under way goes with the view, its file closed
    KeepHistoryPlace(window);
    RemoveModelessWindow(window);
    OpenWindow = nullptr;
}

LRESULT CALLBACK HistoryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_NCCREATE, OnNcCreate);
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
        HANDLE_MSG(window, WM_NCDESTROY, OnNcDestroy);
    case DM_GETDEFID: return OnGetDefaultId(window);
    case WM_NEXTDLGCTL: OnNextControl(window, wParam, LOWORD(lParam)); return 0;
    case WM_DPICHANGED: OnDpiChanged(window, wParam, reinterpret_cast<const RECT *>(lParam)); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterClasses(HINSTANCE instance)
{
    WNDCLASSEXA history = WindowClassOf(instance, kWindowClass, HistoryProc);
    history.style |= CS_HREDRAW | CS_VREDRAW;  // drawn whole at every size
    history.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    history.hIcon = LoadIconA(instance, "TETHERPRO");
    return RegisterPlotClass(instance) && RegisterClassOnce(history);
}

// Shown at the kept place when there is one, else where it was made.
void ShowAtItsPlace(HWND window)
{
    RECT kept;
    if (!KeptHistoryPlace(kept)) {
        ShowWindow(window, SW_SHOWNORMAL);
        return;
    }
    WINDOWPLACEMENT place = {};
    place.length = sizeof place;
    place.showCmd = SW_SHOWNORMAL;
    place.rcNormalPosition = kept;
    SetWindowPlacement(window, &place);
}

}  // namespace

HWND ProbeHistoryWindow() { return OpenWindow; }

size_t ProbeHistoryListText(int list, size_t index, char *out, size_t size)
{
    CopyText(out, size, "");
    const HistoryView *view = OpenWindow != nullptr ? ViewOf(OpenWindow) : nullptr;
    bool failure = false;
    if (view == nullptr || !ListRowText(*view, list, index, out, size, failure))
        return 0;
    return strlen(out);
}

void TakeRouteTraceIntoProbeHistory(const RouteTrace &trace)
{
    HistoryView *view = OpenWindow != nullptr ? ViewOf(OpenWindow) : nullptr;
    if (view == nullptr || trace.count == 0)
        return;
    // A read under way takes the hops from the file, where they already are.
    if (view->reading)
        return;
    for (size_t index = 0; index < trace.count; ++index)
        view->rows.AddHop(trace.when, trace.hops[index]);
    // Following now, the core's rows come in with it, as at a refresh: the revision shown is theirs.
    if (view->stepsBack == 0)
        Refresh(OpenWindow, *view);
    else
        ShowRows(OpenWindow, *view);
}

void CloseProbeHistory()
{
    if (OpenWindow != nullptr)
        DestroyWindow(OpenWindow);
}

HWND ShowProbeHistory(HWND owner, const ProbeHistory &history, const ProbeSettings &settings, size_t rowsMost)
{
    if (OpenWindow != nullptr) {
        HistoryView &view = *ViewOf(OpenWindow);
        view.history = &history;
        view.settings = &settings;
        if (IsIconic(OpenWindow))
            ShowWindow(OpenWindow, SW_RESTORE);
        SetForegroundWindow(OpenWindow);
        return OpenWindow;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterClasses(instance))
        return nullptr;
    std::unique_ptr<HistoryView> view(new (std::nothrow) HistoryView(rowsMost));
    if (!view)
        return nullptr;
    view->history = &history;
    view->settings = &settings;
    ACCEL copy = {FCONTROL | FVIRTKEY, 'C', kCopy};
    view->accelerators.reset(CreateAcceleratorTableA(&copy, 1));
    const int dpi = DpiOf(owner);
    // Never larger than the screen's work area: at 200 % a small screen holds less than the size.
    int width = ScaledForDpi(kDefaultWidth, dpi), height = ScaledForDpi(kDefaultHeight, dpi);
    RECT work;
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        width = std::min<int>(width, work.right - work.left);
        height = std::min<int>(height, work.bottom - work.top);
    }
    // The window takes the view at WM_NCCREATE; one it never took goes with the unique_ptr here.
    HWND window = CreateWindowExA(0, kWindowClass, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, nullptr, nullptr, instance, &view);
    if (window == nullptr)
        return nullptr;
    PlaceHistoryBeside(window, owner);
    ShowAtItsPlace(window);
    SetForegroundWindow(window);
    return window;
}
