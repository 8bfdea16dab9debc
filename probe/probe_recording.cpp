// Each probe's record for the history: its start, its outcome with the Winsock code, and the round
// trip of its connect, measured with the performance counter. Nothing here allocates or writes a
// file: a record is a copy into the fixed ring.
#include "common/file_time.h"
#include "common/text_rules.h"
#include "probe/probe_core.h"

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
