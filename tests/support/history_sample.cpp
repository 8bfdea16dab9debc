// The probe history window over a sample week, for the screenshot of tools/screenshot.sh: seven
// days of the probe log on a slow link, probing by day and asleep each night, with a few outages,
// an evening the program did not run, and the window showing the last 7 days. Writes the log into
// the prefix's log folder, and the window's screen rectangle as WIDTHxHEIGHT+LEFT+TOP to the file
// named, once it has painted; runs until it is ended.
// Usage: history_sample.exe AREA_FILE
#include <windows.h>

#include <cstdio>

#include "common/dpi.h"
#include "common/file_time.h"
#include "history/history_window.h"
#include "probe/probe_history.h"
#include "settings/settings_file.h"
#include "tests/support/probe_log_sample.h"

namespace {

ProbeHistory Sample;
ProbeSettings Settings;

void MakeSample()
{
    WriteSampleProbeLog(7, FileTimeTicksNow(), 60);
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
    // The size of the screenshot at 100 %, scaled to the dpi, as far as the screen holds it.
    const int dpi = DpiOf(window);
    RECT work = {0, 0, 1024, 768};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int left = ScaledForDpi(40, dpi), top = ScaledForDpi(20, dpi);
    int width = ScaledForDpi(820, dpi), height = ScaledForDpi(660, dpi);
    if (width > work.right - left)
        width = work.right - left;
    if (height > work.bottom - top)
        height = work.bottom - top;
    SetWindowPos(window, HWND_TOP, left, top, width, height, SWP_SHOWWINDOW);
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
