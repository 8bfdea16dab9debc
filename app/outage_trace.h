// Where the link broke: when an outage is told, the path to its host is traced on a worker thread,
// and once the trace ends the balloon and the error log say where it broke, and the probe log keeps
// its hops. A trace that cannot be made is said once in the error log; the outage is told as ever.
#pragma once
#include <windows.h>

#include "probe/route_trace.h"

struct MainWindowState;

// The main window's message that brings a trace's end back from its worker.
constexpr UINT WM_ROUTE_TRACED = WM_APP + 1;

// The link-down balloon just shown, kept to be shown again with where the link broke.
void KeepOutageBalloon(MainWindowState &main, const char *balloon);
// The link was told down: the path to address (the probe's, of host) traced, unless a trace
// still runs.
void BeginOutageTrace(MainWindowState &main, const char *host, const char *address);
// WM_ROUTE_TRACED: the trace's end told, its hops kept.
INT_PTR OnRouteTraced(MainWindowState &main, LPARAM lParam);
// "Trace route...": the live route window for the host the main window probes now.
void ShowLiveRoute(MainWindowState &main);
