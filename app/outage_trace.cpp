#include "app/outage_trace.h"

#include "app/main_window.h"
#include "app/outage_notices.h"
#include "app/tray.h"
#include "common/file_time.h"
#include "common/text_rules.h"
#include "history/history_window.h"
#include "probe/probe_log.h"
#include "probe/route_tracer.h"
#include "route/route_window.h"

namespace {

// What this run has told of its traces: the balloon of the outage being traced, and whether each
// kind of trace that cannot be made was said already (once a run; an outage at every failure of a
// long night would say it each time).
struct OutageTraceState {
    const MainWindowState *owner = nullptr;  // a new main window (a test's) starts afresh
    char balloon[256] = {};
    bool toldNoIcmp = false;
    bool toldUnresolved = false;
    bool toldFailed = false;
};
OutageTraceState State;

OutageTraceState &StateOf(const MainWindowState &main)
{
    if (State.owner != &main)
        State = OutageTraceState{&main};
    return State;
}

void LogRecord(MainWindowState &main, const char *text)
{
    if (main.settings.LogErrors == 0)
        return;
    char refusal[kRefusalWidth] = {};
    if (main.records.AppendLogRecord(main.core.texts.Title, text, main.core.texts.LocalAddress, refusal,
                                     sizeof refusal) == RecordWrite::Refused)
        main.core.ReportStatus(refusal, false);
}

// The hops as rows of the probe log, so Probe History and the report read them back after a restart.
void KeepHops(MainWindowState &main, const RouteTrace &trace)
{
    if (main.settings.HistoryDays <= 0)
        return;
    RecordWrite written = RecordWrite::Written;
    char refusal[kRefusalWidth] = {};
    for (size_t index = 0; index < trace.count; ++index) {
        ProbeLogRow row;
        row.kind = ProbeLogKind::Hop;
        row.record.when = trace.when;
        row.hop = trace.hops[index];
        written = main.records.AppendProbeLog(row, refusal, sizeof refusal);
        if (written == RecordWrite::Refused || written == RecordWrite::RefusedQuietly)
            break;  // the log takes no row now: the next hops would be refused too
    }
    if (written == RecordWrite::Refused)
        main.core.ReportStatus(refusal, main.settings.LogErrors != 0);
    TakeRouteTraceIntoProbeHistory(trace);
}

// A trace that cannot be made is said once a run for each reason.
bool FirstTellingOf(OutageTraceState &state, RouteEnd end)
{
    bool *told = end == RouteEnd::NoIcmp ? &state.toldNoIcmp
        : end == RouteEnd::Unresolved    ? &state.toldUnresolved
                                         : &state.toldFailed;
    if (*told)
        return false;
    *told = true;
    return true;
}

}  // namespace

void KeepOutageBalloon(MainWindowState &main, const char *balloon)
{
    CopyField(StateOf(main).balloon, balloon != nullptr ? balloon : "");
}

void BeginOutageTrace(MainWindowState &main, const char *host, const char *address)
{
    StateOf(main);
    if (main.window != nullptr)
        StartRouteTrace(main.window, WM_ROUTE_TRACED, host, FileTimeTicksNow(), true, address);
}

void ShowLiveRoute(MainWindowState &main)
{
    char host[80] = "";
    main.side.ReadHost(host, sizeof host);
    ShowRouteWindow(main.window, host);
}

INT_PTR OnRouteTraced(MainWindowState &main, LPARAM lParam)
{
    RouteTrace trace;
    TakeRouteTrace(lParam, trace);
    OutageTraceState &state = StateOf(main);
    char record[400];
    FormatWhereItBrokeRecord(record, sizeof record, trace);
    if (trace.end != RouteEnd::Made) {
        if (FirstTellingOf(state, trace.end))
            LogRecord(main, record);
        return TRUE;
    }
    LogRecord(main, record);
    KeepHops(main, trace);
    // The balloon again, with where it broke, while the link is still down and balloons are wanted.
    if (main.notify && main.core.linkDown.down) {
        char balloon[256];
        FormatWhereItBrokeBalloon(balloon, sizeof balloon, state.balloon, trace);
        ShowTrayBalloon(main, kLinkDownCaption, balloon, NIIF_WARNING);
    }
    return TRUE;
}
