// The live route's figures: per hop, the address that answered last, the share of rounds it did
// not answer, and its last and median round trips, over the rounds of one open window. No Windows
// headers: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "probe/route_trace.h"

// A hop's median is taken over its last this many answers.
constexpr size_t kRouteRoundTripsKept = 64;

struct RouteHopFigures {
    char address[16] = {};
    uint32_t sent = 0;
    uint32_t answered = 0;
    int32_t last = -1;  // tenths of a millisecond; -1: none yet
    int32_t kept[kRouteRoundTripsKept] = {};
    size_t keptCount = 0;
    size_t keptNext = 0;
};

class RouteFigures {
  public:
    // One round's trace taken in: each hop it reached sent once more, and answered when it did.
    void Add(const RouteTrace &trace);
    void Clear() { *this = RouteFigures{}; }
    // Hops 1 to Count(): as far as the furthest round went.
    size_t Count() const { return count_; }
    const RouteHopFigures &Hop(size_t number) const { return hops_[number - 1]; }
    uint32_t Rounds() const { return rounds_; }
    // The median of a hop's kept round trips (the mean of the middle two); -1 with none.
    int32_t Median(size_t number) const;

  private:
    RouteHopFigures hops_[kRouteHopsMost];
    size_t count_ = 0;
    uint32_t rounds_ = 0;
};

// The table's header and a hop's row: hop, address ("*" for none yet), lost ("25 %"), last and
// median round trip in ms ("1.2", "-" for none); separated by separator.
size_t FormatRouteHeader(char *out, size_t size, char separator);
size_t FormatRouteRow(char *out, size_t size, const RouteFigures &figures, size_t number, char separator);
