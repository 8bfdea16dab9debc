// The rows of a stretch of days as the history window holds them, and what it works out over them:
// the plot's pixel columns (least, median and greatest round trip, loss, a gap and its reason), the
// figures under the plot, and the outages. No Windows headers: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "probe/probe_log.h"

constexpr int64_t kSpanSecond = 10000000;  // FILETIME steps

// The spans the window offers, in the order of its choice.
enum class HistorySpan : uint8_t { Hour, Day, Week, Month };
constexpr int kHistorySpanCount = 4;
int64_t HistorySpanLength(HistorySpan span);
// "the last hour", "the last 24 hours", "the last 7 days", "the last 31 days".
const char *HistorySpanText(HistorySpan span);
// A kept choice as a span: 0 to 3, anything else the last hour.
HistorySpan HistorySpanOf(int kept);

// One row, small: about 134,000 of them make 31 days at a 20 s interval. Hosts are kept once each
// in the table's host list.
struct SpanRow {
    uint64_t when = 0;
    int32_t roundTrip = -1;
    int32_t code = 0;
    uint32_t host = 0;
    ProbeLogKind kind = ProbeLogKind::Probe;
    uint8_t service = 0;
    ProbeOutcome outcome = ProbeOutcome::Connected;
};

// The most rows a span holds. 31 days at the shortest interval (20 s) are 133,920 probes; a million
// rows is seven copies of the program writing one folder for a month, 24 MB of rows and at most
// 80 bytes of host each: room enough in a 32-bit process, and each step over them on the window's
// thread (the trim, the sort, the figures, the plot) takes well under half a second, about a tenth
// (bench/history_bench.cpp). A log beyond it is no log the program wrote: the newest rows are kept,
// the others counted.
constexpr size_t kSpanRowsMost = 1000000;

// The rows of a span, kept in time order, the newest `most` of them.
class SpanRows {
  public:
    explicit SpanRows(size_t most = kSpanRowsMost) : most_(most > 0 ? most : 1) {}
    // No rows, none counted; the memory given back. The bound stays.
    void Clear();
    // Taken in where its time belongs (at the end when it is the newest, as rows come). Beyond the
    // bound, the oldest rows are counted and let go.
    void Add(const ProbeLogRow &row);
    // Puts rows added out of order in time order (a stable sort: rows of one moment keep their
    // order), the newest `most` of them.
    void Sort();
    size_t Count() const { return rows_.size(); }
    // The rows the span has had: those held, and those older ones the bound let go (to the minute
    // as the span moves on past them).
    uint64_t Total() const { return rows_.size() + cut_; }
    size_t Most() const { return most_; }
    const SpanRow &At(size_t index) const { return rows_[index]; }
    const SpanRow *Data() const { return rows_.data(); }
    // The row as the log reads it back.
    ProbeLogRow Row(size_t index) const;
    const char *Host(uint32_t host) const;
    // True when a row of that kind and that moment's millisecond is held: the core's probes and
    // moments already read from the files, which keep their times to the millisecond. Also for a
    // moment before every row held when the bound let older rows go: one more there would go too.
    // The rows must be in time order (as read, or after Sort).
    bool HasRowAt(uint64_t when, ProbeLogKind kind) const { return RowsAt(when, kind) > 0; }
    // How many such rows of that millisecond there are (SIZE_MAX before every row held when the
    // bound let older rows go): two moments of one kind may share a millisecond.
    size_t RowsAt(uint64_t when, ProbeLogKind kind) const;
    // A hop of a trace, as the log keeps it: the hops of one trace share its start.
    void AddHop(uint64_t when, const RouteHop &hop);
    // The traces the span's hops make, in the order they came.
    const std::vector<RouteTrace> &Traces() const { return traces_; }
    // Drops the rows before start (the span moved on).
    void DropBefore(uint64_t start);
    // Drops the rows at or after end (a span in the past: the core's newer rows are not of it).
    void DropFrom(uint64_t end);

  private:
    uint32_t HostIndex(const char *host);
    // The table of slots again, for count hosts at most half full.
    void MakeHostSlots(size_t count);
    // Lets the oldest rows go until keep are left, keeping the others' order.
    void Trim(size_t keep);
    void CountCut(uint64_t when);
    // The host list again with only the hosts the rows still name.
    void CompactHosts();
    std::vector<SpanRow> rows_;
    std::vector<RouteTrace> traces_;
    std::vector<char> hostText_;         // the hosts, each ended by a NUL
    std::vector<uint32_t> hostOffsets_;  // where each host begins in hostText_
    std::vector<uint32_t> hostSlots_;    // an open hash table: a host's index + 1, or 0 for none
    uint32_t lastHost_ = 0;
    size_t most_;
    // The rows the bound let go, counted by the minute they fall in (so that they leave the count as
    // the span moves past them); no row before keptFrom_ is held then.
    std::map<uint64_t, uint64_t> cutMinutes_;
    uint64_t cut_ = 0;
    uint64_t keptFrom_ = 0;
    bool sorted_ = true;
};

inline bool IsFailedProbe(const SpanRow &row)
{
    return row.kind == ProbeLogKind::Probe && row.outcome != ProbeOutcome::Connected &&
        row.outcome != ProbeOutcome::Stopped;
}

// Why the plot has no probes for a time.
enum class GapReason : uint8_t { None, NoProbe, Asleep, Stopped, NotRunning, NoRecord };
// "no probe", "asleep", "stopped", "the program was not running", "nothing recorded".
const char *GapReasonText(GapReason reason);

// A pixel column of the plot.
struct PlotColumn {
    uint32_t probes = 0;  // probes with an outcome (stopped ones not counted)
    uint32_t failures = 0;
    uint32_t connected = 0;
    int32_t least = -1;  // round trips of the connected probes, tenths of a millisecond
    int32_t median = -1;
    int32_t greatest = -1;
    GapReason gap = GapReason::None;  // only where the column holds no probe
};

// The columns of [start, end) over width pixels: column x covers [start + x * span / width, start +
// (x + 1) * span / width). A time with no probe is a gap: after a sleep (asleep), after a Stop or a
// start without Go (stopped), before a start that follows other rows (not running), between probes
// further apart than gapLimit (no probe), and before the first row or after the last one when
// further than gapLimit from it (nothing recorded, or as the last row says).
std::vector<PlotColumn> PlotColumnsOf(const SpanRows &rows, int64_t start, int64_t end, int width, int64_t gapLimit);

// The greatest round trip among the columns (0 when none).
int32_t GreatestOfColumns(const std::vector<PlotColumn> &columns);

// The figures of a span: probes, failures, loss, and the connected round trips' least, median,
// 95th percentile and greatest (tenths of a millisecond, -1 when no probe connected). The median
// of an even count is the mean of the middle two; the 95th percentile is the nearest rank's.
struct SpanFigures {
    uint32_t probes = 0;
    uint32_t failures = 0;
    int32_t lossTenths = -1;          // tenths of a percent; -1: no probes
    int32_t answeredHundredths = -1;  // the share answered (AnsweredHundredths); -1: no probes
    int32_t least = -1;
    int32_t median = -1;
    int32_t percentile95 = -1;
    int32_t greatest = -1;
};
SpanFigures SpanFiguresOf(const SpanRows &rows, uint64_t start, uint64_t end);
// Two lines (CR LF between them): "Probes 12    Failures 1    Loss 8.3 %    Answered 91.66 %" and
// the round trips.
size_t FormatSpanFigures(char *out, size_t size, const SpanFigures &figures);

// The probes of [start, end) with an outcome (stopped ones not counted) and those that failed: the
// availability of a stretch, as uptime monitors tell it.
struct SpanAnswered {
    uint32_t probes = 0;
    uint32_t failures = 0;
};
SpanAnswered AnsweredOf(const SpanRows &rows, uint64_t start, uint64_t end);
// The share of probes answered in hundredths of a percent, rounded down so that 100.00 % means not
// one failed; -1 with no probes.
int32_t AnsweredHundredths(const SpanAnswered &answered);
// "99.97 %", "100 %", "-".
size_t FormatAnswered(char *out, size_t size, int32_t hundredths);

// An outage in the span, as OutageTracker tells it from the rows.
struct SpanOutage {
    uint64_t start = 0;   // the first failed probe's start
    uint64_t end = 0;     // the next connected probe's start, or the moment that broke the row; 0: open
    bool broken = false;  // ended by a sleep, a Stop, a Go or a start, not by the link coming back
    uint32_t failed = 0;
    int32_t firstCode = 0;
    // Where the link broke, as the trace made when it began tells it (FormatWhereItBrokeShort); empty
    // when the log keeps no trace of it.
    char where[64] = {};
};
std::vector<SpanOutage> OutagesOf(const SpanRows &rows, uint64_t start, uint64_t end, uint32_t after);

// "45 s", "4 min 12 s", "4 min", "2 h 5 min", "3 d 4 h", as the link notices say it; "0 s" below 0.
size_t FormatSpanLength(char *out, size_t size, int64_t ticks);
