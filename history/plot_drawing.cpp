#include "history/plot_drawing.h"

#include <cstring>

#include "common/file_time.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "history/history_rows.h"
#include "history/plot_scale.h"

namespace {

const COLORREF kRoundTripColour = RGB(0, 90, 190);
const COLORREF kGapColour = RGB(232, 232, 232);
const COLORREF kGapTextColour = RGB(120, 120, 120);
const COLORREF kGridColour = RGB(215, 215, 215);
const COLORREF kStoppedColour = RGB(150, 150, 150);
const COLORREF kTextColour = RGB(0, 0, 0);

// Where everything goes: the whole area, the box of the plot inside its labels, the scale, and
// the records in the span (ages count back from the newest: the span holds ages below first).
struct PlotFrame {
    RECT area;
    RECT box;
    int textHeight;
    int charWidth;
    PlotScale scale;
    size_t first;
    int64_t gapLimit;
};

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void Text(HDC dc, int x, int y, const char *text, UINT align)
{
    SetTextAlign(dc, align);
    TextOutA(dc, x, y, text, static_cast<int>(strlen(text)));
}

// The records in the span, and the greatest round trip among them.
size_t RecordsSince(const ProbeHistory &history, int64_t start, int32_t &greatest)
{
    size_t first = 0;
    greatest = 0;
    for (size_t age = 0; age < history.Count(); ++age) {
        const ProbeRecord &record = history.Newest(age);
        if (static_cast<int64_t>(record.when) < start)
            break;
        first = age + 1;
        if (record.outcome == ProbeOutcome::Connected && record.roundTrip > greatest)
            greatest = record.roundTrip;
    }
    return first;
}

// False when the area is too small for a plot, or there is nothing to plot.
bool FramePlot(HDC dc, const RECT &area, const PlotSource &source, PlotFrame &frame)
{
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    frame.area = area;
    frame.textHeight = metrics.tmHeight;
    frame.charWidth = metrics.tmAveCharWidth;
    frame.box = {area.left + 8 * metrics.tmAveCharWidth, area.top + frame.textHeight + 6, area.right - 12,
                 area.bottom - frame.textHeight - 8};
    const RECT &box = frame.box;
    if (box.right - box.left < 20 || box.bottom - box.top < 20 || source.history == nullptr)
        return false;
    const ProbeHistory &history = *source.history;
    PlotScale &scale = frame.scale;
    scale.span = PlotSpanAt(static_cast<int64_t>(FileTimeTicksNow()), history.SessionStart());
    int32_t greatest = 0;
    frame.first = RecordsSince(history, scale.span.start, greatest);
    scale.top = RoundTripTop(greatest);
    scale.left = box.left;
    scale.width = box.right - box.left;
    scale.bottom = box.bottom;
    scale.height = box.bottom - box.top;
    frame.gapLimit = GapLimit(source.settings != nullptr ? source.settings->Interval : 0);
    return true;
}

void DrawGaps(HDC dc, const PlotFrame &frame, const ProbeHistory &history)
{
    unique_hbrush gapBrush(CreateSolidBrush(kGapColour));
    for (size_t age = frame.first; age > 1; --age) {
        const ProbeRecord &older = history.Newest(age - 1);
        const ProbeRecord &newer = history.Newest(age - 2);
        if (static_cast<int64_t>(newer.when - older.when) <= frame.gapLimit)
            continue;
        RECT gap = {frame.scale.X(older.when) + 2, frame.box.top, frame.scale.X(newer.when) - 2, frame.box.bottom};
        FillRect(dc, &gap, gapBrush.get());
        SetTextColor(dc, kGapTextColour);
        if (gap.right - gap.left > 3 * frame.charWidth)
            Text(dc, (gap.left + gap.right) / 2, frame.box.top + 2, "gap", TA_CENTER | TA_TOP);
    }
}

// Four marks up the round-trip axis, a grid line at each but the foot, labelled in milliseconds
// ("2", not "2.0").
void DrawRoundTripMarks(HDC dc, const PlotFrame &frame, HPEN gridPen)
{
    auto grid = SelectInto(dc, gridPen);
    char label[32];
    for (int mark = 0; mark <= 4; ++mark) {
        int32_t value = static_cast<int32_t>(static_cast<int64_t>(frame.scale.top) * mark / 4);
        int y = frame.scale.Y(value);
        if (mark > 0)
            Line(dc, frame.box.left, y, frame.box.right, y);
        FormatRoundTrip(label, sizeof label, value);
        size_t length = strlen(label);
        if (length > 2 && strcmp(label + length - 2, ".0") == 0)
            label[length - 2] = '\0';
        Text(dc, frame.box.left - 4, y - frame.textHeight / 2, label, TA_RIGHT | TA_TOP);
    }
}

// A grid line at each whole step of local time, labelled with its hour and minute (and second,
// for steps under a minute).
void DrawTimeMarks(HDC dc, const PlotFrame &frame, HPEN gridPen)
{
    auto grid = SelectInto(dc, gridPen);
    const PlotSpan &span = frame.scale.span;
    const int64_t step = TimeStep(span.end - span.start);
    char label[32];
    for (int64_t mark = (span.start / step + 1) * step; mark < span.end; mark += step) {
        int x = frame.scale.X(static_cast<uint64_t>(mark));
        Line(dc, x, frame.box.top, x, frame.box.bottom);
        SYSTEMTIME local;
        if (!LocalTimeFromTicks(static_cast<uint64_t>(mark), local))
            continue;
        if (step < 60 * kPlotSecond)
            FormatText(label, sizeof label, "%02u:%02u:%02u", local.wHour, local.wMinute, local.wSecond);
        else
            FormatText(label, sizeof label, "%02u:%02u", local.wHour, local.wMinute);
        Text(dc, x, frame.box.bottom + 3, label, TA_CENTER | TA_TOP);
    }
}

void DrawAxes(HDC dc, const PlotFrame &frame)
{
    unique_hpen axisPen(CreatePen(PS_SOLID, 1, kTextColour));
    auto axis = SelectInto(dc, axisPen.get());
    const RECT &box = frame.box;
    Line(dc, box.left, box.top, box.left, box.bottom);
    Line(dc, box.left, box.bottom, box.right, box.bottom);
    Text(dc, frame.area.left + 4, frame.area.top + 2, "Round trip (ms)", TA_LEFT | TA_TOP);
    Text(dc, box.right, frame.area.top + 2, "time (local)", TA_RIGHT | TA_TOP);
}

// The key, in the middle of the top line.
void DrawKey(HDC dc, const PlotFrame &frame)
{
    const int top = frame.area.top + 2;
    const int keyY = top + frame.textHeight / 2;
    int keyX = (frame.box.left + frame.box.right) / 2 - 12 * frame.charWidth;
    unique_hpen tripPen(CreatePen(PS_SOLID, 2, kRoundTripColour));
    unique_hpen failurePen(CreatePen(PS_SOLID, 1, kFailureColour));
    {
        auto trip = SelectInto(dc, tripPen.get());
        Line(dc, keyX, keyY, keyX + 16, keyY);
    }
    SetTextColor(dc, kRoundTripColour);
    Text(dc, keyX + 20, top, "connected", TA_LEFT | TA_TOP);
    keyX += 20 + 11 * frame.charWidth;
    {
        auto failure = SelectInto(dc, failurePen.get());
        Line(dc, keyX + 4, frame.area.top + 3, keyX + 4, top + frame.textHeight);
    }
    SetTextColor(dc, kFailureColour);
    Text(dc, keyX + 10, top, "failed", TA_LEFT | TA_TOP);
    SetTextColor(dc, kTextColour);
}

// Each failure a red line across the box with a cross at its foot; a stopped probe a gray dotted line.
void DrawFailures(HDC dc, const PlotFrame &frame, const ProbeHistory &history)
{
    unique_hpen failurePen(CreatePen(PS_SOLID, 1, kFailureColour));
    unique_hpen stoppedPen(CreatePen(PS_DOT, 1, kStoppedColour));
    const RECT &box = frame.box;
    for (size_t age = frame.first; age > 0; --age) {
        const ProbeRecord &record = history.Newest(age - 1);
        if (record.outcome == ProbeOutcome::Connected)
            continue;
        const bool failure = IsFailure(record.outcome);
        auto pen = SelectInto(dc, failure ? failurePen.get() : stoppedPen.get());
        int x = frame.scale.X(record.when);
        Line(dc, x, box.top, x, box.bottom);
        if (failure) {
            Line(dc, x - 3, box.bottom - 7, x + 4, box.bottom);
            Line(dc, x + 3, box.bottom - 7, x - 4, box.bottom);
        }
    }
}

// The round trips as dots joined by a line, broken at each gap; a failure is marked on its own and
// the line goes on past it.
void DrawRoundTrips(HDC dc, const PlotFrame &frame, const ProbeHistory &history)
{
    unique_hpen tripPen(CreatePen(PS_SOLID, 2, kRoundTripColour));
    unique_hbrush tripBrush(CreateSolidBrush(kRoundTripColour));
    auto trip = SelectInto(dc, tripPen.get());
    bool joined = false;
    uint64_t previous = 0;
    for (size_t age = frame.first; age > 0; --age) {
        const ProbeRecord &record = history.Newest(age - 1);
        bool gap = joined && static_cast<int64_t>(record.when - previous) > frame.gapLimit;
        previous = record.when;
        if (record.outcome != ProbeOutcome::Connected || record.roundTrip < 0)
            continue;
        int x = frame.scale.X(record.when);
        int y = frame.scale.Y(record.roundTrip);
        if (joined && !gap)
            LineTo(dc, x, y);
        else
            MoveToEx(dc, x, y, nullptr);
        RECT dot = {x - 2, y - 2, x + 3, y + 3};
        FillRect(dc, &dot, tripBrush.get());
        MoveToEx(dc, x, y, nullptr);
        joined = true;
    }
}

}  // namespace

void DrawPlot(HDC dc, const RECT &area, const PlotSource &source)
{
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    auto font = SelectInto(dc, HistoryFont());
    SetBkMode(dc, TRANSPARENT);
    PlotFrame frame;
    if (!FramePlot(dc, area, source, frame))
        return;
    const ProbeHistory &history = *source.history;
    DrawGaps(dc, frame, history);
    SetTextColor(dc, kTextColour);
    {
        unique_hpen gridPen(CreatePen(PS_SOLID, 1, kGridColour));
        DrawRoundTripMarks(dc, frame, gridPen.get());
        DrawTimeMarks(dc, frame, gridPen.get());
    }
    DrawAxes(dc, frame);
    DrawKey(dc, frame);
    DrawFailures(dc, frame, history);
    DrawRoundTrips(dc, frame, history);
}
