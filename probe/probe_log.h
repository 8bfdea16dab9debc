// The probe log: every probe of every run, one file a day, so that the history reaches back past
// the program's start; and the outages read from a series of probes, live or from the log.
// The lines here are in the program's code page; probe/probe_log_files.h keeps them in UTF-8.
// No Windows headers: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "probe/probe_history.h"
#include "probe/route_trace.h"

struct ProbeLogRow {
    ProbeLogKind kind = ProbeLogKind::Probe;
    // record.when is every row's moment (UTC, a FILETIME's 100 ns steps); the other fields are a
    // probe's only (a moment's row has no host, service, code or round trip).
    ProbeRecord record;
    // A Hop row's hop; record.when is then the trace's start.
    RouteHop hop;
};

// A row's outcome as the log writes it: the probe's outcome, or "started", "go", "stop", "sleep",
// "wake".
const char *ProbeLogOutcomeText(const ProbeLogRow &row);

// The header line, without a line end.
size_t FormatProbeLogHeader(char *out, size_t size);

// One row as a CSV line without a line end: start (UTC), start (local), host, service, outcome,
// code, round trip (ms); quoted as Save... quotes, with the formula guard. localText is the row's
// moment in the writer's local time, "YYYY-MM-DD hh:mm:ss".
size_t FormatProbeLogLine(char *out, size_t size, const ProbeLogRow &row, const char *localText);

// A line read back (without its line end). False for the header, an empty line, a line cut short
// when the writer died in it, or any line the log does not write: such lines are skipped.
bool ParseProbeLogLine(const char *line, size_t length, ProbeLogRow *row);

// The pieces of a line as ParseProbeLogLine reads them, for the other rows the log keeps (a trace's
// hops): the line split into count fields of 96 characters (the formula guard's ' taken off), and
// the two times of its first fields.
bool SplitProbeLogFields(const char *line, size_t length, char (*fields)[96], size_t count);
bool ParseFileTimeTicks(const char *text, uint64_t *ticks);
bool IsLocalTimeText(const char *text);

// "YYYY-MM-DD hh:mm:ss.mmm" of a FILETIME's 100 ns steps, as the clock in it reads (no zone).
size_t FormatFileTimeTicks(char *out, size_t size, uint64_t ticks);
// The file of a day: "YYYY-MM-DD.csv".
size_t FormatProbeLogFileName(char *out, size_t size, int year, int month, int day);
// True for a file name FormatProbeLogFileName makes, with its date.
bool ParseProbeLogFileName(const char *name, int *year, int *month, int *day);
// Days since 1601-01-01 of a date (the FILETIME epoch), for counting days between file names.
int64_t DayNumberOf(int year, int month, int day);

// [Special] HistoryDays: how many days back the log keeps its files: every day that a span of that
// many days (of 24 hours) ending now touches, today and the days before it, one more file than the
// days (two across a change to summer time), so that the last 31 days show whole; 0 keeps none and
// writes none.
constexpr int32_t kHistoryDaysDefault = 31;
constexpr int32_t kHistoryDaysMost = 36500;  // a hundred years: more is no number of days to keep
// The key's text as the days kept: a whole number from 0 to kHistoryDaysMost (blanks around it are
// taken); anything else, an empty value included, is the default.
int32_t KeptHistoryDays(const char *text);
// Whether the file of a day (DayNumberOf) is kept with daysKept, when firstDayKept is the day a span
// of daysKept days ending now begins on (FirstProbeLogDayKept): that day and every one after it. A
// day after today is kept while any are (a clock set back costs no files); 0 keeps none.
bool ProbeLogDayKept(int64_t fileDay, int64_t firstDayKept, int32_t daysKept);

// Outages as probes close: an outage begins at the first of at least `after` failed probes in a
// row and ends at the next probe that connects. A stopped probe changes nothing. A sleep, a Stop,
// a Go or the program's start breaks the row: the failures before it do not count with those
// after it, and an outage open at it ends there without being told as the link coming back.
class OutageTracker {
  public:
    enum class Change { None, Began, Ended };

    explicit OutageTracker(uint32_t after = 3) { SetThreshold(after); }
    // Failed probes in a row that make an outage; below 1 counts as 1.
    void SetThreshold(uint32_t after) { after_ = after < 1 ? 1 : after; }
    uint32_t Threshold() const { return after_; }

    // Began: this probe made the row long enough; Ended: this probe connected after an outage.
    Change Add(const ProbeRecord &probe);
    // A moment that breaks the row at when; true when an outage was open (it ends at when).
    bool Break(uint64_t when);

    bool Down() const { return down_; }
    // The latest row of failures (the open or just ended outage): its first failed probe's start,
    // the failed probes in it, the first one's Winsock code, and after an outage ended, when.
    uint64_t Since() const { return since_; }
    uint32_t Failed() const { return failed_; }
    int32_t FirstCode() const { return firstCode_; }
    uint64_t EndedAt() const { return endedAt_; }

  private:
    uint32_t after_ = 3;
    bool down_ = false;
    bool inRow_ = false;   // the last probe failed
    uint32_t failed_ = 0;  // failed probes in the latest row
    uint64_t since_ = 0;
    int32_t firstCode_ = 0;
    uint64_t endedAt_ = 0;
};
