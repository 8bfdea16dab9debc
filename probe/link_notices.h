// What the user is told when the link goes down and when it comes back: the notices' words and the
// length of an outage in words. No Windows headers: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "probe/probe_history.h"

// The length of a span of a FILETIME's 100 ns steps, in whole seconds, in at most two units:
// "12 s", "4 min 12 s", "4 min", "2 h 5 min", "2 h", "3 d 4 h", "3 d". Below a second: "0 s".
size_t FormatOutageLength(char *out, size_t size, uint64_t ticks);

// Why the first failed probe of an outage failed: the Winsock description of its code with its host
// (as an error message begins), or, for a probe that failed without a code, its outcome's words.
size_t FormatOutageCause(char *out, size_t size, const ProbeRecord &firstFailure);

// The error log's records, which keep the Winsock code and its words for whoever reads the log:
// "Link down since 12:03:10: 3 probes failed (<cause>)"; sinceClock is the local "hh:mm:ss" of the
// first failed probe's start.
size_t FormatLinkDownNotice(char *out, size_t size, const char *sinceClock, uint32_t failed, const char *cause);
// "Link back at 12:07:22 after 4 min 12 s"; backClock is the local "hh:mm:ss" of the answered
// probe's start.
size_t FormatLinkBackNotice(char *out, size_t size, const char *backClock, uint64_t lengthTicks);

// The balloons' words, for a person rather than the log:
// "Link down since 12:03: example.com has not answered for 1 min (3 probes)."; sinceMinute is the
// local "hh:mm" of the first failed probe's start, silentTicks the time from it to the probe that
// made the outage (FormatOutageLength's words). An outage of one probe has no such time: "Link down
// since 12:03: example.com did not answer (1 probe)." No host: "the host".
size_t FormatLinkDownBalloon(char *out, size_t size, const char *sinceMinute, const char *host, uint64_t silentTicks,
                             uint32_t failed);
// "Link back at 12:05:10, after 2 min 4 s down."; backClock as for the log's record.
size_t FormatLinkBackBalloon(char *out, size_t size, const char *backClock, uint64_t lengthTicks);
