// The probe history window over a sample session, for the screenshot of tools/screenshot.sh: fifty
// minutes of probes on a slow link, with a run of failures, a few lookups that failed and a gap of
// eight minutes in which the computer was asleep. Writes the window's screen rectangle as
// WIDTHxHEIGHT+LEFT+TOP to the file named, once it has painted, and runs until it is ended.
// Usage: history_sample.exe AREA_FILE
#include <windows.h>

#include <cstdio>

#include "common/file_time.h"
#include "common/text_rules.h"
#include "history/history_window.h"
#include "probe/probe_history.h"

namespace {

ProbeHistory Sample;
ProbeSettings Settings;

void MakeSample()
{
    constexpr uint64_t kSecond = kFileTimeSecond;
    const uint64_t end = FileTimeTicksNow();
    uint64_t when = end - 50 * 60 * kSecond;
    Sample.Clear(when - 5 * kSecond);
    const int jitter[] = {0, 1, 13, 3, 1, 5, 0, 15, 1, 10, 4};
    uint32_t noise = 12345;
    const char *const hosts[] = {"example.com", "example.net", "example.org"};
    for (int probe = 0; when < end - 10 * kSecond; ++probe) {
        ProbeRecord record;
        record.when = when;
        CopyField(record.host, hosts[probe % 3]);
        record.service = probe % 5 == 0 ? 3 : 0;  // WWW every fifth, else Knock
        noise = noise * 1103515245u + 12345u;
        int minute = static_cast<int>((when - (end - 50 * 60 * kSecond)) / (60 * kSecond));
        // A slow link: 140 to 230 ms, busier after the gap.
        record.roundTrip = 1400 + static_cast<int32_t>((noise >> 16) % 900) + (minute > 30 ? 400 : 0);
        if (minute >= 12 && minute < 14) {
            record.outcome = probe % 2 == 0 ? ProbeOutcome::TimedOut : ProbeOutcome::Refused;
            record.code = record.outcome == ProbeOutcome::TimedOut ? 10060 : 10061;
            record.roundTrip = -1;
        } else if (probe == 60 || probe == 95) {
            record.outcome = ProbeOutcome::LookupFailed;
            record.code = 11001;
            record.roundTrip = -1;
        } else if (minute == 48 && probe % 2 == 1) {
            record.outcome = ProbeOutcome::Refused;
            record.code = 10061;
            record.roundTrip = 3;  // the refusal's own round trip
        } else if (probe == 75) {
            record.outcome = ProbeOutcome::ClosedUnanswered;
            record.roundTrip = -1;
        }
        Sample.Add(record);
        int offset = jitter[probe % 11];
        when += static_cast<uint64_t>(20 + (probe % 2 == 0 ? offset : -offset)) * kSecond;
        if (minute == 24 && record.roundTrip >= 0 && Sample.Added() > 70 && Sample.Added() < 80)
            when += 8 * 60 * kSecond;  // asleep
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: history_sample.exe AREA_FILE\n");
        return 2;
    }
    Settings.Interval = 20;
    MakeSample();
    HWND window = ShowProbeHistory(nullptr, Sample, Settings);
    if (window == nullptr)
        return 1;
    SetWindowPos(window, HWND_TOP, 40, 40, 760, 600, SWP_SHOWWINDOW);
    DWORD start = GetTickCount();
    bool written = false;
    MSG message;
    while (IsWindow(window) && GetTickCount() - start < 120000) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (!written && GetTickCount() - start > 1500) {
            RECT area;
            GetWindowRect(window, &area);
            if (FILE *file = fopen(argv[1], "w")) {
                fprintf(file, "%ldx%ld+%ld+%ld\n", area.right - area.left, area.bottom - area.top, area.left, area.top);
                fclose(file);
            }
            written = true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return 0;
}
