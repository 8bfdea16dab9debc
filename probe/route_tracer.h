// The path to a host traced as Windows' own route tracer does: ICMP echo with a rising TTL through
// the system's ICMP calls (IcmpSendEcho2, IPHLPAPI), a second a hop, on a worker thread of its own,
// so that neither the window nor a probe ever waits for it. One trace at a time.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

#include "probe/route_trace.h"

// Begins a trace of host (a name or a dotted address), started at when (a FILETIME), whose end is
// posted to window as message with the trace in lParam, for TakeRouteTrace. False when a trace still
// runs, or the worker cannot be had: nothing is posted then. waitTurn: one that finds a trace
// running follows it on the same worker (one may wait so; an outage's trace, which the live
// route's rounds must not crowd out). address: the dotted address to trace, already known (a
// probe's), so that host is not looked up again; null or empty: host is looked up.
bool StartRouteTrace(HWND window, UINT message, const char *host, uint64_t when, bool waitTurn = false,
                     const char *address = nullptr);
// Whether a trace is under way now.
bool RouteTraceRunning();
// The trace a posted message carries, copied into trace and let go. Call once for each message.
void TakeRouteTrace(LPARAM lParam, RouteTrace &trace);
