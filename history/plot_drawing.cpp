#include "history/plot_drawing.h"

#include <cstring>
#include <vector>

#include "common/dpi.h"
#include "common/file_time.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "history/history_rows.h"
#include "history/plot_scale.h"

namespace {

const COLORREF kMedianColour = RGB(0, 90, 190);
const COLORREF kBandColour = RGB(168, 200, 238);
const COLORREF kGapTextColour = RGB(110, 110, 110);
const COLORREF kGridColour = RGB(215, 215, 215);
const COLORREF kTextColour = RGB(0, 0, 0);
const COLORREF kMarkColour = RGB(240, 150, 0);

// Each reason its own shade, so a sleep reads apart from a lost probe at a glance.
COLORREF GapColour(GapReason reason)
{
    switch (reason) {
    case GapReason::NoProbe: return RGB(232, 232, 232);
    case GapReason::Asleep: return RGB(226, 222, 240);
    case GapReason::Stopped: return RGB(238, 236, 226);
    case GapReason::NotRunning: return RGB(222, 226, 222);
    case GapReason::NoRecord:
    case GapReason::None:
    default: return RGB(246, 246, 246);
    }
}

// Where everything goes: the whole area, the box of the plot inside its labels, the scale, and the
// columns of the box.
struct PlotFrame {
    RECT area;
    RECT box;
    int textHeight;
    int charWidth;
    int dpi;
    bool legend;  // room for the legend under the time marks and the days' strip over the box
    int stripHeight;
    PlotScale scale;
    // Index x is the pixel at box.left + x; the drawing steps and TipOf all count on this.
    std::vector<PlotColumn> columns;
};

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    // LineTo leaves out the end point itself, so a line stops one pixel short of x2, y2.
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void Text(HDC dc, int x, int y, const char *text, UINT align)
{
    SetTextAlign(dc, align);
    TextOutA(dc, x, y, text, static_cast<int>(strlen(text)));
}

int TextWidth(HDC dc, const char *text)
{
    SIZE extent = {};
    GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &extent);
    return extent.cx;
}

// False when the area is too small for a plot, or there is nothing to plot.
bool FramePlot(HDC dc, const RECT &area, const PlotSource &source, PlotFrame &frame)
{
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    const int dpi = source.dpi > 0 ? source.dpi : kBaseDpi;
    frame.area = area;
    frame.dpi = dpi;
    frame.textHeight = metrics.tmHeight;
    frame.charWidth = metrics.tmAveCharWidth;
    // Under the box: the time marks, then the legend of the shaded times where the box keeps a
    // height that reads with it.
    const int marks = frame.textHeight + ScaledForDpi(8, dpi), legend = frame.textHeight + ScaledForDpi(4, dpi);
    const int top = area.top + frame.textHeight + ScaledForDpi(6, dpi);
    // The days' strip above the box goes with the legend.
    frame.stripHeight = frame.textHeight + ScaledForDpi(4, dpi);
    frame.legend = area.bottom - marks - legend - frame.stripHeight - top >= ScaledForDpi(40, dpi);
    frame.box = {area.left + 8 * metrics.tmAveCharWidth, top + (frame.legend ? frame.stripHeight : 0),
                 area.right - ScaledForDpi(12, dpi), area.bottom - marks - (frame.legend ? legend : 0)};
    const RECT &box = frame.box;
    if (box.right - box.left < 20 || box.bottom - box.top < 20 || source.rows == nullptr || source.end <= source.start)
        return false;
    PlotScale &scale = frame.scale;
    scale.span.start = source.start;
    scale.span.end = source.end;
    scale.left = box.left;
    scale.width = box.right - box.left;
    scale.bottom = box.bottom;
    scale.height = box.bottom - box.top;
    frame.columns = PlotColumnsOf(*source.rows, source.start, source.end, scale.width, source.gapLimit);
    scale.top = RoundTripTop(GreatestOfColumns(frame.columns));
    return true;
}

// Runs of columns with one reason, shaded, the reason written in a run wide enough for it.
void DrawGaps(HDC dc, const PlotFrame &frame)
{
    const int width = static_cast<int>(frame.columns.size());
    for (int x = 0; x < width;) {
        GapReason reason = frame.columns[x].gap;
        int end = x + 1;
        while (end < width && frame.columns[end].gap == reason)
            ++end;
        if (reason != GapReason::None) {
            unique_hbrush brush(CreateSolidBrush(GapColour(reason)));
            RECT gap = {frame.box.left + x, frame.box.top, frame.box.left + end, frame.box.bottom};
            FillRect(dc, &gap, brush.get());
            const char *text = GapReasonText(reason);
            if (gap.right - gap.left > TextWidth(dc, text) + 2 * frame.charWidth) {
                SetTextColor(dc, kGapTextColour);
                Text(dc, (gap.left + gap.right) / 2, frame.box.top + ScaledForDpi(2, frame.dpi), text,
                     TA_CENTER | TA_TOP);
            }
        }
        x = end;
    }
}

// Four marks up the round-trip axis, a grid line at each but the foot, labelled in milliseconds
// ("2", not "2.0").
void DrawRoundTripMarks(HDC dc, const PlotFrame &frame, HPEN gridPen)
{
    auto grid = SelectInto(dc, gridPen);
    char label[32];
    for (int mark = 0; mark <= 4; ++mark) {
        // Multiplied in 64 bits, since RoundTripTop can return INT32_MAX. A top of 40 gives the
        // marks 0, 10, 20, 30 and 40.
        int32_t value = static_cast<int32_t>(static_cast<int64_t>(frame.scale.top) * mark / 4);
        int y = frame.scale.Y(value);
        // The foot is left to DrawAxes, which draws the axis line there.
        if (mark > 0)
            Line(dc, frame.box.left, y, frame.box.right, y);
        FormatRoundTrip(label, sizeof label, value);
        size_t length = strlen(label);
        // The length test keeps the comparison from starting before the label and the label from
        // becoming empty.
        if (length > 2 && strcmp(label + length - 2, ".0") == 0)
            label[length - 2] = '\0';
        Text(dc, frame.box.left - ScaledForDpi(4, frame.dpi), y - frame.textHeight / 2, label, TA_RIGHT | TA_TOP);
    }
}

// The short name of the local date's weekday, worked out from the date itself (1 January 1601, day
// 0 of FILETIME, was a Monday) rather than trusting a converted wDayOfWeek.
const char *WeekdayOf(const SYSTEMTIME &local)
{
    static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    SYSTEMTIME date = local;
    date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    FILETIME clock;
    if (!SystemTimeToFileTime(&date, &clock))
        return "";
    return names[(FileTimeTicks(clock) / (86400 * static_cast<uint64_t>(kPlotSecond))) % 7];
}

// A moment as the time axis and the tip write it: the hour and minute (and second, for steps
// under a minute); the weekday and date for steps of days, and in front of the hour for spans of
// days.
void FormatMoment(char *out, size_t size, int64_t when, int64_t step, bool days)
{
    SYSTEMTIME local;
    if (!LocalTimeFromTicks(static_cast<uint64_t>(when), local)) {
        CopyText(out, size, "");
        return;
    }
    if (step >= 86400 * kPlotSecond)
        FormatText(out, size, "%s %02u-%02u", WeekdayOf(local), local.wMonth, local.wDay);
    else if (days)
        FormatText(out, size, "%s %02u-%02u %02u:%02u", WeekdayOf(local), local.wMonth, local.wDay, local.wHour,
                   local.wMinute);
    else if (step < 60 * kPlotSecond)
        FormatText(out, size, "%02u:%02u:%02u", local.wHour, local.wMinute, local.wSecond);
    else
        FormatText(out, size, "%02u:%02u", local.wHour, local.wMinute);
}

// A grid line at each whole step of local time, labelled.
void DrawTimeMarks(HDC dc, const PlotFrame &frame, HPEN gridPen)
{
    auto grid = SelectInto(dc, gridPen);
    PlotTimeMark marks[kPlotTimeMarksMost];
    const int count = PlotTimeMarks(frame.scale.span.start, frame.scale.span.end, marks);
    for (int index = 0; index < count; ++index) {
        int x = frame.scale.X(static_cast<uint64_t>(marks[index].when));
        Line(dc, x, frame.box.top, x, frame.box.bottom);
        Text(dc, x, frame.box.bottom + ScaledForDpi(3, frame.dpi), marks[index].label, TA_CENTER | TA_TOP);
    }
}

void DrawAxes(HDC dc, const PlotFrame &frame)
{
    unique_hpen axisPen(CreatePen(PS_SOLID, 1, kTextColour));
    auto axis = SelectInto(dc, axisPen.get());
    const RECT &box = frame.box;
    Line(dc, box.left, box.top, box.left, box.bottom);
    Line(dc, box.left, box.bottom, box.right, box.bottom);
    const int top = frame.area.top + ScaledForDpi(2, frame.dpi);
    Text(dc, frame.area.left + ScaledForDpi(4, frame.dpi), top, "Round trip (ms)", TA_LEFT | TA_TOP);
    Text(dc, box.right, top, "time (local)", TA_RIGHT | TA_TOP);
}

// The key, in the middle of the top line: the band, the median, the loss.
void DrawKey(HDC dc, const PlotFrame &frame)
{
    const int dpi = frame.dpi;
    const int top = frame.area.top + ScaledForDpi(2, dpi);
    const int keyY = top + frame.textHeight / 2;
    const char *const texts[] = {"least to greatest", "median", "loss"};
    // The whole key is measured first so that it can be centred on the box. Each entry takes 24
    // units beside its text: 16 for the swatch, 4 before the text and 4 after it; keyX moves on by
    // the same sum below.
    int total = 0;
    for (const char *text : texts)
        total += ScaledForDpi(24, dpi) + TextWidth(dc, text);
    int keyX = (frame.box.left + frame.box.right) / 2 - total / 2;
    const int swatch = ScaledForDpi(16, dpi);
    unique_hbrush band(CreateSolidBrush(kBandColour));
    unique_hbrush loss(CreateSolidBrush(kFailureColour));
    unique_hpen median(CreatePen(PS_SOLID, ScaledForDpi(2, dpi), kMedianColour));
    RECT bandKey = {keyX, keyY - frame.textHeight / 3, keyX + swatch, keyY + frame.textHeight / 3};
    FillRect(dc, &bandKey, band.get());
    SetTextColor(dc, kTextColour);
    Text(dc, keyX + swatch + ScaledForDpi(4, dpi), top, texts[0], TA_LEFT | TA_TOP);
    keyX += ScaledForDpi(24, dpi) + TextWidth(dc, texts[0]);
    {
        // The inner block ends this selection before the rest of the key is drawn.
        auto pen = SelectInto(dc, median.get());
        Line(dc, keyX, keyY, keyX + swatch, keyY);
    }
    SetTextColor(dc, kMedianColour);
    Text(dc, keyX + swatch + ScaledForDpi(4, dpi), top, texts[1], TA_LEFT | TA_TOP);
    keyX += ScaledForDpi(24, dpi) + TextWidth(dc, texts[1]);
    RECT lossKey = {keyX, keyY - frame.textHeight / 3, keyX + swatch, keyY + frame.textHeight / 3};
    FillRect(dc, &lossKey, loss.get());
    SetTextColor(dc, kFailureColour);
    Text(dc, keyX + swatch + ScaledForDpi(4, dpi), top, texts[2], TA_LEFT | TA_TOP);
    SetTextColor(dc, kTextColour);
}

// The chosen outage: a bar along the box's top over its time and its edges down the box, so that
// it reads apart from the loss and the gaps under it.
void DrawMark(HDC dc, const PlotFrame &frame, const PlotSource &source)
{
    if (source.markStart == 0)
        return;
    const int64_t end = source.markEnd != 0 ? source.markEnd : source.end;
    if (end <= frame.scale.span.start || source.markStart >= frame.scale.span.end)
        return;
    const int64_t start = source.markStart > frame.scale.span.start ? source.markStart : frame.scale.span.start;
    int left = frame.scale.X(static_cast<uint64_t>(start));
    int right = frame.scale.X(static_cast<uint64_t>(end < frame.scale.span.end ? end : frame.scale.span.end));
    if (right <= left)
        right = left + 1;
    const int bar = ScaledForDpi(4, frame.dpi);
    unique_hbrush mark(CreateSolidBrush(kMarkColour));
    RECT top = {left, frame.box.top, right, frame.box.top + bar};
    FillRect(dc, &top, mark.get());
    RECT leftEdge = {left, frame.box.top, left + 1, frame.box.bottom};
    RECT rightEdge = {right - 1, frame.box.top, right, frame.box.bottom};
    FillRect(dc, &leftEdge, mark.get());
    FillRect(dc, &rightEdge, mark.get());
}

// A day's colour by its share answered, as uptime monitors colour it.
COLORREF DayColour(int32_t hundredths)
{
    if (hundredths >= 9990)
        return RGB(76, 175, 80);
    if (hundredths >= 9900)
        return RGB(190, 210, 60);
    if (hundredths >= 9500)
        return RGB(250, 190, 20);
    return RGB(229, 57, 53);
}

// Each local day of the span a cell over its time, coloured by its share of probes answered and
// saying it where the cell is wide enough ("Tue 99.97 %", else "99.97 %"); a day without probes is
// left white.
void DrawDays(HDC dc, const PlotFrame &frame, const PlotSource &source)
{
    if (!frame.legend)
        return;
    const int top = frame.box.top - frame.stripHeight, bottom = frame.box.top - ScaledForDpi(2, frame.dpi);
    unique_hbrush edge(CreateSolidBrush(kGridColour));
    SetTextColor(dc, kTextColour);
    for (const PlotDay &day : source.days) {
        const int64_t start = day.start > frame.scale.span.start ? day.start : frame.scale.span.start;
        const int64_t end = day.end < frame.scale.span.end ? day.end : frame.scale.span.end;
        if (end <= start)
            continue;
        RECT cell = {frame.scale.X(static_cast<uint64_t>(start)), top, frame.scale.X(static_cast<uint64_t>(end)),
                     bottom};
        if (cell.right <= cell.left)
            continue;
        const int32_t hundredths = AnsweredHundredths(day.answered);
        if (hundredths >= 0) {
            unique_hbrush shade(CreateSolidBrush(DayColour(hundredths)));
            FillRect(dc, &cell, shade.get());
        }
        FrameRect(dc, &cell, edge.get());
        if (hundredths < 0)
            continue;
        char share[16], text[32];
        FormatAnswered(share, sizeof share, hundredths);
        SYSTEMTIME local;
        const char *weekday = LocalTimeFromTicks(static_cast<uint64_t>(day.start), local) ? WeekdayOf(local) : "";
        FormatText(text, sizeof text, "%s %s", weekday, share);
        const int room = cell.right - cell.left - 2 * ScaledForDpi(2, frame.dpi);
        const char *shown = TextWidth(dc, text) <= room ? text : TextWidth(dc, share) <= room ? share : nullptr;
        if (shown != nullptr)
            Text(dc, (cell.left + cell.right) / 2, top + ScaledForDpi(1, frame.dpi), shown, TA_CENTER | TA_TOP);
    }
}

// The legend of the shaded times, a row of swatches and words along the foot of the area, in the
// middle under the box.
void DrawGapLegend(HDC dc, const PlotFrame &frame)
{
    if (!frame.legend)
        return;
    struct Entry {
        GapReason reason;
        const char *text;
    };
    static const Entry entries[] = {{GapReason::Asleep, "asleep"},
                                    {GapReason::Stopped, "stopped"},
                                    {GapReason::NotRunning, "not running"},
                                    {GapReason::NoProbe, "no probe"}};
    const int dpi = frame.dpi;
    const int swatch = ScaledForDpi(16, dpi), beside = ScaledForDpi(4, dpi), apart = ScaledForDpi(14, dpi);
    int total = 0;
    for (const Entry &entry : entries)
        total += swatch + beside + TextWidth(dc, entry.text) + apart;
    total -= apart;
    int x = (frame.box.left + frame.box.right) / 2 - total / 2;
    if (x < frame.area.left)
        x = frame.area.left;
    const int top = frame.area.bottom - frame.textHeight - ScaledForDpi(2, dpi);
    unique_hbrush edge(CreateSolidBrush(kGridColour));
    SetTextColor(dc, kTextColour);
    for (const Entry &entry : entries) {
        unique_hbrush shade(CreateSolidBrush(GapColour(entry.reason)));
        RECT box = {x, top + frame.textHeight / 6, x + swatch, top + frame.textHeight - frame.textHeight / 6};
        FillRect(dc, &box, shade.get());
        FrameRect(dc, &box, edge.get());
        Text(dc, x + swatch + beside, top, entry.text, TA_LEFT | TA_TOP);
        x += swatch + beside + TextWidth(dc, entry.text) + apart;
    }
}

// Loss: red from the foot, as high as the column's share of failed probes.
void DrawLoss(HDC dc, const PlotFrame &frame)
{
    unique_hbrush loss(CreateSolidBrush(kFailureColour));
    const int height = frame.box.bottom - frame.box.top;
    for (size_t x = 0; x < frame.columns.size(); ++x) {
        const PlotColumn &column = frame.columns[x];
        // Also keeps a column without probes away from the division below.
        if (column.failures == 0)
            continue;
        // In a box 160 high, 1 failure in 8 probes shades 20 pixels; 1 in 200 comes to 0 and is
        // raised to 1, so that no loss goes unseen.
        int shaded = static_cast<int>(static_cast<int64_t>(height) * column.failures / column.probes);
        if (shaded < 1)
            shaded = 1;
        int left = frame.box.left + static_cast<int>(x);
        RECT red = {left, frame.box.bottom - shaded, left + 1, frame.box.bottom};
        FillRect(dc, &red, loss.get());
    }
}

// The band of each column from its least to its greatest round trip, then the medians joined,
// the line broken at each gap.
void DrawRoundTrips(HDC dc, const PlotFrame &frame)
{
    unique_hbrush band(CreateSolidBrush(kBandColour));
    unique_hbrush dotBrush(CreateSolidBrush(kMedianColour));
    // Counts the columns that have a median, for the choice of dots: of 540 columns, 179 or fewer
    // bring the dots out and 180 do not.
    size_t filled = 0;
    for (size_t x = 0; x < frame.columns.size(); ++x) {
        const PlotColumn &column = frame.columns[x];
        // A negative median means the column has no round trip to show.
        if (column.median < 0)
            continue;
        ++filled;
        int left = frame.box.left + static_cast<int>(x);
        // The greatest round trip is the upper edge. The 1 added at the foot makes up for the edge
        // FillRect leaves out, so equal least and greatest still give one pixel.
        RECT range = {left, frame.scale.Y(column.greatest), left + 1, frame.scale.Y(column.least) + 1};
        FillRect(dc, &range, band.get());
    }
    // Few columns with probes (a short span): each median a dot as well, so a lone one shows.
    const bool dots = filled * 3 < frame.columns.size();
    const int dot = ScaledForDpi(2, frame.dpi);
    unique_hpen median(CreatePen(PS_SOLID, ScaledForDpi(2, frame.dpi), kMedianColour));
    auto pen = SelectInto(dc, median.get());
    // True while the DC's current position is the last median, from which LineTo can go on.
    bool joined = false;
    for (size_t x = 0; x < frame.columns.size(); ++x) {
        const PlotColumn &column = frame.columns[x];
        if (column.gap != GapReason::None) {
            joined = false;
            continue;
        }
        // Unlike a gap, a column that merely lacks a median leaves joined as it is, so the line
        // runs on across it to the next median.
        if (column.median < 0)
            continue;
        int px = frame.box.left + static_cast<int>(x);
        int py = frame.scale.Y(column.median);
        if (joined)
            LineTo(dc, px, py);
        else
            MoveToEx(dc, px, py, nullptr);
        if (dots) {
            RECT mark = {px - dot, py - dot, px + dot + 1, py + dot + 1};
            FillRect(dc, &mark, dotBrush.get());
            MoveToEx(dc, px, py, nullptr);
        }
        joined = true;
    }
}

// Finds the column under x and describes it, or the whole gap it belongs to; x outside the box
// gives an empty text.
size_t TipOf(const PlotFrame &frame, int x, char *out, size_t size)
{
    CopyText(out, size, "");
    int column = x - frame.box.left;
    const int width = static_cast<int>(frame.columns.size());
    if (column < 0 || column >= width)
        return 0;
    const int64_t start = frame.scale.span.start, length = frame.scale.span.end - frame.scale.span.start;
    const bool days = length > 86400 * kPlotSecond;
    // The time at a column's left edge; at width it is the span's end. Multiplying before dividing
    // keeps the precision: in an hour over 540 columns, column 270 is 30 minutes after the start.
    auto timeOf = [&](int at) { return start + length * at / width; };
    const PlotColumn &here = frame.columns[column];
    char from[32], to[32];
    if (here.gap != GapReason::None) {
        // Widens to both sides over columns with the same reason, the same run DrawGaps shades, so
        // the tip gives the gap's times wherever in it the mouse is. The end is the left edge of
        // the column after the last.
        int first = column, last = column;
        while (first > 0 && frame.columns[first - 1].gap == here.gap)
            --first;
        while (last + 1 < width && frame.columns[last + 1].gap == here.gap)
            ++last;
        FormatMoment(from, sizeof from, timeOf(first), 60 * kPlotSecond, days);
        FormatMoment(to, sizeof to, timeOf(last + 1), 60 * kPlotSecond, days);
        return FormatText(out, size, "%s to %s: %s", from, to, GapReasonText(here.gap));
    }
    if (here.probes == 0)
        return 0;
    // Seconds are asked for when a column covers less than a minute: an hour over 540 columns is
    // about 6 seconds each, 24 hours 160 seconds, which shows minutes. Spans over a day show the
    // date instead of seconds.
    FormatMoment(from, sizeof from, timeOf(column), length / width < 60 * kPlotSecond ? kPlotSecond : 60 * kPlotSecond,
                 days);
    size_t written = FormatText(out, size, "%s: %u probe%s, %u failed", from, static_cast<unsigned>(here.probes),
                                here.probes == 1 ? "" : "s", static_cast<unsigned>(here.failures));
    // A column whose probes all failed has no round trips, and its tip ends with the count of
    // failures.
    if (here.median >= 0) {
        char least[16], median[16], greatest[16];
        FormatRoundTrip(least, sizeof least, here.least);
        FormatRoundTrip(median, sizeof median, here.median);
        FormatRoundTrip(greatest, sizeof greatest, here.greatest);
        // Appends at written, so the first text must have left its length there and not more than
        // size.
        written += FormatText(out + written, size - written, "; %s to %s ms, median %s", least, greatest, median);
    }
    return written;
}

// The tip beside the mouse, inside the area, on the system's tip colours.
void DrawTip(HDC dc, const PlotFrame &frame, POINT mouse)
{
    char tip[160];
    if (mouse.x < 0 || TipOf(frame, mouse.x, tip, sizeof tip) == 0)
        return;
    const int pad = ScaledForDpi(3, frame.dpi);
    int width = TextWidth(dc, tip) + 2 * pad, height = frame.textHeight + 2 * pad;
    int left = mouse.x + ScaledForDpi(12, frame.dpi), top = mouse.y + ScaledForDpi(16, frame.dpi);
    // The right edge is tried first and the left one last, so a tip wider than the area keeps its
    // beginning. With the area 600 wide, a tip of 200 that would start at 592 moves to 400.
    if (left + width > frame.area.right)
        left = frame.area.right - width;
    if (left < frame.area.left)
        left = frame.area.left;
    // Without room below the mouse the tip goes above it, clear of the pointer.
    if (top + height > frame.area.bottom)
        top = mouse.y - height - ScaledForDpi(4, frame.dpi);
    RECT box = {left, top, left + width, top + height};
    FillRect(dc, &box, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_INFOTEXT));
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    Text(dc, left + pad, top + pad, tip, TA_LEFT | TA_TOP);
}

// A local time as the steps since 1601 of the clock it reads (no zone), and back.
bool LocalClockTicks(int64_t when, int64_t &local)
{
    SYSTEMTIME time;
    FILETIME clock;
    if (when < 0 || !LocalTimeFromTicks(static_cast<uint64_t>(when), time) || !SystemTimeToFileTime(&time, &clock))
        return false;
    local = static_cast<int64_t>(FileTimeTicks(clock));
    return true;
}

bool MomentOfLocalClock(int64_t local, int64_t &when)
{
    const FILETIME clock = FileTimeFromTicks(static_cast<uint64_t>(local));
    SYSTEMTIME time;
    uint64_t moment = 0;
    if (!FileTimeToSystemTime(&clock, &time) || !TicksFromLocalTime(time, moment))
        return false;
    when = static_cast<int64_t>(moment);
    return true;
}

}  // namespace

int PlotTimeMarks(int64_t start, int64_t end, PlotTimeMark (&marks)[kPlotTimeMarksMost])
{
    const int64_t step = TimeStep(end - start);
    int64_t local = 0;
    if (end <= start || !LocalClockTicks(start, local))
        return 0;
    int count = 0;
    // The whole steps of the local clock after the span's start, each back to its own moment.
    for (local = (local / step + 1) * step; count < kPlotTimeMarksMost; local += step) {
        int64_t when = 0;
        if (!MomentOfLocalClock(local, when) || when >= end)
            break;
        if (when <= start)
            continue;  // a time summer time skipped, told before the start
        marks[count].when = when;
        // On an axis of hours the mark at local midnight names the day that begins there.
        const bool midnight = local % (86400 * kPlotSecond) == 0;
        FormatMoment(marks[count].label, sizeof marks[count].label, when, midnight ? 86400 * kPlotSecond : step, false);
        ++count;
    }
    return count;
}

std::vector<PlotDay> PlotDaysOf(const SpanRows &rows, int64_t start, int64_t end)
{
    constexpr int64_t kDay = 86400 * kPlotSecond;
    std::vector<PlotDay> days;
    int64_t local = 0;
    if (end <= start || !LocalClockTicks(start, local))
        return days;
    int64_t dayStart = start;
    for (local = (local / kDay + 1) * kDay; dayStart < end; local += kDay) {
        int64_t next = 0;
        if (!MomentOfLocalClock(local, next) || next > end)
            next = end;
        if (next <= dayStart)
            continue;
        PlotDay day;
        day.start = dayStart;
        day.end = next;
        day.answered = AnsweredOf(rows, static_cast<uint64_t>(dayStart), static_cast<uint64_t>(next));
        days.push_back(day);
        dayStart = next;
    }
    return days;
}

void DrawPlot(HDC dc, const RECT &area, const PlotSource &source, POINT mouse)
{
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    auto font =
        SelectInto(dc, source.font != nullptr ? source.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    SetBkMode(dc, TRANSPARENT);
    PlotFrame frame;
    if (!FramePlot(dc, area, source, frame))
        return;
    DrawGaps(dc, frame);
    SetTextColor(dc, kTextColour);
    {
        unique_hpen gridPen(CreatePen(PS_SOLID, 1, kGridColour));
        DrawRoundTripMarks(dc, frame, gridPen.get());
        DrawTimeMarks(dc, frame, gridPen.get());
    }
    DrawLoss(dc, frame);
    DrawRoundTrips(dc, frame);
    DrawMark(dc, frame, source);
    DrawAxes(dc, frame);
    DrawKey(dc, frame);
    DrawDays(dc, frame, source);
    DrawGapLegend(dc, frame);
    DrawTip(dc, frame, mouse);
}

size_t PlotTipAt(HDC dc, const RECT &area, const PlotSource &source, int x, char *out, size_t size)
{
    CopyText(out, size, "");
    auto font =
        SelectInto(dc, source.font != nullptr ? source.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    PlotFrame frame;
    if (!FramePlot(dc, area, source, frame))
        return 0;
    return TipOf(frame, x, out, size);
}
