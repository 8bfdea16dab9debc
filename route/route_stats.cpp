#include "route/route_stats.h"

#include <algorithm>
#include <cstring>

#include "common/text_rules.h"
#include "probe/probe_history.h"

void RouteFigures::Add(const RouteTrace &trace)
{
    if (trace.end != RouteEnd::Made)
        return;
    ++rounds_;
    for (size_t index = 0; index < trace.count; ++index) {
        const RouteHop &hop = trace.hops[index];
        if (hop.number < 1 || hop.number > kRouteHopsMost)
            continue;
        RouteHopFigures &figures = hops_[hop.number - 1];
        ++figures.sent;
        if (hop.address[0] != '\0') {
            ++figures.answered;
            CopyField(figures.address, hop.address);
            figures.last = hop.roundTrip;
            figures.kept[figures.keptNext] = hop.roundTrip;
            figures.keptNext = (figures.keptNext + 1) % kRouteRoundTripsKept;
            if (figures.keptCount < kRouteRoundTripsKept)
                ++figures.keptCount;
        }
        if (hop.number > count_)
            count_ = hop.number;
    }
}

int32_t RouteFigures::Median(size_t number) const
{
    const RouteHopFigures &figures = hops_[number - 1];
    if (figures.keptCount == 0)
        return -1;
    int32_t sorted[kRouteRoundTripsKept];
    std::copy(figures.kept, figures.kept + figures.keptCount, sorted);
    std::sort(sorted, sorted + figures.keptCount);
    const size_t middle = figures.keptCount / 2;
    return figures.keptCount % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle] + 1) / 2;
}

size_t FormatRouteHeader(char *out, size_t size, char separator)
{
    return FormatText(out, size, "hop%caddress%clost%clast (ms)%cmedian (ms)", separator, separator, separator,
                      separator);
}

size_t FormatRouteRow(char *out, size_t size, const RouteFigures &figures, size_t number, char separator)
{
    const RouteHopFigures &hop = figures.Hop(number);
    char last[16] = "-", median[16] = "-";
    if (hop.last >= 0)
        FormatRoundTrip(last, sizeof last, hop.last);
    if (figures.Median(number) >= 0)
        FormatRoundTrip(median, sizeof median, figures.Median(number));
    const unsigned lost = hop.sent == 0 ? 0u : static_cast<unsigned>((hop.sent - hop.answered) * 100u / hop.sent);
    return FormatText(out, size, "%u%c%s%c%u %%%c%s%c%s", static_cast<unsigned>(number), separator,
                      hop.address[0] != '\0' ? hop.address : "*", separator, lost, separator, last, separator, median);
}
