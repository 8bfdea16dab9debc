// The history window's cost over 31 days of the probe log: about 134,000 rows at a 20 s interval,
// written to the log folder of the bench's prefix, then read as the window reads them at opening,
// worked out (columns, figures, outages) and drawn into a bitmap the size of the plot. Prints the
// figures; the files are deleted again.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/file_time.h"
#include "history/plot_drawing.h"
#include "history/plot_scale.h"
#include "history/probe_log_reader.h"
#include "tests/support/probe_log_writer.h"

namespace {

double Milliseconds(const LARGE_INTEGER &from, const LARGE_INTEGER &to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // The counter's difference is divided by its frequency, in counts a second: 25,000 counts at
    // 10,000,000 a second give 2.5 ms.
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

}  // namespace

int main()
{
    // Times here are counted in units of 100 ns, so 10,000,000 make a second.
    constexpr uint64_t kSecond = 10000000;
    const uint64_t end = FileTimeTicksNow();
    const uint64_t start = end - 31ull * 86400 * kSecond;
    std::vector<ProbeLogRow> rows;
    // 31 days at 20 s give 133,920 probes, and the Started row makes 133,921, so the vector never
    // grows while it is filled.
    rows.reserve(140000);
    // The fixed seed gives the same failures and times in each run, so that runs can be compared.
    uint32_t noise = 1;
    const char *const hosts[] = {"example.com", "example.net", "example.org"};
    rows.push_back(SampleMoment(start, ProbeLogKind::Started));
    for (uint64_t when = start + 5 * kSecond; when < end; when += 20 * kSecond) {
        // Unsigned arithmetic wraps at 32 bits. The first step gives 1103527590: shifted by 16 it
        // is 16838, which leaves 57 modulo 97, so that probe connects, with the value 1200 + 554 =
        // 1754.
        noise = noise * 1103515245u + 12345u;
        bool failed = (noise >> 16) % 97 == 0;
        rows.push_back(SampleProbe(when, failed ? ProbeOutcome::TimedOut : ProbeOutcome::Connected,
                                   failed ? -1 : 1200 + static_cast<int32_t>((noise >> 8) % 900),
                                   hosts[(when / kSecond) % 3]));
    }
    // Rows left in the folder would be read along with the sample.
    ClearProbeLogFolder();
    if (!AppendProbeLogRows(rows)) {
        fprintf(stderr, "history_bench: the sample log could not be written\n");
        return 1;
    }

    LARGE_INTEGER t0 = Now();
    SpanRows span;
    ReadProbeLog(start, end + 1, span);
    LARGE_INTEGER t1 = Now();
    SpanFigures figures = SpanFiguresOf(span, start, end + 1);
    std::vector<SpanOutage> outages = OutagesOf(span, start, end + 1, 3);
    LARGE_INTEGER t2 = Now();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and
    // one compatible with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 300);
    HGDIOBJ before = SelectObject(memory, bitmap);
    PlotSource source;
    source.rows = &span;
    source.start = static_cast<int64_t>(start);
    source.end = static_cast<int64_t>(end);
    source.gapLimit = GapLimit(20);
    RECT area = {0, 0, 1000, 300};
    DrawPlot(memory, area, source, POINT{-1, -1});
    // GDI may batch drawing calls; flushing them first counts their work before t3.
    GdiFlush();
    LARGE_INTEGER t3 = Now();
    // A bitmap cannot be deleted while it is selected into a context.
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ClearProbeLogFolder();

    printf("history: 31 days, %u rows read (%u written), %u probes, %u outages\n", static_cast<unsigned>(span.Count()),
           static_cast<unsigned>(rows.size()), static_cast<unsigned>(figures.probes),
           static_cast<unsigned>(outages.size()));
    printf("history: read %.1f ms, figures and outages %.1f ms, plot drawn %.1f ms, in all %.1f ms\n",
           Milliseconds(t0, t1), Milliseconds(t1, t2), Milliseconds(t2, t3), Milliseconds(t0, t3));
    printf("history: %u bytes a row kept\n", static_cast<unsigned>(sizeof(SpanRow)));
    return 0;
}
