// Each probe's record for the history: its start, its outcome with the Winsock code, and the round
// trip of its connect, measured with the performance counter. A record is a copy into the fixed
// ring and one row appended to the probe log, with the moments that explain the gaps between them;
// and the outages the records make, told to the user.
#include "common/file_time.h"
#include "common/local_time.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/link_notices.h"
#include "probe/probe_core.h"

namespace {

// The clock and the steady clock drift apart by far less than this over a long outage; more is a
// clock that was set.
constexpr uint64_t kClockAgreesWithin = 2 * kFileTimeSecond;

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
    recordSteady_ = Platform.GetTickCount64();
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
    ProbeLogRow row;
    row.record = record_;
    AppendToProbeLog(row);
    FollowOutage(record_);
}

// The link told down stays told down through a Stop and a Go (the row of failures itself ends
// there): the first probe that connects after it tells it back, with the clock time it came back
// and how long it was down on the steady clock, whatever the clock was set to meanwhile. A new row
// of failures while it is still told down is no news.
void ProbeCore::FollowOutage(const ProbeRecord &record)
{
    const OutageTracker::Change change = outage.Add(record);
    bool failed = record.outcome != ProbeOutcome::Connected && record.outcome != ProbeOutcome::Stopped;
    if (failed && outage.Failed() == 1) {
        outageFirst_ = record;  // a new row of failures begins here
        outageFirstSteady_ = recordSteady_;
        outageFirstReached_ = connectStartedAt_ != 0;
        outageFirstAddress_ = state.remoteAddress.sin_addr;
    }
    // The log keeps the Winsock code and its words; the balloon says it plainly.
    char notice[400];
    char balloon[300];
    if (change == OutageTracker::Change::Began && !linkDown.down) {
        linkDown.down = true;
        linkDown.since = outage.Since();
        linkDown.sinceSteady = outageFirstSteady_;
        char since[16];
        FormatLocalClock(since, sizeof since, linkDown.since);
        char cause[300];
        FormatOutageCause(cause, sizeof cause, outageFirst_);
        FormatLinkDownNotice(notice, sizeof notice, since, outage.Failed(), cause);
        LogNotice(notice);
        char sinceMinute[6];  // "hh:mm" of "hh:mm:ss"
        CopyText(sinceMinute, sizeof sinceMinute, since);
        FormatLinkDownBalloon(balloon, sizeof balloon, sinceMinute, outageFirst_.host, ToldOutageLength(record),
                              outage.Failed());
        front_->ShowLinkDown(balloon);
        // A host that was never looked up (a name too long, unknown, or whose lookup never came
        // back) is told as the probe told it: a trace would only look it up again, in vain.
        if (outageFirstReached_)
            front_->TraceOutage(outageFirst_.host, inet_ntoa(outageFirstAddress_));
    } else if (record.outcome == ProbeOutcome::Connected && linkDown.down) {
        linkDown.down = false;
        char back[16];
        FormatLocalClock(back, sizeof back, record.when);
        const uint64_t length = ToldOutageLength(record);
        FormatLinkBackNotice(notice, sizeof notice, back, length);
        LogNotice(notice);
        FormatLinkBackBalloon(balloon, sizeof balloon, back, length);
        front_->ShowLinkBack(balloon);
    }
}

// A notice is a record of the error log, not a report: Results keeps the probe's own words. A log
// that cannot be had is said there all the same, once.
void ProbeCore::LogNotice(const char *notice)
{
    if (!LogErrors())
        return;
    char refusal[kRefusalWidth] = {};
    if (records_->AppendLogRecord(texts.Title, notice, texts.LocalAddress, refusal, sizeof refusal) ==
        RecordWrite::Refused)
        ReportStatus(refusal, false);
}

// From the outage's first failed probe to the probe given (the one that made the outage, or the one
// that connected after it): the clock's own difference of the two probes' times to the millisecond,
// as the probe log keeps them and the history's outage list reads them, while it agrees with the
// steady clock; the steady clock's when the clock was set meanwhile.
uint64_t ProbeCore::ToldOutageLength(const ProbeRecord &probe) const
{
    const uint64_t steady =
        (recordSteady_ >= linkDown.sinceSteady ? recordSteady_ - linkDown.sinceSteady : 0) * kFileTimeMillisecond;
    const uint64_t backMs = probe.when / kFileTimeMillisecond, sinceMs = linkDown.since / kFileTimeMillisecond;
    if (backMs < sinceMs)
        return steady;
    const uint64_t byClock = (backMs - sinceMs) * kFileTimeMillisecond;
    const uint64_t apart = byClock > steady ? byClock - steady : steady - byClock;
    return apart <= kClockAgreesWithin ? byClock : steady;
}

// A sleep ends the outage told too: the link went down with the computer, and the night is no
// outage. A Stop or a Go leaves it to be told back.
void ProbeCore::BreakOutage(uint64_t when, bool asleep)
{
    bool cleared = outage.Break(when);
    if (asleep && linkDown.down) {
        linkDown.down = false;
        cleared = true;
    }
    if (cleared)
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

void ProbeCore::RecordMoment(ProbeLogKind kind)
{
    RecordMomentAt(kind, FileTimeTicksNow());
    TellProbeLogRefusal();
}

// Every moment that makes a gap between probes also ends a row of failures. The history window
// takes it from the ring as it comes, whether the log is written or not.
void ProbeCore::RecordMomentAt(ProbeLogKind kind, uint64_t when)
{
    BreakOutage(when, kind == ProbeLogKind::Sleep);
    NoticeLogDay(FileTimeTicksNow());
    history.AddMoment(kind, when);
    ProbeLogRow row;
    row.kind = kind;
    row.record.when = when;
    AppendToProbeLog(row);
}

// One append, and nothing read: the refusal's words wait for the end of the event, so that they
// follow its own report rather than vanish under it.
void ProbeCore::AppendToProbeLog(const ProbeLogRow &row)
{
    if (Settings().HistoryDays <= 0)
        return;
    char refusal[sizeof probeLog.refusal];
    if (records_->AppendProbeLog(row, refusal, sizeof refusal) == RecordWrite::Refused && !probeLog.refusalWaiting) {
        CopyField(probeLog.refusal, refusal);
        probeLog.refusalWaiting = true;
    }
}

// The first look gives the day the program starts on; every change after it is a midnight passed
// (or the clock moved to another day).
void ProbeCore::NoticeLogDay(uint64_t now)
{
    int year, month, day;
    if (!LocalDateOf(now, &year, &month, &day))
        return;
    int64_t today = DayNumberOf(year, month, day);
    if (today == probeLog.day)
        return;
    probeLog.day = today;
    records_->DeleteOldProbeLogs(Settings().HistoryDays);
}

void ProbeCore::TellProbeLogRefusal()
{
    if (!probeLog.refusalWaiting)
        return;
    probeLog.refusalWaiting = false;
    ReportStatus(probeLog.refusal, LogErrors());
}
