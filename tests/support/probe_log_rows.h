// Rows of the probe log for tests' tables: a probe and a moment. Windows-free, so the native tests
// build them the same way as the tests under Wine.
#pragma once
#include <cstdint>

#include "common/text_rules.h"
#include "probe/probe_log.h"

// A failure without a code of its own gets 10060, the usual timed-out connect.
inline ProbeLogRow SampleProbe(uint64_t when, ProbeOutcome outcome, int32_t roundTrip, const char *host,
                               int32_t code = 0)
{
    ProbeLogRow row;
    row.record.when = when;
    row.record.outcome = outcome;
    row.record.roundTrip = roundTrip;
    row.record.code = code != 0 ? code : (outcome == ProbeOutcome::Connected ? 0 : 10060);
    CopyField(row.record.host, host);
    return row;
}

inline ProbeLogRow SampleMoment(uint64_t when, ProbeLogKind kind)
{
    ProbeLogRow row;
    row.kind = kind;
    row.record.when = when;
    return row;
}
