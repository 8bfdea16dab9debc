// The plot's picture: for each pixel column of the span its probes' least-to-greatest round trip
// as a band with the median as the line, loss as red shading of the column's height in proportion,
// a time without probes shaded with its reason, the two axes with their marks, the key above, each
// local day's share of probes answered in a strip over the box, the
// legend of the shades (asleep, stopped, not running, no probe) below, and the tip for the column
// under the mouse.
#pragma once
#include <windows.h>

#include <cstddef>
#include <vector>

#include "history/probe_span.h"

// A local day of the span (cut to the span at its two ends) and its probes answered.
struct PlotDay {
    int64_t start = 0;
    int64_t end = 0;
    SpanAnswered answered;
};
// The local days that [start, end) touches, each from its local midnight by the zone's rule for its
// own date, the first and the last cut to the span; the rows' probes of each counted.
std::vector<PlotDay> PlotDaysOf(const SpanRows &rows, int64_t start, int64_t end);

// What the plot draws; the window that holds the plot keeps it current. rows null: an empty plot.
struct PlotSource {
    const SpanRows *rows = nullptr;
    int64_t start = 0;  // the span, UTC, FILETIME steps
    int64_t end = 0;
    int64_t gapLimit = 0;  // no probe for longer than this is a gap
    HFONT font = nullptr;  // the window's
    int dpi = 96;
    // The outage chosen in the list, marked over its time: [markStart, markEnd), markEnd 0 while it
    // is still open (to the span's end); markStart 0: none.
    int64_t markStart = 0;
    int64_t markEnd = 0;
    std::vector<PlotDay> days;  // the availability of each day, a strip above the box
};

// A mark of the time axis: its moment (UTC, FILETIME steps) and its label.
struct PlotTimeMark {
    int64_t when = 0;
    char label[32] = {};
};
constexpr int kPlotTimeMarksMost = 16;  // a step gives at most six to seven marks over its span
// The marks of the span [start, end): every whole step (TimeStep) of local time, each by the zone's
// rule for its own date, so that across a change of summer time a day's mark stays at its local
// midnight. Labelled as the axis writes them: the weekday, month and day ("Tue 01-05") for steps of
// days and for a mark at local midnight, else the hour and minute (and second for steps under a
// minute). Returns how many were written into marks.
int PlotTimeMarks(int64_t start, int64_t end, PlotTimeMark (&marks)[kPlotTimeMarksMost]);

// Draws the whole of area into dc (every pixel: the plot is drawn without an erase) as it stands
// now; mouse is where the mouse is in area (x below 0: not over the plot), for the tip.
void DrawPlot(HDC dc, const RECT &area, const PlotSource &source, POINT mouse);

// The tip for the column at x of area: a gap's reason and its times, or the column's probes, loss
// and round trips; empty where there is nothing to tell.
size_t PlotTipAt(HDC dc, const RECT &area, const PlotSource &source, int x, char *out, size_t size);
