// The one-second tick of probing: the online clock and charge, the presses, the due probes.
#include <winsock.h>
#include <windows.h>

#include "common/file_time.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/probe_core.h"

namespace {

// Due times are compared wrap-aware, so no gap may reach half the millisecond counter's range.
constexpr uint64_t kLongestGapMs = 0x7FFFFFFFu;

uint32_t GapMs(int64_t seconds)
{
    if (seconds <= 0)
        return 0;
    uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
    return static_cast<uint32_t>(ms > kLongestGapMs ? kLongestGapMs : ms);
}

}  // namespace

// True once now has reached the due time. Judged from the tick before, which lies less than half the
// counter's range before the due time, it holds across the counter's wrap every 49.7 days and across
// a stop between two runs: taken from now alone, a due time passed more than 24.8 days ago would
// look like one still 24.8 days away.
bool ProbeCore::Due(uint32_t now) const
{
    int32_t remaining = static_cast<int32_t>(schedule.NextProbeTick - schedule.LastTickReading);
    return remaining <= 0 || now - schedule.LastTickReading >= static_cast<uint32_t>(remaining);
}

void ProbeCore::ShowOnlineClock(uint32_t now)
{
    schedule.ElapsedSeconds = (now - schedule.OnlineStartTick) / 1000u;
    uint32_t hours = schedule.ElapsedSeconds / 3600u;
    uint32_t minutes = (schedule.ElapsedSeconds - hours * 3600u) / 60u;
    uint32_t seconds = schedule.ElapsedSeconds - hours * 3600u - minutes * 60u;
    FormatText(texts.OnlineTime, sizeof texts.OnlineTime, "%1.2d:%1.2d:%1.2d", static_cast<int>(hours),
               static_cast<int>(minutes), static_cast<int>(seconds));
    front_->ShowOnlineTime(texts.OnlineTime);
}

void ProbeCore::ShowOnlineCharge()
{
    const ProbeSettings &settings = Settings();
    if (settings.RatePerSecond == 0.0f) {
        front_->ShowCharge("$0.00");
        return;
    }
    schedule.OnlineCharge = static_cast<float>(schedule.ElapsedSeconds) * settings.RatePerSecond;
    char charge[64];  // the largest single-precision charge fits whole
    FormatText(charge, sizeof charge, "$%3.2f", static_cast<double>(schedule.OnlineCharge));
    front_->ShowCharge(charge);
}

void ProbeCore::SetNextDueTime(uint32_t now)
{
    int32_t offset = JitterTable[schedule.JitterIndex];
    int64_t next = static_cast<int64_t>(Settings().Interval) + (schedule.JitterAdd ? offset : -offset);
    schedule.NextProbeTick = now + GapMs(next);
    schedule.JitterAdd = !schedule.JitterAdd;
    if (++schedule.JitterIndex >= 11)
        schedule.JitterIndex = 0;
}

// The every-fifth service (WWW) on the first probe and every fifth, else the first selected
// service in the table's order.
bool ProbeCore::ChooseService(Service &service)
{
    if (counters.SentCount % 5 == 0)
        for (const ServiceRow &row : kServiceTable)
            if (row.everyFifth) {
                service = row.service;
                return true;
            }
    for (const ServiceRow &row : kServiceTable)
        if (front_->ServiceSelected(row.service)) {
            service = row.service;
            return true;
        }
    return false;
}

void ProbeCore::ProbeService(Service service, const char *host)
{
    if (state.active[service]) {
        CloseServiceProbe(service);  // still open from last time: only close it now
        return;
    }
    // A WWW probe due while another service's probe is open would orphan that socket.
    if (AnyProbeActive())
        CloseProbe();
    if (!StartServiceProbe(service, host)) {
        CountStartFailure();
        return;
    }
    state.active[service] = true;
    front_->ShowSentCount(++counters.SentCount);
    // Answered by the connect: counted as received when it is sent.
    if (RowOf(service)->answer == ServiceAnswer::Connect)
        front_->ShowReceivedCount(++counters.ReceivedCount);
    counters.StartFailureCount = 0;
}

void ProbeCore::ActOnCounts()
{
    const ProbeSettings &settings = Settings();
    int32_t sent = counters.SentCount;
    if (sent == settings.GoMin)
        front_->HideIntoTray();
    if (settings.Alarm != 0 && sent == settings.Alarm)
        front_->ShowWithBeep();
    if (settings.StopValue != 0 && sent == settings.StopValue && settings.AutoStop != 0) {
        front_->ShowWithBeep();
        // Closed now, the probe just started cannot show its progress after the stop message: a
        // dotted address's completion is queued ahead of the Stop.
        CloseProbeForStop();
        front_->RequestStop();
        CopyField(texts.StatusText, "Stopped as ordered..");
        front_->ShowResults(texts.StatusText);
    }
}

// A refusal to write the probe log met on the way is told at the tick's end.
void ProbeCore::Tick()
{
    if (sleep.asleep && TickWhileAsleep(Platform.GetTickCount()))
        return;
    TickAwake();
    TellProbeLogRefusal();
}

void ProbeCore::TickAwake()
{
    NoticeLogDay(FileTimeTicksNow());  // past midnight: the files of a day no longer kept go
    front_->PressDueButtons();

    if (schedule.OnlineStartTick == 0) {
        schedule.OnlineStartTick = Platform.GetTickCount();
        schedule.LastTickReading = schedule.OnlineStartTick;
    }

    uint32_t now = Platform.GetTickCount();
    // A tick comes every second of a run: a long gap since the one before is a sleep, however
    // short, even one that ended before the next probe was due. The gap before a run's first tick
    // is the pause since the last run.
    if (sleep.tickedThisRun && now - schedule.LastTickReading > kUnannouncedSleepMs) {
        SleptUnannounced(schedule.LastTickReading);
        now = schedule.LastTickReading;  // the wake's own reading: an earlier one would make the probe look long due
    }
    // Go probes at once, as a user watching the counts expects; only a wake's grace still running
    // holds the first probe back, since the link is not up yet.
    if (!sleep.tickedThisRun && !schedule.WaitingAfterWake)
        schedule.NextProbeTick = now;
    sleep.tickedThisRun = true;
    ShowOnlineClock(now);
    ShowOnlineCharge();
    front_->AnswerAmericaOnline();

    bool due = Due(now);
    schedule.LastTickReading = now;
    if (!due)
        return;
    schedule.WaitingAfterWake = false;
    SetNextDueTime(now);

    char host[512] = {};
    front_->ReadHost(host, sizeof host);
    Service service;
    if (ChooseService(service))
        ProbeService(service, host);
    ActOnCounts();
}

void ProbeCore::BeginRun()
{
    records_->ClearLog();
    CopyField(texts.OnlineTime, "00:00:00");
    counters.FailureCount = 0;
    counters.StartFailureCount = 0;
    failureStopAsked_ = false;  // a Stop asked for in the last run and not yet made is not this run's
    counters.SentCount = 0;
    counters.ReceivedCount = 0;
    front_->ShowSentCount(0);  // the window's counts are this run's from its start
    front_->ShowReceivedCount(0);
    // A new session of the history; a probe still open from before (a Users probe outlives Stop)
    // belongs to none.
    CloseRecord(ProbeOutcome::Stopped, 0);
    const uint64_t now = FileTimeTicksNow();
    history.Clear(now);
    outage.SetThreshold(Settings().OutageAfter < 1 ? 1u : static_cast<uint32_t>(Settings().OutageAfter));
    // Told by the Go banner's report that follows (or the first tick's end).
    RecordMomentAt(ProbeLogKind::Go, now);
    // A run starts awake; the gap to its first tick is the pause since the last run, not a sleep.
    sleep.asleep = false;
    sleep.tickedThisRun = false;
    sleep.probing = true;
}

void ProbeCore::EndRunForStop()
{
    sleep.probing = false;
    CloseProbeForStop();
    RecordMoment(ProbeLogKind::Stop);
}

void ProbeCore::OnSuspend()
{
    FallAsleep(Platform.GetTickCount());
    TellProbeLogRefusal();
}

void ProbeCore::SleptUnannounced(uint32_t lastAwake)
{
    FallAsleep(lastAwake);
    Wake(Platform.GetTickCount());
    TellProbeLogRefusal();
}

void ProbeCore::FallAsleep(uint32_t since)
{
    // The link goes down with the computer: that is no failure of the host, nor a loss in the history.
    CloseRecord(ProbeOutcome::Stopped, 0);
    CloseProbe();
    CancelRestartForSleep();
    if (!sleep.asleep) {
        sleep.asleep = true;
        sleep.asleepSince = since;
        // The row's moment is the last one known awake, which an unannounced sleep finds late.
        uint64_t sinceAgo = static_cast<uint64_t>(Platform.GetTickCount() - since) * (kFileTimeSecond / 1000);
        uint64_t now = FileTimeTicksNow();
        RecordMomentAt(ProbeLogKind::Sleep, now > sinceAgo ? now - sinceAgo : now);
    }
    schedule.LastTickReading = since;  // the last moment known awake
}

void ProbeCore::OnResume()
{
    if (sleep.asleep)
        Wake(Platform.GetTickCount());
    TellProbeLogRefusal();
}

// Ticks can still come while the computer goes to sleep: they do nothing. One that comes long after
// the suspend either follows the sleep (no resume was told) or shows that the sleep never came.
bool ProbeCore::TickWhileAsleep(uint32_t now)
{
    if (now - sleep.asleepSince <= kUnannouncedSleepMs) {
        schedule.LastTickReading = now;
        return true;
    }
    Wake(now);
    return false;
}

// The time since the last moment known awake is taken off the time on line, and so off the charge.
void ProbeCore::Wake(uint32_t now)
{
    uint32_t asleepMs = now - schedule.LastTickReading;
    if (schedule.OnlineStartTick != 0) {
        schedule.OnlineStartTick += asleepMs;
        if (schedule.OnlineStartTick == 0)
            schedule.OnlineStartTick = 1;  // 0 would mean the base is yet to be taken
    }
    schedule.LastTickReading = now;
    schedule.NextProbeTick = now + kWakeGraceMs;
    schedule.WaitingAfterWake = true;
    counters.FailureCount = 0;
    counters.StartFailureCount = 0;
    sleep.asleep = false;
    RecordMomentAt(ProbeLogKind::Wake, FileTimeTicksNow());
    if (sleep.probing) {
        CopyField(texts.StatusText, "Awake again after sleep: the next probe in 10 seconds.");
        front_->ShowResults(texts.StatusText);
    }
}

uint32_t ProbeCore::SecondsToNextProbe() const
{
    if (sleep.probing && !sleep.tickedThisRun && !schedule.WaitingAfterWake)
        return 0;  // the run's first tick probes
    if (schedule.OnlineStartTick == 0)
        return GapMs(Settings().Interval) / 1000u;
    int32_t remaining = static_cast<int32_t>(schedule.NextProbeTick - Platform.GetTickCount());
    return remaining <= 0 ? 0 : (static_cast<uint32_t>(remaining) + 999u) / 1000u;
}
