/*
 * Replaces the probe log files with an invented history of probes, outages, nights asleep and a
 * stop, and returns how many rows and outages it wrote. WriteSampleProbeLog steps from a local
 * midnight to the given end and decides by day and time of day what each step holds. Its Writer
 * hands each probe to both the outage tracker and the log writer, so the count comes from the rows
 * written. Nothing is random: the same arguments in the same time zone give the same history.
 */
#include "tests/support/probe_log_sample.h"

#include "common/local_time.h"
#include <windows.h>

#include "common/file_time.h"
#include "common/text_rules.h"
#include "probe/probe_log_files.h"
#include "probe/service_table.h"
#include "report/probe_log_writer.h"

namespace {

constexpr uint64_t kSecond = kFileTimeSecond;
constexpr uint64_t kMinute = 60 * kSecond;
constexpr uint64_t kHour = 60 * kMinute;
constexpr uint64_t kDay = 24 * kHour;

// Writes rows and counts the outages in them as the program tells them.
struct Writer {
    SampleProbeLog made;
    OutageTracker outages{3};
    ProbeLogWriter writer;
    void Moment(ProbeLogKind kind, uint64_t when)
    {
        ProbeLogRow row;
        row.kind = kind;
        row.record.when = when;
        outages.Break(when);
        Add(row);
    }
    void Add(const ProbeLogRow &row)
    {
        // Only probes reach the tracker's Add; moments go through Break. Counting just the Began
        // change counts an outage once, however many failed probes it spans.
        if (row.kind == ProbeLogKind::Probe && outages.Add(row.record) == OutageTracker::Change::Began)
            ++made.outages;
        char refusal[500];
        writer.Append(row, refusal, sizeof refusal);
        ++made.rows;
    }
};

// What the sample's link does at a moment: down (an outage) or not, by the day and the minute.
bool Down(int day, uint64_t inDay)
{
    // Spreads the daily outage over the days: day 0 is down from 9:00 for 3 minutes, day 6 from
    // 10:42 for 5. An outage shows in the log only if a probe falls inside it.
    const uint64_t daily = (9 + day % 5) * kHour + static_cast<uint64_t>(day * 7 % 50) * kMinute;
    if (inDay >= daily && inDay < daily + (3 + day % 4) * kMinute)
        return true;
    const uint64_t longOne = 14 * kHour + 20 * kMinute;  // the second day's afternoon: 25 minutes
    return day == 1 && inDay >= longOne && inDay < longOne + 25 * kMinute;
}

}  // namespace

SampleProbeLog WriteSampleProbeLog(int days, uint64_t end, int intervalSeconds)
{
    wchar_t folder[MAX_PATH];
    // Unusable arguments return an empty result here, before the deletion below.
    if (days < 1 || intervalSeconds < 1 || !ProbeLogFolder(folder, MAX_PATH, true))
        return {};
    DeleteProbeLogFilesIn(folder, 0, 0);  // every day's file, whatever its date

    // From the local midnight that begins the first of the days, so the nights fall in the night.
    int endYear, endMonth, endDay;
    if (!LocalDateOf(end, &endYear, &endMonth, &endDay))
        return {};
    // Only the date is filled in; the zeroed time fields make it midnight.
    SYSTEMTIME midnight = {};
    midnight.wYear = static_cast<WORD>(endYear);
    midnight.wMonth = static_cast<WORD>(endMonth);
    midnight.wDay = static_cast<WORD>(endDay);
    SYSTEMTIME universal;
    FILETIME dayBegan;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &midnight, &universal) ||
        !SystemTimeToFileTime(&universal, &dayBegan))
        return {};
    Writer out;
    // The day of end counts as one of the days, so 3 days begin 48 hours before its midnight.
    const uint64_t start = FileTimeTicks(dayBegan) - static_cast<uint64_t>(days - 1) * kDay;
    const uint64_t step = static_cast<uint64_t>(intervalSeconds) * kSecond;
    const char *const hosts[] = {"example.com", "example.net", "example.org"};
    // The fixed seed makes the round trips and lookup failures repeat from run to run.
    uint32_t noise = 2026;
    bool running = true, asleep = false;
    out.Moment(ProbeLogKind::Started, start);
    out.Moment(ProbeLogKind::Go, start + kSecond);
    int probe = 0;
    for (uint64_t when = start + 2 * kSecond; when < end; when += step) {
        const int day = static_cast<int>((when - start) / kDay);
        const uint64_t inDay = (when - start) % kDay;
        // Asleep from 01:30 to 06:10 on every day but the third.
        const bool night = day != 2 && inDay >= kHour + 30 * kMinute && inDay < 6 * kHour + 10 * kMinute;
        // Not running on the fifth day from 15:00 to 17:40: Stop, Exit, and a start with Go.
        const bool away = day == 4 && inDay >= 15 * kHour && inDay < 17 * kHour + 40 * kMinute;
        // Acts only on the step where the state changes, so a night gives one Sleep and one Wake.
        if (night != asleep) {
            out.Moment(night ? ProbeLogKind::Sleep : ProbeLogKind::Wake, when);
            asleep = night;
        }
        // running should be the opposite of away, so equal values mean the state has just changed:
        // Stop on leaving, Started and Go on coming back.
        if (away == running) {
            if (away) {
                out.Moment(ProbeLogKind::Stop, when);
            } else {
                out.Moment(ProbeLogKind::Started, when);
                out.Moment(ProbeLogKind::Go, when + kSecond);
            }
            running = !away;
        }
        // Neither noise nor probe moves on in these gaps, so the hosts and services resume where
        // they stopped.
        if (asleep || !running)
            continue;
        ProbeLogRow row;
        row.record.when = when;
        CopyField(row.record.host, hosts[probe % 3]);
        row.record.service = static_cast<uint8_t>(probe % 5 == 0 ? Service::WWW : Service::Knock);
        // The unsigned product wraps at 32 bits, which the generator relies on. The uses below
        // take the high half, as the low bits of such a generator repeat after short cycles.
        noise = noise * 1103515245u + 12345u;
        const int hour = static_cast<int>(inDay / kHour);
        const int32_t evening = hour >= 18 && hour < 23 ? 900 : 0;
        if (Down(day, inDay)) {
            row.record.outcome = ProbeOutcome::TimedOut;
            row.record.code = 10060;
            row.record.roundTrip = -1;
        } else if ((noise >> 16) % 400 == 0) {
            row.record.outcome = ProbeOutcome::LookupFailed;
            row.record.code = 11001;
            row.record.roundTrip = -1;
        } else {
            row.record.outcome = ProbeOutcome::Connected;
            // Gives 350 to 849, and 1250 to 1749 from 18:00 until 23:00.
            row.record.roundTrip = 350 + static_cast<int32_t>((noise >> 16) % 500) + evening;
        }
        out.Add(row);
        ++probe;
    }
    return out.made;
}
