/*
 * Works out the span shown, the step of the time marks, the round-trip axis' top and the gap limit
 * by integer arithmetic alone, with no state kept between calls.
 */
#include "history/plot_scale.h"

#include <initializer_list>

namespace {

constexpr int64_t kShortestSpan = 60 * kPlotSecond;

}  // namespace

PlotSpan PlotSpanAt(int64_t now, int64_t length)
{
    PlotSpan span;
    span.end = now;
    span.start = now - (length < kShortestSpan ? kShortestSpan : length);
    return span;
}

int64_t TimeStep(int64_t span)
{
    const int64_t steps[] = {10,   15,   30,   60,    120,   300,   600,   900,    1200,
                             1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
    for (int64_t step : steps)
        if (span / (step * kPlotSecond) <= 6)
            return step * kPlotSecond;
    return 604800 * kPlotSecond;
}

int32_t RoundTripTop(int32_t greatest)
{
    // A greatest of 450 tenths passes over 20, 40, 80, 200 and 400 and gives 800; 0 gives 20, so a
    // scale never divides by zero.
    int64_t top = 20;
    for (;;) {
        for (int64_t factor : {1, 2, 4})
            if (top * factor >= greatest)
                return static_cast<int32_t>(top * factor);
        top *= 10;
        if (top > INT32_MAX / 10)
            return INT32_MAX;
    }
}

int64_t GapLimit(int32_t intervalSeconds)
{
    const int64_t interval = intervalSeconds > 0 ? intervalSeconds : 20;
    return 2 * (interval + 15) * kPlotSecond;
}
