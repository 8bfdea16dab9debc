// The probe history window over a sample week, for the screenshot of tools/screenshot.sh: seven
// days of the probe log on a slow link, probing by day and asleep each night, with a few outages,
// an evening the program did not run, and the window showing the last 7 days. Writes the log into
// the prefix's log folder, and the window's screen rectangle as WIDTHxHEIGHT+LEFT+TOP to the file
// named, once it has painted; runs until it is ended.
// Usage: history_sample.exe AREA_FILE
#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/file_time.h"
#include "common/text_rules.h"
#include "history/history_window.h"
#include "probe/probe_history.h"
#include "settings/settings_file.h"
#include "tests/support/probe_log_writer.h"

namespace {

ProbeHistory Sample;
ProbeSettings Settings;

constexpr uint64_t kSecond = kFileTimeSecond;
constexpr uint64_t kHour = 3600 * kSecond;

void MakeSample()
{
    const uint64_t end = FileTimeTicksNow() / kSecond * kSecond;
    const uint64_t start = end - 7 * 24 * kHour;
    std::vector<ProbeLogRow> rows;
    const char *const hosts[] = {"example.com", "example.net", "example.org"};
    uint32_t noise = 12345;
    rows.push_back(SampleMoment(start, ProbeLogKind::Started));
    rows.push_back(SampleMoment(start + 2 * kSecond, ProbeLogKind::Go));
    int probe = 0;
    for (uint64_t when = start + 5 * kSecond; when < end - 30 * kSecond; when += 60 * kSecond, ++probe) {
        const int hour = static_cast<int>((when - start) / kHour);
        const int day = hour / 24, ofDay = hour % 24;
        // Asleep each night from the eighth hour to the fifteenth of each day of the sample.
        if (ofDay == 8 && (when - start) % kHour < 60 * kSecond) {
            rows.push_back(SampleMoment(when, ProbeLogKind::Sleep));
            rows.push_back(SampleMoment(when + 7 * kHour, ProbeLogKind::Wake));
            when += 7 * kHour;
            continue;
        }
        // The fourth day's evening: stopped, the program ended, started again four hours later.
        if (day == 3 && ofDay == 20 && (when - start) % kHour < 60 * kSecond) {
            rows.push_back(SampleMoment(when, ProbeLogKind::Stop));
            rows.push_back(SampleMoment(when + 4 * kHour, ProbeLogKind::Started));
            rows.push_back(SampleMoment(when + 4 * kHour + 2 * kSecond, ProbeLogKind::Go));
            when += 4 * kHour;
            continue;
        }
        noise = noise * 1103515245u + 12345u;
        const int minute = static_cast<int>((when - start) % kHour / (60 * kSecond));
        // Slower in the busy hours, as a shared line is.
        int32_t trip = 1400 + static_cast<int32_t>((noise >> 16) % 900) + (ofDay >= 2 && ofDay < 6 ? 1200 : 0);
        ProbeOutcome outcome = ProbeOutcome::Connected;
        int32_t code = 0;
        // Outages: day 2 at hour 3 for 9 minutes, day 5 at hour 18 for 25 minutes, day 6 at hour 1 for 4.
        if ((day == 1 && ofDay == 3 && minute >= 10 && minute < 19) ||
            (day == 4 && ofDay == 18 && minute >= 30 && minute < 55) || (day == 5 && ofDay == 1 && minute < 4)) {
            outcome = day == 4 && minute % 3 == 0 ? ProbeOutcome::LookupFailed : ProbeOutcome::TimedOut;
            code = outcome == ProbeOutcome::LookupFailed ? 11001 : 10060;
            trip = -1;
        } else if ((noise >> 8) % 150 == 0) {
            outcome = ProbeOutcome::Refused;  // a lone failure now and then
            code = 10061;
            trip = 3;
        }
        rows.push_back(SampleProbe(when, outcome, trip, hosts[probe % 3], code));
    }
    ClearProbeLogFolder();
    AppendProbeLogRows(rows);
    WriteSettingNumber(Keys::HistorySpan, 2);  // the last 7 days
    Sample.Clear(0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: history_sample.exe AREA_FILE\n");
        return 2;
    }
    Settings.Interval = 60;
    MakeSample();
    HWND window = ShowProbeHistory(nullptr, Sample, Settings);
    if (window == nullptr)
        return 1;
    SetWindowPos(window, HWND_TOP, 40, 20, 820, 660, SWP_SHOWWINDOW);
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
