// The probes of one session as the history window takes them: a fixed ring of the latest records.
// (The figures the window shows are the span's, history/probe_span.h.) No Windows headers: these
// build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "probe/row_use.h"

// How a probe ended. The order is the one the list and the saved file name them in.
enum class ProbeOutcome : uint8_t {
    Connected,         // the connect completed
    Refused,           // the host refused the connection (10061)
    TimedOut,          // the connect timed out (10060)
    LookupFailed,      // the name could not be looked up, or the lookup could not begin
    ClosedUnanswered,  // still unanswered when the next due probe closed it
    Failed,            // any other Winsock failure of the socket or the connect
    Stopped,           // ended by Stop or Exit before it was answered: neither a success nor a failure
};

// What a row of the probe log tells: a probe as it closed, or a moment that explains a gap
// between probes (the program started, Go, Stop, the computer went to sleep or woke); or one hop of
// the path traced when an outage began, which only the log and the readers of traces keep.
enum class ProbeLogKind : uint8_t { Probe, Started, Go, Stop, Sleep, Wake, Hop };

struct ProbeRecord {
    uint64_t when = 0;    // the probe's start, UTC, in 100 ns steps since 1601 (a FILETIME)
    char host[80] = {};   // the host as typed, cut as the probe's messages cut it
    uint8_t service = 0;  // the probe's service, in the order of Service
    ProbeOutcome outcome = ProbeOutcome::Connected;
    int32_t code = 0;        // the Winsock code of a failure; 0 when there is none
    int32_t roundTrip = -1;  // tenths of a millisecond from connect to its completion; -1: none
};

// A moment of the program as the probe log writes it: when (UTC, a FILETIME's 100 ns steps) and
// which (any kind but Probe).
struct ProbeMoment {
    uint64_t when = 0;
    ProbeLogKind kind = ProbeLogKind::Started;
    // The records added before it (TotalAdded then): where it stands among them in the log, when
    // a probe and a moment share a millisecond.
    uint32_t recordsBefore = 0;
};

constexpr size_t kProbeHistorySize = 1000;
// Moments come seldom (a start, a Go, a Stop, a sleep and its wake): a window that looks twice a
// second never misses one of these.
constexpr size_t kProbeMomentsKept = 64;

class ProbeHistory {
  public:
    // A new session begins at sessionStart (a FILETIME's 100 ns steps): its records start again. The ring still holds the records before it (Held, TotalAdded), so that a window
    // that has not looked since takes them all the same.
    void Clear(uint64_t sessionStart);
    void Add(const ProbeRecord &record);
    // Every row the probe log takes that is not a probe, as it is written; sessions keep them.
    void AddMoment(ProbeLogKind kind, uint64_t when);

    // The records of this session the ring holds.
    size_t Count() const { return count_; }
    // age 0 is the newest record, Held() - 1 the oldest kept (Count() - 1 the session's oldest).
    const ProbeRecord &Newest(size_t age) const;
    uint64_t SessionStart() const { return sessionStart_; }
    // Changes with every record, every moment and every new session, so a window can tell what it
    // has shown.
    uint32_t Revision() const { return revision_; }
    // Records added in this session, also those the ring no longer holds.
    uint32_t Added() const { return added_; }
    // The records the ring holds, of this session and those before it.
    size_t Held() const { return held_; }
    // Records added since the program started, over every session: a window takes those after
    // the count it last saw (as many as are held).
    uint32_t TotalAdded() const { return total_; }
    // The moments kept, newest at age 0, and all added since the program started.
    size_t MomentsHeld() const { return momentsHeld_; }
    const ProbeMoment &NewestMoment(size_t age) const;
    uint32_t TotalMoments() const { return momentsTotal_; }

  private:
    ProbeRecord records_[kProbeHistorySize];
    size_t next_ = 0;
    size_t count_ = 0;
    size_t held_ = 0;
    uint64_t sessionStart_ = 0;
    uint32_t revision_ = 0;
    uint32_t added_ = 0;
    uint32_t total_ = 0;
    ProbeMoment moments_[kProbeMomentsKept];
    size_t nextMoment_ = 0;
    size_t momentsHeld_ = 0;
    uint32_t momentsTotal_ = 0;
};

// The service's name, by its number in the order of Service; "?" for no service.
const char *ProbeServiceName(uint8_t service);
const char *ProbeOutcomeText(ProbeOutcome outcome);
// "12.3" from tenths of a millisecond; empty for -1 (no round trip).
size_t FormatRoundTrip(char *out, size_t size, int32_t tenths);

// The columns of a row: time, host, service, outcome, code, round trip (ms).
// separator ',' makes a CSV row (a field holding a comma, a quote or a line break is quoted, its
// quotes doubled); '\t' a tab-separated row (tabs and line breaks in a field become blanks).
size_t FormatProbeHeader(char *out, size_t size, char separator);

// timeText is the record's time as shown (the caller's local time).
size_t FormatProbeRow(char *out, size_t size, const ProbeRecord &record, const char *timeText, char separator,
                      RowUse use);
