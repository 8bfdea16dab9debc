// The history window's cost over the probe log, in the log folder of the bench's prefix: 31 days of
// about 134,000 rows at a 20 s interval, and one adversarial day file of 200,000 rows each with a
// host of its own. Each is read as a whole (the reader's own speed), worked out (figures, outages)
// and drawn into a bitmap the size of the plot; then the real window reads it in its slices while a
// second thread sends it WM_NULL again and again, as bench/probe_bench.cpp sends the main window
// (the window and the main window share their thread): the time to its rows and the longest answer
// meanwhile. Last, the rows a span holds at its bound, in memory: their sort, figures and plot.
// Prints the figures; the files are deleted again, the settings file put back.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_files.h"
#include "common/file_time.h"
#include "common/text_rules.h"
#include "history/history_window.h"
#include "history/plot_drawing.h"
#include "history/plot_scale.h"
#include "history/probe_log_reader.h"
#include "settings/settings_file.h"
#include "tests/support/sample_log_files.h"

namespace {

constexpr uint64_t kSecond = 10000000;

std::vector<ProbeLogRow> OrdinaryDays(uint64_t start, uint64_t end)
{
    std::vector<ProbeLogRow> rows;
    rows.reserve(140000);
    uint32_t noise = 1;
    const char *const hosts[] = {"example.com", "example.net", "example.org"};
    rows.push_back(SampleMoment(start, ProbeLogKind::Started));
    for (uint64_t when = start + 5 * kSecond; when < end; when += 20 * kSecond) {
        noise = noise * 1103515245u + 12345u;
        bool failed = (noise >> 16) % 97 == 0;
        rows.push_back(SampleProbe(when, failed ? ProbeOutcome::TimedOut : ProbeOutcome::Connected,
                                   failed ? -1 : 1200 + static_cast<int32_t>((noise >> 8) % 900),
                                   hosts[(when / kSecond) % 3]));
    }
    return rows;
}

// One day file of 200,000 rows, each with a host of its own (some 15 MB): a log no copy of the
// program writes, but anyone who can write the folder can. Rows 0.1 s apart round the local noon of
// three days ago, all in that day's file.
std::vector<ProbeLogRow> AdversarialDay(uint64_t end)
{
    std::vector<ProbeLogRow> rows;
    SYSTEMTIME noon;
    uint64_t middle = end - 3 * 86400 * kSecond;
    if (LocalTimeFromTicks(middle, noon)) {
        noon.wHour = 12;
        noon.wMinute = noon.wSecond = noon.wMilliseconds = 0;
        TicksFromLocalTime(noon, middle);
    }
    constexpr int kRows = 200000;
    rows.reserve(kRows);
    const uint64_t first = middle - kRows / 2 * (kSecond / 10);
    for (int index = 0; index < kRows; ++index) {
        char host[40];
        FormatText(host, sizeof host, "host-%06d.adversary.test", index);
        rows.push_back(SampleProbe(first + static_cast<uint64_t>(index) * (kSecond / 10), ProbeOutcome::Connected,
                                   1000 + index % 500, host));
    }
    return rows;
}

// Half as many rows again as a span holds, over the last 30 days, each with a host of its own:
// some 110 MB of day files, every one under the largest size read.
std::vector<ProbeLogRow> BeyondTheBound(uint64_t end)
{
    std::vector<ProbeLogRow> rows;
    const size_t count = kSpanRowsMost + kSpanRowsMost / 2;
    rows.reserve(count);
    const uint64_t first = end - 30ull * 86400 * kSecond;
    const uint64_t step = 30ull * 86400 * kSecond / count;
    for (size_t index = 0; index < count; ++index) {
        char host[40];
        FormatText(host, sizeof host, "host-%07u.bound.test", static_cast<unsigned>(index));
        rows.push_back(
            SampleProbe(first + index * step, ProbeOutcome::Connected, 1000 + static_cast<int32_t>(index % 700), host));
    }
    return rows;
}

// The plot drawn into a bitmap of 1000 by 300 pixels; milliseconds.
double DrawnMs(const SpanRows &rows, uint64_t start, uint64_t end)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 300);
    HGDIOBJ before = SelectObject(memory, bitmap);
    PlotSource source;
    source.rows = &rows;
    source.start = static_cast<int64_t>(start);
    source.end = static_cast<int64_t>(end);
    source.gapLimit = GapLimit(20);
    RECT area = {0, 0, 1000, 300};
    const double t0 = NowMs();
    DrawPlot(memory, area, source, POINT{-1, -1});
    GdiFlush();
    const double drawn = NowMs() - t0;
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return drawn;
}

// The whole read, its figures and outages, its plot: one line of figures.
void ReadWhole(const char *label, uint64_t start, uint64_t end)
{
    const double t0 = NowMs();
    SpanRows span;
    ReadProbeLog(start, end + 1, span);
    const double t1 = NowMs();
    SpanFigures figures = SpanFiguresOf(span, start, end + 1);
    std::vector<SpanOutage> outages = OutagesOf(span, start, end + 1, 3);
    const double t2 = NowMs();
    const double drawn = DrawnMs(span, start, end);
    printf("history: %s: %u rows read in %.1f ms, figures and outages %.1f ms, plot drawn %.1f ms (%u probes, %u "
           "outages)\n",
           label, static_cast<unsigned>(span.Count()), t1 - t0, t2 - t1, drawn, static_cast<unsigned>(figures.probes),
           static_cast<unsigned>(outages.size()));
}

// A second program's look at a window: WM_NULL sent again and again, each round trip timed.
class Look {
  public:
    explicit Look(HWND target)
        : thread_([this, target] {
              while (!stop_) {
                  DWORD_PTR result = 0;
                  const double t0 = NowMs();
                  if (SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) == 0)
                      break;
                  longest_ = std::max(longest_, NowMs() - t0);
                  ++answers_;
                  Sleep(1);
              }
              ended_ = true;
          })
    {}
    void Stop()
    {
        stop_ = true;
        MSG message;
        while (!ended_)
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        thread_.join();
    }
    // After Stop.
    double Longest() const { return longest_; }
    int Answers() const { return answers_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    double longest_ = 0;
    int answers_ = 0;
    std::thread thread_;
};

bool Reading(HWND history)
{
    char note[200] = {};
    GetDlgItemTextA(history, kProbeHistoryNote, note, sizeof note);
    return strcmp(note, "Reading the probe log...") == 0;
}

// The real window over the last 31 days, read in its slices as at its opening; the milliseconds
// until its rows are shown (0 when it could not be made).
double ReadInTheWindow(const char *label)
{
    static ProbeHistory history;
    static ProbeSettings settings;
    const double t0 = NowMs();
    HWND window = ShowProbeHistory(nullptr, history, settings);
    if (window == nullptr) {
        printf("history: %s: the window could not be made\n", label);
        return 0.0;
    }
    const double opened = NowMs() - t0;
    Look look(window);
    MSG message;
    while (Reading(window)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    const double read = NowMs() - t0;
    look.Stop();
    printf("history: %s in the window: opened in %.1f ms, its rows shown after %.1f ms; %d WM_NULL answered "
           "meanwhile, the longest in %.1f ms\n",
           label, opened, read, look.Answers(), look.Longest());
    DestroyWindow(window);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    return read;
}

// The sample rows written in one pass, each day's file opened once for all its rows.
bool Written(const char *label, const std::vector<ProbeLogRow> &rows)
{
    const double t0 = NowMs();
    const bool written = AppendProbeLogRows(rows);
    if (written)
        printf("history: %s: %u rows written in one pass in %.0f ms\n", label, static_cast<unsigned>(rows.size()),
               NowMs() - t0);
    else
        fprintf(stderr, "history_bench: %s could not be written\n", label);
    return written;
}

// A span at its bound, in memory: half as many rows again as it holds, out of order, each with a host
// of its own; the sort and trim that end a read, the figures and outages, and the plot, each as
// one message of the window's thread does them.
void AtTheBound(uint64_t start, uint64_t end)
{
    SpanRows rows;
    const size_t count = kSpanRowsMost + kSpanRowsMost / 2;
    const uint64_t step = (end - start) / count;
    double longest = 0;  // the longest row taken: one whose trim lets the oldest go
    const double t0 = NowMs();
    for (size_t index = 0; index < count; ++index) {
        char host[40];
        FormatText(host, sizeof host, "host-%07u.bound.test", static_cast<unsigned>(index));
        // Two runs interleaved, as two copies writing one folder: out of order.
        const size_t place = index % 2 == 0 ? index / 2 : count / 2 + index / 2;
        const ProbeLogRow row =
            SampleProbe(start + place * step, index % 50 == 0 ? ProbeOutcome::TimedOut : ProbeOutcome::Connected,
                        1000 + static_cast<int32_t>(index % 700), host);
        const double before = NowMs();
        rows.Add(row);
        longest = std::max(longest, NowMs() - before);
    }
    const double t1 = NowMs();
    rows.Sort();
    const double t2 = NowMs();
    SpanFigures figures = SpanFiguresOf(rows, start, end + 1);
    std::vector<SpanOutage> outages = OutagesOf(rows, start, end + 1, 3);
    const double t3 = NowMs();
    const double drawn = DrawnMs(rows, start, end);
    printf("history: at the bound, %u of %llu rows held: taken in %.1f ms (the longest row %.1f ms, a trim), sorted "
           "%.1f ms, figures and outages %.1f ms, plot drawn %.1f ms (%u probes)\n",
           static_cast<unsigned>(rows.Count()), static_cast<unsigned long long>(rows.Total()), t1 - t0, longest,
           t2 - t1, t3 - t2, drawn, static_cast<unsigned>(figures.probes));
    (void)outages;
}

}  // namespace

int main()
{
    BenchSettingsFile kept;
    WriteSettingNumber(Keys::HistorySpan, 3);  // the last 31 days
    const uint64_t end = FileTimeTicksNow();
    const uint64_t start = end - 31ull * 86400 * kSecond;

    ClearProbeLogFolder();
    if (!Written("31 days", OrdinaryDays(start, end)))
        return 1;
    ReadWhole("31 days", start, end);
    const double days = ReadInTheWindow("31 days");
    printf("history: %u bytes a row kept\n", static_cast<unsigned>(sizeof(SpanRow)));

    ClearProbeLogFolder();
    if (!Written("the adversarial day", AdversarialDay(end)))
        return 1;
    ReadWhole("one day file of 200,000 rows each with its own host", start, end);
    const double adversarial = ReadInTheWindow("that day file");
    ClearProbeLogFolder();
    // Rows of the bench's table: the window's rows shown, from its opening.
    printf("11\tProbe History, 31 days, rows shown after (ms)\t%.1f\t-\t-\n", days);
    printf("11\tProbe History, adversarial day, shown after (ms)\t%.1f\t-\t-\n", adversarial);

    AtTheBound(start, end);
    if (!Written("1,500,000 rows past the bound", BeyondTheBound(end)))
        return 1;
    ReadInTheWindow("1,500,000 rows, past the bound,");
    ClearProbeLogFolder();
    return 0;
}
