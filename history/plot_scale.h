// The plot's scales: the stretch of time it spans, where the marks of its two axes fall, when a
// pause between probes is a gap, and where a time and a round trip land in pixels. Times in
// FILETIME steps; no Windows headers.
#pragma once
#include <cstdint>

constexpr int64_t kPlotSecond = 10000000;  // FILETIME steps

// The span chosen (length: the last hour, 24 hours, 7 or 31 days), ending now; never less than a
// minute across.
struct PlotSpan {
    int64_t start = 0;
    int64_t end = 0;
};
PlotSpan PlotSpanAt(int64_t now, int64_t length);

// The step between the time axis' marks: the first of 10 s, 15 s, 30 s, 1, 2, 5, 10, 15, 20, 30 min,
// 1, 2, 3, 6, 12 h, 1, 2, 7 days that gives at most six of them.
int64_t TimeStep(int64_t span);

// The round-trip axis' top, in tenths of a millisecond, for the greatest round trip shown: 2, 4 or
// 8 times a power of ten, so that each of its four marks is a whole number of tenths; INT32_MAX
// above 800,000,000 tenths.
int32_t RoundTripTop(int32_t greatest);

// No probe for longer than this (twice the interval and its jitter of 15 s) is a gap; an interval
// not above 0 counts as the default 20 s.
int64_t GapLimit(int32_t intervalSeconds);

// A time and a round trip in pixels, within the plot's box.
struct PlotScale {
    PlotSpan span;
    int32_t top = 1;  // RoundTripTop: the round trip at the box's top
    int left = 0;
    int width = 1;
    int bottom = 0;
    int height = 1;

    int X(uint64_t when) const
    {
        int64_t offset = static_cast<int64_t>(when) - span.start;
        return left + static_cast<int>(offset * width / (span.end - span.start));
    }
    int Y(int32_t roundTrip) const { return bottom - static_cast<int>(static_cast<int64_t>(roundTrip) * height / top); }
};
