// Each probe's record for the history: its start, its outcome with the Winsock code, and the round
// trip of its connect, measured with the performance counter; and the outages the records make,
// told to the user. Nothing here allocates: a record is a copy into the fixed ring.
#include "common/file_time.h"
#include "common/text_rules.h"
#include "probe/link_notices.h"
#include "probe/probe_core.h"
#include "probe/probe_log_files.h"

namespace {

int64_t CounterReading()
{
    LARGE_INTEGER reading;
    return QueryPerformanceCounter(&reading) ? reading.QuadPart : 0;
}

int64_t CounterFrequency()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        return QueryPerformanceFrequency(&value) ? value.QuadPart : 0;
    }();
    return frequency;
}

}  // namespace

void ProbeCore::OpenRecord(Service service, const char *host)
{
    if (recordOpen_)
        CloseRecord(ProbeOutcome::ClosedUnanswered, 0);
    record_ = ProbeRecord{};
    record_.when = FileTimeTicksNow();
    CopyField(record_.host, host != nullptr ? host : "");
    record_.service = static_cast<uint8_t>(service);
    connectStartedAt_ = 0;
    recordOpen_ = true;
}

void ProbeCore::StartRoundTrip() { connectStartedAt_ = CounterReading(); }

// Tenths of a millisecond, rounded, from the connect to now.
void ProbeCore::TakeRoundTrip()
{
    int64_t frequency = CounterFrequency();
    if (!recordOpen_ || connectStartedAt_ == 0 || frequency <= 0)
        return;
    int64_t elapsed = CounterReading() - connectStartedAt_;
    if (elapsed < 0)
        elapsed = 0;
    int64_t tenths = (elapsed * 10000 * 2 + frequency) / (frequency * 2);
    record_.roundTrip = tenths > INT32_MAX ? INT32_MAX : static_cast<int32_t>(tenths);
}

void ProbeCore::CloseRecord(ProbeOutcome outcome, int32_t code)
{
    if (!recordOpen_)
        return;
    recordOpen_ = false;
    record_.outcome = outcome;
    record_.code = code;
    history.Add(record_);
    FollowOutage(record_);
}

void ProbeCore::FollowOutage(const ProbeRecord &record)
{
    const OutageTracker::Change change = outage.Add(record);
    bool failed = record.outcome != ProbeOutcome::Connected && record.outcome != ProbeOutcome::Stopped;
    if (failed && outage.Failed() == 1)
        outageFirst_ = record;  // a new row of failures begins here
    char notice[400];
    switch (change) {
    case OutageTracker::Change::Began: {
        char since[16];
        FormatLocalClock(since, sizeof since, outage.Since());
        char cause[300];
        FormatOutageCause(cause, sizeof cause, outageFirst_);
        FormatLinkDownNotice(notice, sizeof notice, since, outage.Failed(), cause);
        if (LogErrors())
            records_->AppendLogRecord(Title, notice, LocalAddress);
        front_->ShowLinkDown(notice);
        break;
    }
    case OutageTracker::Change::Ended:
        FormatLinkBackNotice(notice, sizeof notice, outage.EndedAt() - outage.Since());
        if (LogErrors())
            records_->AppendLogRecord(Title, notice, LocalAddress);
        front_->ShowLinkBack(notice);
        break;
    case OutageTracker::Change::None:
        break;
    }
}

void ProbeCore::BreakOutage(uint64_t when)
{
    if (outage.Break(when))
        front_->ClearLinkDown();
}

void ProbeCore::CloseRecordWithError(int32_t code)
{
    if (code == WSAECONNREFUSED)
        CloseRecord(ProbeOutcome::Refused, code);
    else if (code == WSAETIMEDOUT)
        CloseRecord(ProbeOutcome::TimedOut, code);
    else
        CloseRecord(ProbeOutcome::Failed, code);
}
