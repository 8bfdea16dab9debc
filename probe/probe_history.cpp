#include "probe/probe_history.h"

#include <cstring>

#include "common/text_rules.h"
#include "probe/row_writer.h"
#include "probe/service_table.h"

namespace {

const char *const kOutcomeTexts[] = {"connected",         "refused", "timed out", "lookup failed",
                                     "closed unanswered", "failed",  "stopped"};

}  // namespace

void ProbeHistory::Clear(uint64_t sessionStart)
{
    count_ = 0;
    added_ = 0;
    sessionStart_ = sessionStart;
    ++revision_;
}

void ProbeHistory::Add(const ProbeRecord &record)
{
    records_[next_] = record;
    records_[next_].host[sizeof records_[next_].host - 1] = '\0';
    next_ = (next_ + 1) % kProbeHistorySize;
    if (count_ < kProbeHistorySize)
        ++count_;
    if (held_ < kProbeHistorySize)
        ++held_;
    ++added_;
    ++total_;
    ++revision_;
}

const ProbeRecord &ProbeHistory::Newest(size_t age) const
{
    if (held_ == 0)
        return records_[0];
    if (age >= held_)
        age = held_ - 1;
    return records_[(next_ + kProbeHistorySize - 1 - age) % kProbeHistorySize];
}

void ProbeHistory::AddMoment(ProbeLogKind kind, uint64_t when)
{
    moments_[nextMoment_].when = when;
    moments_[nextMoment_].kind = kind;
    moments_[nextMoment_].recordsBefore = total_;
    nextMoment_ = (nextMoment_ + 1) % kProbeMomentsKept;
    if (momentsHeld_ < kProbeMomentsKept)
        ++momentsHeld_;
    ++momentsTotal_;
    ++revision_;
}

const ProbeMoment &ProbeHistory::NewestMoment(size_t age) const
{
    if (momentsHeld_ == 0)
        return moments_[0];
    if (age >= momentsHeld_)
        age = momentsHeld_ - 1;
    return moments_[(nextMoment_ + kProbeMomentsKept - 1 - age) % kProbeMomentsKept];
}

const char *ProbeServiceName(uint8_t service)
{
    const ServiceRow *row = RowOf(static_cast<Service>(service));
    return row != nullptr ? row->name : "?";
}

const char *ProbeOutcomeText(ProbeOutcome outcome)
{
    size_t index = static_cast<size_t>(outcome);
    return index < sizeof kOutcomeTexts / sizeof kOutcomeTexts[0] ? kOutcomeTexts[index] : "?";
}

size_t FormatRoundTrip(char *out, size_t size, int32_t tenths)
{
    if (tenths < 0)
        return CopyText(out, size, "");
    return FormatText(out, size, "%d.%d", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
}

size_t FormatProbeHeader(char *out, size_t size, char separator)
{
    RowWriter row(out, size, separator, RowUse::Cells);
    const char *const names[] = {"time", "host", "service", "outcome", "code", "round trip (ms)"};
    for (const char *name : names)
        row.Field(name);
    return row.Length();
}

size_t FormatProbeRow(char *out, size_t size, const ProbeRecord &record, const char *timeText, char separator,
                      RowUse use)
{
    char host[sizeof record.host];
    memcpy(host, record.host, sizeof host);
    host[sizeof host - 1] = '\0';
    char code[16] = "";
    // Code 0 means there was none, and its cell stays empty.
    if (record.code != 0)
        FormatText(code, sizeof code, "%d", static_cast<int>(record.code));
    char roundTrip[16];
    FormatRoundTrip(roundTrip, sizeof roundTrip, record.roundTrip);
    RowWriter row(out, size, separator, use);
    row.Field(timeText);
    row.Field(host);
    row.Field(ProbeServiceName(record.service));
    row.Field(ProbeOutcomeText(record.outcome));
    row.Field(code);
    row.Field(roundTrip);
    return row.Length();
}
