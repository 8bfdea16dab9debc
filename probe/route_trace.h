// The path to the probed host as a trace found it: each hop's address and round trip, and how the
// trace ended; the words that tell where the path broke, and the probe log's rows of a trace.
// No Windows headers: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

// A trace goes this many hops out at most, and gives up after this many silent hops in a row.
constexpr uint8_t kRouteHopsMost = 30;
constexpr uint8_t kRouteSilentHopsMost = 3;

struct RouteHop {
    uint8_t number = 0;      // 1 for the first router
    char address[16] = {};   // dotted; empty: nothing answered at this hop
    int32_t roundTrip = -1;  // tenths of a millisecond; -1: no answer
    bool host = false;       // the probed host's own echo answered, not a router on the way
};

// How a trace ended. Made: it ran (the hops say how far); the others could not trace at all.
enum class RouteEnd : uint8_t {
    Made,        // the hops say how far the path answers
    NoIcmp,      // the system refused this account ICMP echo
    Unresolved,  // the host, given by name, no longer resolves
    Failed,      // any other refusal of the system's ICMP calls
};

struct RouteTrace {
    uint64_t when = 0;     // the trace's start, UTC, a FILETIME's 100 ns steps
    char host[80] = {};    // the host traced, as the probe named it
    char target[16] = {};  // its address as traced
    RouteEnd end = RouteEnd::Made;
    uint32_t error = 0;  // the system's error number of a refusal
    uint8_t count = 0;   // hops in hops
    RouteHop hops[kRouteHopsMost];
};

// Whether a trace with these hops goes on to the next: not once the host's own echo answered, three
// hops in a row were silent, or the last hop is reached (a router that says the host cannot be
// reached ends it too, where the tracer meets it).
bool RouteGoesOn(const RouteTrace &trace);

// Where the path broke, as the balloon and the log tell it:
// "no answer past 192.168.1.1, hop 1"; "the host itself does not answer, the path to it does";
// "no hop answers: the link itself is down". A trace not made: why, in its own words
// ("the route cannot be traced: this account may not send ICMP echo"; "... example.com no longer
// resolves").
size_t FormatWhereItBroke(char *out, size_t size, const RouteTrace &trace);

// The same, short, for a column of the outage list: "past 192.168.1.1, hop 1", "host silent, path
// up", "no hop answers"; empty for a trace not made.
size_t FormatWhereItBrokeShort(char *out, size_t size, const RouteTrace &trace);

// The trace as the error log keeps it: "Where it broke: no answer past 198.18.1.1, hop 1 (the route
// to example.com)"; and the link-down balloon with where it broke after it: "<balloon> No answer past
// 198.18.1.1, hop 1."
size_t FormatWhereItBrokeRecord(char *out, size_t size, const RouteTrace &trace);
size_t FormatWhereItBrokeBalloon(char *out, size_t size, const char *balloon, const RouteTrace &trace);

// The probe log keeps each hop as a row of its own: the trace's start, the hop's address in the
// host's column, "trace" as the service, "hop" (or "host" for the host's own echo) as the outcome, the
// hop's number as the code and its round trip. A reader that knows no trace rows skips them, as it
// skips any line it does not know.
size_t FormatRouteHopLine(char *out, size_t size, uint64_t when, const char *localText, const RouteHop &hop);
// A hop's row read back; false for any other line.
bool ParseRouteHopLine(const char *line, size_t length, uint64_t *when, RouteHop *hop);

// The hops of one trace, read back as the log keeps them (each row of the same start, in order), made
// into the trace they were: where it broke, after a restart.
void AddHopToTrace(RouteTrace &trace, const RouteHop &hop);
