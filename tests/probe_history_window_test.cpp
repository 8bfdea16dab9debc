// The probe history window as the system menu opens it: one window brought forward, live while
// probing goes on against loopback servers, the list copied with Ctrl+C and saved as CSV through the
// file picker's seam, and its size and place kept for the next opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/main_dialog.h"
#include "common/dpi.h"
#include "common/file_time.h"
#include "common/local_time.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/wide_text.h"
#include "history/history_export.h"
#include "history/history_window.h"
#include "history/plot_control.h"
#include "history/plot_scale.h"
#include "history/probe_span.h"
#include "probe/probe_log_files.h"
#include "probe/winsock_texts.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"
#include "tests/support/sample_log_files.h"
#include "tests/support/text_fit.h"

namespace {

constexpr const char kCaption[] = "TetherPro32 - Probe History";
constexpr int kPlot = 1;
constexpr int kList = 3;
constexpr int kCopy = 4;
constexpr int kSave = 5;
constexpr int kFigures = 2;
constexpr int kOutages = 6;
constexpr int kSpanChoice = 8;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED, which the headers declare for later Windows only
constexpr int kNote = 9;
constexpr int kReport = 12;
constexpr const char kReading[] = "Reading the probe log...";

// What the file picker was asked and how it answers: the wide picker, so a name of any letters.
struct PickerScript {
    int calls = 0;
    std::wstring answer;  // empty: the user cancels
    DWORD flags = 0;
    std::wstring offered;
};
// Global because the picker's callback has no parameter through which a test could hand it a
// context.
PickerScript Picker;

BOOL WINAPI AnswerSave(LPOPENFILENAMEW record)
{
    ++Picker.calls;
    Picker.flags = record->Flags;
    Picker.offered = record->lpstrFile;
    if (Picker.answer.empty() || Picker.answer.size() >= record->nMaxFile)
        return FALSE;
    wcscpy(record->lpstrFile, Picker.answer.c_str());
    return TRUE;
}

// A path of the code page, wide.
std::wstring Widened(const std::string &path)
{
    wchar_t wide[MAX_PATH];
    return AnsiToWide(path.c_str(), wide, MAX_PATH) ? wide : L"";
}

// Passed by address through the enumeration's LPARAM; the callback counts into it.
struct CaptionSearch {
    const char *caption;
    int found;
};

// Returns TRUE even after a match, so the enumeration runs to its end and a second window with the
// same caption would be counted. Hidden windows do not count.
BOOL CALLBACK CountCaptioned(HWND window, LPARAM extra)
{
    auto &search = *reinterpret_cast<CaptionSearch *>(extra);
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    if (IsWindowVisible(window) && lstrcmpA(text, search.caption) == 0)
        ++search.found;
    return TRUE;
}

// Looks at the windows of the calling thread, so it counts windows this test run created and not
// those of another program on the desktop.
int WindowsCaptioned(const char *caption)
{
    CaptionSearch search{caption, 0};
    EnumThreadWindows(GetCurrentThreadId(), CountCaptioned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Serves both lists: the probes unless another control number is given.
int ListCount(HWND history, int list = kList)
{
    return static_cast<int>(SendDlgItemMessageA(history, list, LB_GETCOUNT, 0, 0));
}

// A row of a list as the window draws it (the lists hold no text of their own).
std::string ListRow(int list, size_t index)
{
    char text[256];
    ProbeHistoryListText(list, index, text, sizeof text);
    return text;
}

// The record's time as the list shows it: local, to the second (worked out apart from the window's own conversion).
std::string Shown(uint64_t when)
{
    // A FILETIME is two 32-bit halves, the low one first. The first cast drops the upper half and
    // the shift brings it down.
    FILETIME utc{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    FILETIME local;
    SYSTEMTIME time;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &time);
    char text[32];
    FormatText(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
               time.wMinute, time.wSecond);
    return text;
}

// The moment in UTC, as the exported rows write it beside the local time.
std::string Utc(uint64_t when)
{
    FILETIME utc{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    SYSTEMTIME time;
    FileTimeToSystemTime(&utc, &time);
    char text[32];
    FormatText(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
               time.wMinute, time.wSecond);
    return text;
}

// The zone's offset from UTC now, as the exported headers name it: "UTC+01:00".
std::string ZoneNow()
{
    const uint64_t now = FileTimeTicksNow();
    FILETIME utc{static_cast<DWORD>(now), static_cast<DWORD>(now >> 32)}, local;
    FileTimeToLocalFileTime(&utc, &local);
    const int64_t minutes =
        (static_cast<int64_t>((static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime) -
         static_cast<int64_t>(now)) /
        600000000;
    char text[16];
    FormatText(text, sizeof text, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+', static_cast<int>(std::abs(minutes) / 60),
               static_cast<int>(std::abs(minutes) % 60));
    return text;
}

// A cell with a comma, as a CSV file writes it.
std::string Cell(const std::string &text, char separator)
{
    return separator == ',' && text.find(',') != std::string::npos ? "\"" + text + "\"" : text;
}

// The exported probes' header: the local time named with its zone, then the time in UTC.
std::string ProbeHeader(char separator)
{
    std::string s(1, separator);
    return Cell("time (local, " + ZoneNow() + ")", separator) + s + "time (UTC)" + s + "host" + s + "service" + s +
        "outcome" + s + "code" + s + "round trip (ms)\r\n";
}

std::string OutageHeader(char separator)
{
    std::string s(1, separator);
    return Cell("start (local, " + ZoneNow() + ")", separator) + s + "start (UTC)" + s +
        Cell("end (local, " + ZoneNow() + ")", separator) + s + "end (UTC)" + s + "length" + s + "failed probes" + s +
        "first error" + s + "where it broke\r\n";
}

// A row as the list shows it, exported: the moment's UTC time after its local time.
std::string Exported(const std::string &shown, uint64_t when, char separator)
{
    const size_t first = shown.find(separator);
    return shown.substr(0, first) + separator + Utc(when) + shown.substr(first);
}

// The clipboard owns the memory behind the handle, so it is locked, copied and unlocked but not
// freed. The result is empty when the clipboard holds no text.
std::string ClipboardText()
{
    std::string text;
    // A text that no test expects, so a clipboard held by another program shows up as itself in
    // the failure message.
    if (!OpenClipboard(nullptr))
        return "<no clipboard>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char *bytes = static_cast<const char *>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The tests put a known word here before each copy. A copy that does nothing then leaves that word
// behind, and the text of an earlier copy cannot pass for a new one.
void PutOnClipboard(const char *text)
{
    if (!OpenClipboard(nullptr))
        return;
    // Emptying makes this thread's opening the clipboard's owner and drops the other formats
    // before new data is set.
    EmptyClipboard();
    // The clipboard takes movable memory, and CF_TEXT needs the terminating zero, hence the one
    // byte more.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    memcpy(GlobalLock(block), text, strlen(text) + 1);
    GlobalUnlock(block);
    // Once this succeeds the block belongs to the system, so it is not freed here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

class ProbeHistoryWindowTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Picker = PickerScript{};
        Platform.GetSaveFileNameW = AnswerSave;
        ClearProbeLogFolder();
    }
    void TearDown() override
    {
        ClearProbeLogFolder();
        ProgramTest::TearDown();
    }
    HWND Open()
    {
        SendMessageA(App.window, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
        DrainMessages();
        return ProbeHistoryWindow();
    }
    // The ticks of every second, through the main window, up to the next due probe.
    static void TicksToTheNextProbe()
    {
        const DWORD due = App.core.schedule.NextProbeTick;
        while (static_cast<int32_t>(due - Seen.tick) > 0) {
            Seen.tick += 1000;
            SendMessageA(App.window, WM_TIMER, 1, 0);
        }
    }
    // The next due probe, pumped until it has closed; the history window does not look meanwhile.
    static bool NextProbeClosed()
    {
        const uint32_t before = App.core.history.TotalAdded();
        TicksToTheNextProbe();
        return ProbeClosedSince(before);
    }
    // Go, and the probe its first tick makes at once, pumped until it has closed; the history
    // window does not look meanwhile.
    static bool GoProbeClosed(HWND window)
    {
        const uint32_t before = App.core.history.TotalAdded();
        SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
        return ProbeClosedSince(before);
    }
    static bool ProbeClosedSince(uint32_t before)
    {
        const HWND history = ProbeHistoryWindow();
        return PumpWatching([history](MSG &message) { return message.hwnd != history || message.message != WM_TIMER; },
                            [before] { return App.core.history.TotalAdded() > before && !App.core.AnyProbeActive(); });
    }
    // This start's row, as the window shows and exports it: the window takes every row of the log
    // from the core, this start's among them, also when its file was deleted.
    static uint64_t StartedWhen()
    {
        for (size_t age = 0; age < App.core.history.MomentsHeld(); ++age)
            if (App.core.history.NewestMoment(age).kind == ProbeLogKind::Started)
                return App.core.history.NewestMoment(age).when;
        return 0;
    }
    static std::string StartedRow(char separator)
    {
        std::string s(1, separator);
        return Shown(StartedWhen()) + s + s + s + "started" + s + s + "\r\n";
    }
    static std::string ExportedStartedRow(char separator)
    {
        return Exported(StartedRow(separator), StartedWhen(), separator);
    }
    // Three probes of a session whose times the test knows, ten minutes ago (inside the last hour
    // the window shows): connected, refused, connected.
    uint64_t known = 0;
    uint64_t Known(int seconds) const { return known + static_cast<uint64_t>(seconds) * 10000000; }
    void KnownSession()
    {
        known = FileTimeTicksNow() / 10000000 * 10000000 - 600ull * 10000000;
        App.core.history.Clear(Known(0));
        ProbeRecord record;
        CopyField(record.host, "host.tether.test");
        record.service = 1;  // DayTime
        record.when = Known(20);
        record.roundTrip = 12;
        App.core.history.Add(record);
        record.when = Known(41);
        record.outcome = ProbeOutcome::Refused;
        record.code = 10061;
        record.roundTrip = 3;
        CopyField(record.host, "a,b");
        App.core.history.Add(record);
        record.when = Known(62);
        record.outcome = ProbeOutcome::Connected;
        record.code = 0;
        record.roundTrip = 1234;
        CopyField(record.host, "host.tether.test");
        App.core.history.Add(record);
    }
    std::string KnownRows(char separator)
    {
        std::string s(1, separator);
        return ProbeHeader(separator) + ExportedStartedRow(separator) + Shown(Known(62)) + s + Utc(Known(62)) + s +
            "host.tether.test" + s + "DayTime" + s + "connected" + s + s + "123.4\r\n" + Shown(Known(41)) + s +
            Utc(Known(41)) + s + (separator == ',' ? "\"a,b\"" : "a,b") + s + "DayTime" + s + "refused" + s + "10061" +
            s + "0.3\r\n" + Shown(Known(20)) + s + Utc(Known(20)) + s + "host.tether.test" + s + "DayTime" + s +
            "connected" + s + s + "1.2\r\n";
    }
};

TEST_F(ProbeHistoryWindowTest, OpensOnceAndUpdatesWhileProbingGoesOnThenCloses)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(knock);
    WriteSettings("[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=99\r\n");
    HWND window = OpenMainDialog();
    ClearProbeLogFolder();  // this start's row from the core alone, not from its file
    HMENU menu = GetSystemMenu(window, FALSE);
    char text[64] = {};
    GetMenuStringA(menu, IDM_TETHER_HISTORY, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Probe &History...");

    HWND history = Open();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(WindowsCaptioned(kCaption), 1);
    LONG style = GetWindowLongA(history, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME) << "resizable";
    EXPECT_TRUE(IsWindowEnabled(window)) << "not modal: the main window goes on taking input";
    EXPECT_EQ(ListCount(history), 1);
    EXPECT_EQ(ListRow(kList, 0) + "\r\n", StartedRow('\t')) << "this start, from the core";
    SetForegroundWindow(window);
    EXPECT_EQ(Open(), history) << "opening again brings the one window forward";
    EXPECT_EQ(WindowsCaptioned(kCaption), 1);
    EXPECT_EQ(GetForegroundWindow(), history);

    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);  // its first tick probes at once
    for (int probe = 1; probe <= 2; ++probe) {
        if (probe > 1)
            TicksToTheNextProbe();
        // This start and the session's Go as rows of their own, then its probes.
        ASSERT_TRUE(PumpUntil([&] { return ListCount(history) == probe + 2; })) << "probe " << probe;
    }
    EXPECT_TRUE(App.core.Probing());
    const std::string first = ListRow(kList, 0), second = ListRow(kList, 1), go = ListRow(kList, 2);
    EXPECT_NE(first.find("\t127.0.0.1\tKnock\tconnected\t"), std::string::npos) << "newest first: " << first;
    EXPECT_NE(second.find("\t127.0.0.1\tWWW\tconnected\t"), std::string::npos) << second;
    EXPECT_NE(go.find("\t\t\tgo\t"), std::string::npos) << go;
    EXPECT_NE(ListRow(kList, 3).find("\t\t\tstarted\t"), std::string::npos) << ListRow(kList, 3);
    EXPECT_EQ(ControlText(history, kFigures).rfind("Probes 2    Failures 0    Loss 0.0 %", 0), 0u)
        << ControlText(history, kFigures);

    SendMessageA(history, WM_CLOSE, 0, 0);
    DrainMessages();
    EXPECT_EQ(ProbeHistoryWindow(), nullptr);
    EXPECT_FALSE(IsWindow(history));
    EXPECT_TRUE(App.core.Probing()) << "probing goes on";
    TicksToTheNextProbe();
    ASSERT_TRUE(PumpUntil([] { return App.core.history.Count() == 3; })) << "and the records with it";
    history = Open();
    EXPECT_EQ(ListCount(history), 5) << "opened again, it shows the session so far, from the log, and this start";
    EXPECT_NE(ListRow(kList, 3).find("\tgo\t"), std::string::npos) << ListRow(kList, 3);
    EXPECT_NE(ListRow(kList, 4).find("\tstarted\t"), std::string::npos) << ListRow(kList, 4);
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);  // Go is disabled while probing: nothing
    SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    ASSERT_TRUE(PumpUntil([&] { return ListCount(history) == 8; }))
        << "Go begins a new session: its Stop, Go and Go's probe on top of the earlier probes, which stay in the span";
    EXPECT_NE(ListRow(kList, 0).find("\t127.0.0.1\tWWW\tconnected\t"), std::string::npos) << ListRow(kList, 0);
    EXPECT_NE(ListRow(kList, 1).find("\tgo\t"), std::string::npos) << ListRow(kList, 1);
    EXPECT_NE(ListRow(kList, 2).find("\tstop\t"), std::string::npos) << ListRow(kList, 2);
    SendMessageA(window, WM_COMMAND, IDC_TETHER_EXIT, 0);
    EXPECT_EQ(ProbeHistoryWindow(), nullptr) << "Exit closes it";
}

// The lists as they stand, newest first.
std::vector<std::string> ListRows(HWND history, int list)
{
    std::vector<std::string> rows;
    for (int index = 0; index < ListCount(history, list); ++index)
        rows.push_back(ListRow(list, static_cast<size_t>(index)));
    return rows;
}

bool AnyRowHas(const std::vector<std::string> &rows, const std::string &text)
{
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string &row) { return row.find(text) != std::string::npos; });
}

constexpr const char kRefusedProbes[] =
    "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=99\r\n[Special]\r\nOutageAfter=2\r\n";

// Open, the window takes every row the log takes as it comes: a refused probe, a sleep of 40 s, one
// more refused probe is no outage still down through the night, but a sleep and a wake between two
// failures; and closed and opened again it shows the same rows and outages. The sleep told by the
// system, and one found from the ticks (dated back to the last tick before it).
TEST_F(ProbeHistoryWindowTest, OpenItShowsTheSleepItShowsReopened)
{
    struct Row {
        const char *label;
        bool told;
    } rows[] = {{"a sleep the system tells", true}, {"a sleep found from 40 s without a tick", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ClearProbeLogFolder();
        WriteSettings(kRefusedProbes);  // no server: every probe refused; two in a row an outage
        HWND window = OpenMainDialog();
        HWND history = Open();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(GoAndItsProbe(window));
        ASSERT_EQ(App.core.history.Newest(0).outcome, ProbeOutcome::Refused) << "nothing listens on 127.0.0.1";
        if (row.told) {
            SendMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            Seen.tick += 40000;
            SendMessageA(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
        } else {
            Seen.tick += 40000;
            SendMessageA(window, WM_TIMER, 1, 0);
        }
        ASSERT_TRUE(NextProbeClosed());
        ASSERT_EQ(App.core.history.Newest(0).outcome, ProbeOutcome::Refused);
        // This start, Go, the two probes, the sleep and the wake.
        EXPECT_TRUE(PumpUntil([&] { return ListCount(history) == 6; })) << ListCount(history);
        const std::vector<std::string> open = ListRows(history, kList), outages = ListRows(history, kOutages);
        EXPECT_TRUE(AnyRowHas(open, "\t\t\tsleep\t"));
        EXPECT_TRUE(AnyRowHas(open, "\t\t\twake\t"));
        EXPECT_TRUE(outages.empty()) << "no outage through the sleep: " << (outages.empty() ? "" : outages[0]);

        SendMessageA(history, WM_CLOSE, 0, 0);
        DrainMessages();
        history = Open();
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(ListRows(history, kList), open) << "reopened: the rows from the files, each once";
        EXPECT_EQ(ListRows(history, kOutages), outages);
        CloseMainDialog();
    }
}

// The computer's clock as the test keeps it, read through the clock seam: still between two moves.
int64_t HeldClockMs = 0;
void WINAPI ReadHeldClock(LPFILETIME now)
{
    const uint64_t ticks = static_cast<uint64_t>(HeldClockMs) * 10000ULL;
    now->dwLowDateTime = static_cast<DWORD>(ticks);
    now->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}
// The computer's clock held at the real time now, until the test moves it (the fixture's end
// gives the real clock back).
void HoldTheClockAtNow()
{
    FILETIME real;
    ::GetSystemTimeAsFileTime(&real);
    HeldClockMs = static_cast<int64_t>(FileTimeTicks(real) / 10000ULL);
    Platform.GetSystemTimeAsFileTime = ReadHeldClock;
}

// Where the clock meets the open window: rows of one millisecond keep the order the log gave them
// (Go, the probe Stop closes, Stop), and a clock set back brings rows the span let go of back into
// it. Either way the open window shows what a reopened one reads.
TEST_F(ProbeHistoryWindowTest, WhatTheOpenWindowShowsAsTheClockGoesIsWhatItReadsReopened)
{
    struct Row {
        const char *label;
        bool openFirst;     // the window open before Go: it takes the rows from the core as they come
        int64_t forwardMs;  // the clock moved on before the window opens, and set back after
    } rows[] = {
        {"a clock that stands still: Go, its probe and Stop in one millisecond", true, 0},
        {"a clock two hours ahead at the opening, then set back", false, 2 * 3600 * 1000LL},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ClearProbeLogFolder();
        HoldTheClockAtNow();
        WriteSettings(kRefusedProbes);
        HWND window = OpenMainDialog();
        HWND history = row.openFirst ? Open() : nullptr;
        ASSERT_TRUE(GoProbeClosed(window));
        SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
        DrainMessages();
        HeldClockMs += row.forwardMs;
        if (!row.openFirst)
            history = Open();
        ASSERT_NE(history, nullptr);
        HeldClockMs -= row.forwardMs;
        SendMessageA(history, WM_TIMER, 1, 0);  // its refresh, as its timer brings it
        const std::vector<std::string> open = ListRows(history, kList);
        EXPECT_EQ(open.size(), 4u) << "this start, Go, the probe, Stop";
        SendMessageA(history, WM_CLOSE, 0, 0);
        DrainMessages();
        history = Open();
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(ListRows(history, kList), open) << "reopened";
        CloseMainDialog();
    }
}

// A script's /stop and /go in the millisecond of the Go before: two Go rows of one millisecond, the
// second not taken for the first, open as reopened.
TEST_F(ProbeHistoryWindowTest, TwoMomentsOfAKindInOneMillisecondAreTwoRows)
{
    HoldTheClockAtNow();
    WriteSettings(kRefusedProbes);
    HWND window = OpenMainDialog();
    ASSERT_TRUE(GoProbeClosed(window));
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    const uint32_t before = App.core.history.TotalAdded();
    SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    ASSERT_TRUE(ProbeClosedSince(before));  // the second Go's probe, made at once
    SendMessageA(history, WM_TIMER, 1, 0);
    const std::vector<std::string> open = ListRows(history, kList);
    ASSERT_EQ(open.size(), 6u) << "this start, Go, its probe, Stop, Go, its probe";
    EXPECT_NE(open[1].find("\t\t\tgo\t"), std::string::npos) << open[1];
    EXPECT_NE(open[2].find("\t\t\tstop\t"), std::string::npos) << open[2];
    EXPECT_NE(open[4].find("\t\t\tgo\t"), std::string::npos) << open[4];
    SendMessageA(history, WM_CLOSE, 0, 0);
    DrainMessages();
    history = Open();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(ListRows(history, kList), open) << "reopened";
    SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
}

// A probe that closes, then Stop and a quick Go before the window looks again: the probe, the Stop
// and the Go all come, though the Go began a new session; as they read reopened.
TEST_F(ProbeHistoryWindowTest, WhatComesBetweenTwoLooksAcrossStopAndGoIsKept)
{
    WriteSettings(kRefusedProbes);
    HWND window = OpenMainDialog();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(GoProbeClosed(window));
    ASSERT_EQ(ListCount(history), 1) << "the window has not looked since Go and its probe";
    SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
    ASSERT_TRUE(GoProbeClosed(window));
    SendMessageA(history, WM_TIMER, 1, 0);  // its refresh, as its timer brings it
    ASSERT_EQ(ListCount(history), 6) << "this start, Go, its probe, Stop, Go and its probe";
    const std::vector<std::string> open = ListRows(history, kList);
    EXPECT_NE(open[0].find("\t127.0.0.1\tWWW\trefused\t10061\t"), std::string::npos) << open[0];
    EXPECT_NE(open[1].find("\t\t\tgo\t"), std::string::npos) << open[1];
    EXPECT_NE(open[2].find("\t\t\tstop\t"), std::string::npos) << open[2];
    EXPECT_NE(open[3].find("\t127.0.0.1\tWWW\trefused\t10061\t"), std::string::npos) << open[3];
    EXPECT_NE(open[4].find("\t\t\tgo\t"), std::string::npos) << open[4];
    SendMessageA(history, WM_CLOSE, 0, 0);
    DrainMessages();
    history = Open();
    EXPECT_EQ(ListRows(history, kList), open) << "reopened";
}

TEST_F(ProbeHistoryWindowTest, CtrlCCopiesTheListAsTabSeparatedText)
{
    OpenMainDialog();
    KnownSession();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(ListCount(history), 4) << "the three probes under this start";
    PutOnClipboard("before");
    SetFocus(GetDlgItem(history, kList));
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PressKey(App.window, 'C');  // handed on as the main window's modal loop hands it
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(ClipboardText(), KnownRows('\t'));

    PutOnClipboard("before");
    PressKey(App.window, 'C');
    EXPECT_EQ(ClipboardText(), "before") << "C alone copies nothing";
    Click(history, kCopy);
    EXPECT_EQ(ClipboardText(), KnownRows('\t')) << "the Copy button does what Ctrl+C does";
    PutOnClipboard("before");
    PressAltLetter(App.window, 'c');  // Alt+C, the button's underlined letter
    EXPECT_EQ(ClipboardText(), KnownRows('\t'));

    // The keyboard alone: Tab goes round the lists, the span's choice, its steps and the buttons, top to
    // bottom, left to right; Esc closes.
    SetFocus(GetDlgItem(history, kList));
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kSpanChoice));
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, 10)) << "Earlier (Later is off at now)";
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kReport));
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kCopy));
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kSave));
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kOutages));
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kList));
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PressKey(App.window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kOutages)) << "Shift+Tab goes back";
    PressKey(App.window, VK_TAB);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kSave));
    PressKey(App.window, VK_RETURN);
    EXPECT_EQ(Picker.calls, 1) << "Enter presses the focused button";
    PressKey(App.window, VK_ESCAPE);
    DrainMessages();
    EXPECT_EQ(ProbeHistoryWindow(), nullptr);
}

// Copy takes the rows chosen (Shift and Ctrl choose several), every row when none is; the buttons
// say which list they take; the rows chosen stay chosen as new probes come in above them.
TEST_F(ProbeHistoryWindowTest, CopyTakesTheRowsChosenAndTheButtonsSayWhichList)
{
    OpenMainDialog();
    KnownSession();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(ListCount(history), 4);
    SetFocus(GetDlgItem(history, kOutages));
    EXPECT_EQ(ControlText(history, kCopy), "&Copy outages");
    EXPECT_EQ(ControlText(history, kSave), "&Save outages...");
    SetFocus(GetDlgItem(history, kList));
    EXPECT_EQ(ControlText(history, kCopy), "&Copy probes");
    EXPECT_EQ(ControlText(history, kSave), "&Save probes...");

    const std::string s = "\t";
    const std::string newest =
        Shown(Known(62)) + s + Utc(Known(62)) + s + "host.tether.test\tDayTime\tconnected\t\t123.4\r\n";
    const std::string oldest =
        Shown(Known(20)) + s + Utc(Known(20)) + s + "host.tether.test\tDayTime\tconnected\t\t1.2\r\n";
    struct Row {
        const char *label;
        std::vector<int> items;
        std::string copied;
    } rows[] = {{"none chosen: every row", {}, KnownRows('\t')},
                {"one", {1}, ProbeHeader('\t') + newest},
                {"two apart, in the list's order", {3, 1}, ProbeHeader('\t') + newest + oldest}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        SendDlgItemMessageA(history, kList, LB_SETSEL, FALSE, -1);
        for (int item : row.items)
            SendDlgItemMessageA(history, kList, LB_SETSEL, TRUE, item);
        PutOnClipboard("before");
        Click(history, kCopy);
        EXPECT_EQ(ClipboardText(), row.copied);
    }
    // A newer probe comes in above: the two rows chosen are still the ones chosen.
    ProbeRecord record;
    CopyField(record.host, "host.tether.test");
    record.when = Known(83);
    record.roundTrip = 40;
    App.core.history.Add(record);
    ASSERT_TRUE(PumpUntil([&] { return ListCount(history) == 5; }));
    PutOnClipboard("before");
    Click(history, kCopy);
    EXPECT_EQ(ClipboardText(), ProbeHeader('\t') + newest + oldest);
}

// Into the test's folder, and into a folder named in Cyrillic (Отчёты), which the code page cannot
// write: the picker and the file are wide.
TEST_F(ProbeHistoryWindowTest, SaveWritesTheListAsCsvThroughThePicker)
{
    OpenMainDialog();
    KnownSession();
    HWND history = Open();
    ASSERT_NE(history, nullptr);

    Click(history, kSave);  // the user cancels
    EXPECT_EQ(Picker.calls, 1);
    EXPECT_EQ(Picker.offered, L"probe-history.csv");
    EXPECT_TRUE(Picker.flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(Picker.flags & OFN_NOCHANGEDIR) << "the log and the IP file stay where they are";
    EXPECT_FALSE(FileExists(directory + "\\probe-history.csv"));

    const std::wstring here = Widened(directory);
    ASSERT_FALSE(here.empty());
    const std::wstring reports = here + L"\\\u041e\u0442\u0447\u0451\u0442\u044b";
    ASSERT_TRUE(CreateDirectoryW(reports.c_str(), nullptr));
    for (const std::wstring &folder : {here, reports}) {
        SCOPED_TRACE(InCodePage(folder));
        Seen.boxes.clear();
        Picker.answer = folder + L"\\saved.csv";
        Click(history, kSave);
        EXPECT_TRUE(Seen.boxes.empty()) << Seen.boxes[0].text;
        EXPECT_EQ(ReadFileBytes(Picker.answer), KnownRows(','));
        const std::wstring saved = Picker.answer;
        Picker.answer.clear();
        Click(history, kSave);
        EXPECT_EQ(Picker.offered, saved) << "the name last saved, whole";

        Picker.answer = folder + L"\\no such folder\\saved.csv";
        Click(history, kSave);
        ASSERT_EQ(Seen.boxes.size(), 1u) << "a file that cannot be written says so";
        EXPECT_EQ(Seen.boxes[0].caption, kCaption);
        EXPECT_EQ(
            Seen.boxes[0].text.rfind("The probe history could not be saved to " + InCodePage(Picker.answer) + ".\n", 0),
            0u)
            << Seen.boxes[0].text;
    }
}

// A host that a spreadsheet would run as a formula is exported as text, by Copy and by Save...;
// the list shows it as it is.
// (After the Save test: the picker then offers the name last saved.)
TEST_F(ProbeHistoryWindowTest, ExportedCellsAreNeverFormulas)
{
    OpenMainDialog();
    const uint64_t at = FileTimeTicksNow() / 10000000 * 10000000 - 300ull * 10000000;
    App.core.history.Clear(at - 20ull * 10000000);
    ProbeRecord record;
    CopyField(record.host, "=cmd|' /C calc'!A0");
    record.service = 1;  // DayTime
    record.when = at;
    record.roundTrip = 12;
    App.core.history.Add(record);
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(ListCount(history), 2) << "the probe under this start";
    const std::string shown = ListRow(kList, 1);
    EXPECT_NE(shown.find("\t=cmd|' /C calc'!A0\t"), std::string::npos) << shown;

    const std::string when = Shown(at);
    PutOnClipboard("before");
    Click(history, kCopy);
    EXPECT_EQ(ClipboardText(),
              ProbeHeader('\t') + ExportedStartedRow('\t') + when + "\t" + Utc(at) +
                  "\t'=cmd|' /C calc'!A0\tDayTime\tconnected\t\t1.2\r\n");
    Picker.answer = Widened(directory + "\\formula.csv");
    Click(history, kSave);
    EXPECT_EQ(ReadFileBytes(Picker.answer),
              ProbeHeader(',') + ExportedStartedRow(',') + when + "," + Utc(at) +
                  ",'=cmd|' /C calc'!A0,DayTime,connected,,1.2\r\n");
}

// The whole text of every file of the probe log's folder.
std::string ProbeLogBytes()
{
    wchar_t folder[MAX_PATH];
    if (!ProbeLogFolder(folder, MAX_PATH, false))
        return "";
    std::string bytes;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(folder) + L"\\*.csv").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return "";
    do
        bytes += ReadFileBytes(std::wstring(folder) + L"\\" + found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return bytes;
}

bool HoldsControlCharacters(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return IsControlCharacter(c); });
}

// A host typed into the settings file with control characters in it: the probe log, the list, Copy
// and Save show them as blanks, as Results and the error log do.
TEST_F(ProbeHistoryWindowTest, ControlCharactersOfAHostAreBlanksInEveryOutput)
{
    REQUIRE_NAME_SERVER();  // the name's lookup goes to the fake name server alone
    WriteSettings("[Default]\r\nHost=bad\x07\x1b[31mhost.test\r\nHostList=\r\nInterval=20\r\nGoMin=99\r\n");
    HWND window = OpenMainDialog();
    ClearProbeLogFolder();
    // Go's own probe, at once, and only it: its lookup may end before the Stop or be ended by it,
    // one row either way. (A second probe would be two rows or one, as that lookup raced the tick.)
    const uint32_t before = App.core.history.TotalAdded();
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    DrainMessages();
    SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
    DrainMessages();
    ASSERT_EQ(App.core.history.TotalAdded(), before + 1);
    const std::string blanked = "bad  [31mhost.test";

    const std::string log = ProbeLogBytes();
    EXPECT_NE(log.find("," + blanked + ",WWW,"), std::string::npos) << log;
    EXPECT_FALSE(HoldsControlCharacters(log)) << log;

    HWND history = Open();
    ASSERT_NE(history, nullptr);
    const std::vector<std::string> rows = ListRows(history, kList);
    EXPECT_TRUE(AnyRowHas(rows, "\t" + blanked + "\tWWW\t")) << "the list";
    for (const std::string &row : rows)
        EXPECT_FALSE(HoldsControlCharacters(row)) << row;
    PutOnClipboard("before");
    Click(history, kCopy);
    const std::string copied = ClipboardText();
    EXPECT_NE(copied.find("\t" + blanked + "\tWWW\t"), std::string::npos) << copied;
    EXPECT_FALSE(HoldsControlCharacters(copied)) << copied;
    Picker.answer = Widened(directory + "\\controls.csv");
    Click(history, kSave);
    const std::string saved = ReadFileBytes(Picker.answer);
    EXPECT_NE(saved.find("," + blanked + ",WWW,"), std::string::npos) << saved;
    EXPECT_FALSE(HoldsControlCharacters(saved)) << saved;
}

// A Copy the clipboard refuses (another window holds it open) says so, for the probes and for the
// outages; once the clipboard is free again, Copy puts the rows there, without a word.
TEST_F(ProbeHistoryWindowTest, ACopyThatCannotBeMadeSaysSo)
{
    OpenMainDialog();
    KnownSession();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    HWND holder = CreateWindowExA(0, "STATIC", "holds the clipboard", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(holder, nullptr);
    struct Row {
        const char *label;
        int list;
        const char *said;
    } table[] = {{"the probes", kList, "The probe history could not be copied to the clipboard.\n"},
                 {"the outages", kOutages, "The outages could not be copied to the clipboard.\n"}};
    for (const Row &row : table) {
        SCOPED_TRACE(row.label);
        Seen.boxes.clear();
        SetFocus(GetDlgItem(history, row.list));
        ASSERT_TRUE(OpenClipboard(holder));
        Click(history, kCopy);
        CloseClipboard();
        ASSERT_EQ(Seen.boxes.size(), 1u) << "a Copy not made is told";
        EXPECT_EQ(Seen.boxes[0].caption, kCaption);
        EXPECT_EQ(Seen.boxes[0].text.rfind(row.said, 0), 0u) << Seen.boxes[0].text;
        EXPECT_GT(Seen.boxes[0].text.size(), strlen(row.said)) << "with the system's words for why";
    }
    Seen.boxes.clear();
    SetFocus(GetDlgItem(history, kList));
    PutOnClipboard("before");
    Click(history, kCopy);
    EXPECT_EQ(ClipboardText(), KnownRows('\t'));
    EXPECT_TRUE(Seen.boxes.empty()) << "a Copy made says nothing";
    DestroyWindow(holder);
}

TEST_F(ProbeHistoryWindowTest, ItOpensAgainWhereItWasLeft)
{
    OpenMainDialog();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    SetWindowPos(history, nullptr, 40, 50, 600, 420, SWP_NOZORDER);
    SendMessageA(history, WM_CLOSE, 0, 0);
    DrainMessages();
    EXPECT_EQ(ReadSetting("Special", "HistoryLeft"), "40");
    EXPECT_EQ(ReadSetting("Special", "HistoryTop"), "50");
    EXPECT_EQ(ReadSetting("Special", "HistoryWidth"), "600");
    EXPECT_EQ(ReadSetting("Special", "HistoryHeight"), "420");

    OpenMainDialog();  // as at the next start
    history = Open();
    RECT place;
    GetWindowRect(history, &place);
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(place.right - place.left, 600);
    EXPECT_EQ(place.bottom - place.top, 420);

    ShowWindow(history, SW_MAXIMIZE);
    CloseMainDialog();  // a window closed maximised keeps its normal place
    EXPECT_EQ(ReadSetting("Special", "HistoryWidth"), "600");

    // A kept place is used only while at least 100 pixels of its caption, the caption's whole
    // height, lie on the screen's work area; any other opens the window where it first opens.
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const auto kept = [](long left, long top, long width, long height) {
        return "[Special]\r\nHistoryLeft=" + std::to_string(left) + "\r\nHistoryTop=" + std::to_string(top) +
            "\r\nHistoryWidth=" + std::to_string(width) + "\r\nHistoryHeight=" + std::to_string(height) + "\r\n";
    };
    const int caption = GetSystemMetrics(SM_CYSIZEFRAME) + GetSystemMetrics(SM_CYCAPTION);
    struct Row {
        const char *label;
        std::string settings;
        bool used;
        long left, top;
    } rows[] = {
        {"off every screen", kept(-30000, -30000, 600, 420), false, 0, 0},
        {"smaller than the window can be", kept(10, 10, 5, 5), false, 0, 0},
        {"not numbers", "[Special]\r\nHistoryLeft=x\r\nHistoryTop=y\r\nHistoryWidth=wide\r\nHistoryHeight=high\r\n",
         false, 0, 0},
        {"the caption above the screen, the rest on it", kept(40, -500, 600, 700), false, 0, 0},
        {"the caption half above the screen", kept(40, work.top - caption + 2, 600, 420), false, 0, 0},
        {"the left edge at the screen's right border", kept(work.right - 1, 50, 600, 420), false, 0, 0},
        {"50 pixels of the caption on the screen", kept(work.right - 50, 50, 600, 420), false, 0, 0},
        {"the right edge 50 pixels into the screen", kept(work.left + 50 - 600, 50, 600, 420), false, 0, 0},
        {"100 pixels of the caption on the screen", kept(work.right - 100, 50, 600, 420), true, work.right - 100, 50},
        {"the caption's border above the screen, the caption on it", kept(40, work.top - 1, 600, 420), true, 40,
         work.top - 1},
        {"the largest place", kept(2147483647, 2147483647, 600, 420), false, 0, 0},
        {"the largest place and size", kept(2147483647, 2147483647, 2147483647, 2147483647), false, 0, 0},
        {"the smallest place", kept(-2147483647 - 1, -2147483647 - 1, 600, 420), false, 0, 0},
        {"a place beyond the numbers",
         "[Special]\r\nHistoryLeft=99999999999\r\nHistoryTop=99999999999\r\n"
         "HistoryWidth=600\r\nHistoryHeight=420\r\n",
         false, 0, 0},
    };
    for (const Row &row : rows) {
        WriteSettings(row.settings);
        OpenMainDialog();
        history = Open();
        ASSERT_NE(history, nullptr) << row.label;
        GetWindowRect(history, &place);
        RECT strip = {place.left, place.top + GetSystemMetrics(SM_CYSIZEFRAME), place.right, place.top + caption};
        RECT shown = {};
        EXPECT_TRUE(IntersectRect(&shown, &strip, &work) && shown.right - shown.left >= 100 &&
                    shown.bottom - shown.top == strip.bottom - strip.top)
            << row.label << ": the caption can be reached, at " << place.left << "," << place.top;
        EXPECT_GE(place.right - place.left, 480) << row.label;
        if (row.used) {
            EXPECT_EQ(place.left, row.left) << row.label;
            EXPECT_EQ(place.top, row.top) << row.label;
        } else {
            EXPECT_EQ(place.right - place.left, 720) << row.label << ": the first size";
        }
        CloseMainDialog();
    }
}

constexpr uint64_t kTick = 10000000;  // a second in FILETIME steps

// Three runs of the program in the log of the last 24 hours: the first stopped by Stop, the second
// died in the middle of a line (the next run's writer starts a fresh line), the third slept once
// and died in its last line. Rows in time order with the ones the window shows.
struct ThreeRuns {
    uint64_t t0, t1, t2;
    std::vector<ProbeLogRow> shown;
    void Write()
    {
        const uint64_t now = FileTimeTicksNow() / kTick * kTick;
        t0 = now - 20 * 3600 * kTick;
        t1 = now - 10 * 3600 * kTick;
        t2 = now - 2 * 3600 * kTick;
        auto at = [](uint64_t base, int seconds) { return base + static_cast<uint64_t>(seconds) * kTick; };
        std::vector<ProbeLogRow> first = {SampleMoment(t0, ProbeLogKind::Started),
                                          SampleMoment(at(t0, 2), ProbeLogKind::Go)};
        for (int probe = 0; probe < 10; ++probe)
            first.push_back(
                SampleProbe(at(t0, 5 + 20 * probe), ProbeOutcome::Connected, 400 + 10 * probe, "a.example"));
        first.push_back(SampleMoment(at(t0, 300), ProbeLogKind::Stop));
        std::vector<ProbeLogRow> second = {
            SampleMoment(t1, ProbeLogKind::Started),
            SampleMoment(at(t1, 1), ProbeLogKind::Go),
            SampleProbe(at(t1, 5), ProbeOutcome::Connected, 500, "b.example"),
            SampleProbe(at(t1, 25), ProbeOutcome::Connected, 520, "b.example"),
            SampleProbe(at(t1, 45), ProbeOutcome::TimedOut, -1, "b.example", 10060),
            SampleProbe(at(t1, 65), ProbeOutcome::Refused, 3, "b.example", 10061),
            SampleProbe(at(t1, 85), ProbeOutcome::TimedOut, -1, "b.example", 10060),
            SampleProbe(at(t1, 105), ProbeOutcome::TimedOut, -1, "b.example", 10060),
            SampleProbe(at(t1, 125), ProbeOutcome::Connected, 2000, "b.example"),
            SampleProbe(at(t1, 145), ProbeOutcome::Connected, 600, "b.example"),
            SampleProbe(at(t1, 165), ProbeOutcome::Connected, 610, "b.example"),  // died in it
        };
        std::vector<ProbeLogRow> third = {
            SampleMoment(t2, ProbeLogKind::Started),
            SampleMoment(at(t2, 1), ProbeLogKind::Go),
            SampleProbe(at(t2, 5), ProbeOutcome::Connected, 300, "c.example"),
            SampleProbe(at(t2, 25), ProbeOutcome::TimedOut, -1, "c.example", 10060),
            SampleProbe(at(t2, 45), ProbeOutcome::TimedOut, -1, "c.example", 10060),
            SampleMoment(at(t2, 50), ProbeLogKind::Sleep),
            SampleMoment(at(t2, 1250), ProbeLogKind::Wake),
            SampleProbe(at(t2, 1255), ProbeOutcome::TimedOut, -1, "c.example", 10060),
            SampleProbe(at(t2, 1275), ProbeOutcome::Connected, 310, "c.example"),
            SampleProbe(at(t2, 1295), ProbeOutcome::Connected, 320, "c.example"),
            SampleProbe(at(t2, 1315), ProbeOutcome::Connected, 330, "c.example"),
            SampleProbe(at(t2, 1335), ProbeOutcome::Connected, 340, "c.example"),  // died in it
        };
        ASSERT_TRUE(AppendProbeLogRows(first));
        ASSERT_TRUE(AppendProbeLogRows(second, 30));
        ASSERT_TRUE(AppendProbeLogBytes(at(t1, 165), "\r\n"));
        // The path traced as the second run's outage was told (its third failed probe): the first
        // router answered, nothing past it. Rows of their own, which no list shows.
        std::vector<ProbeLogRow> hops;
        for (uint8_t number = 1; number <= 4; ++number) {
            ProbeLogRow hop;
            hop.kind = ProbeLogKind::Hop;
            hop.record.when = at(t1, 86);
            hop.hop.number = number;
            if (number == 1) {
                CopyField(hop.hop.address, "198.18.1.1");
                hop.hop.roundTrip = 4;
            }
            hops.push_back(hop);
        }
        ASSERT_TRUE(AppendProbeLogRows(hops));
        ASSERT_TRUE(AppendProbeLogRows(third, 25));
        // A foreign line and an empty one in the middle of a file are skipped too.
        ASSERT_TRUE(AppendProbeLogBytes(at(t1, 165), "not a row of the log\r\n\r\n"));
        shown = first;
        shown.insert(shown.end(), second.begin(), second.end() - 1);
        shown.insert(shown.end(), third.begin(), third.end() - 1);
    }
};

// Setting the selection by message sends no notification to the parent, so the change is reported
// by hand, as the combo box does when a user picks an entry.
void ChooseSpan(HWND history, int span)
{
    SendDlgItemMessageA(history, kSpanChoice, CB_SETCURSEL, static_cast<WPARAM>(span), 0);
    SendMessageA(history, WM_COMMAND, MAKEWPARAM(kSpanChoice, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(history, kSpanChoice)));
}

// The tips of the plot's columns, left to right, each once.
std::vector<std::string> PlotTips(HWND history)
{
    HWND plot = GetDlgItem(history, 1);
    RECT area;
    GetClientRect(plot, &area);
    std::vector<std::string> tips;
    // One pixel at a time, so that no column is missed. A tip is compared with the one before it
    // alone, since the pixels of one column follow each other; columns without a tip are skipped.
    for (int x = 0; x < area.right; ++x) {
        char tip[200];
        PlotTip(plot, x, tip, sizeof tip);
        if (tip[0] != '\0' && (tips.empty() || tips.back() != tip))
            tips.push_back(tip);
    }
    return tips;
}

bool AnyTipHas(const std::vector<std::string> &tips, const std::string &text)
{
    for (const std::string &tip : tips)
        if (tip.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(ProbeHistoryWindowTest, TheSpanIsReadFromTheLogAcrossThreeRuns)
{
    ThreeRuns runs;
    runs.Write();
    WriteSettings("[Special]\r\nHistorySpan=1\r\n");
    OpenMainDialog();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(history, kSpanChoice, CB_GETCURSEL, 0, 0), 1) << "the last 24 hours, as kept";

    // Every whole row of the three runs, newest first, under this run's own start; the cut lines and
    // the foreign one skipped.
    std::vector<std::string> rows = ListRows(history, kList);
    ASSERT_EQ(rows.size(), runs.shown.size() + 1);
    EXPECT_NE(rows[0].find("\t\t\tstarted\t"), std::string::npos) << "this start: " << rows[0];
    rows.erase(rows.begin());
    std::vector<size_t> started;
    for (size_t index = 0; index < rows.size(); ++index) {
        const ProbeLogRow &expected = runs.shown[runs.shown.size() - 1 - index];
        EXPECT_EQ(rows[index].rfind(Shown(expected.record.when) + "\t", 0), 0u)
            << "row " << index << ": " << rows[index];
        if (rows[index].find("\tstarted\t") != std::string::npos)
            started.push_back(index);
    }
    ASSERT_EQ(started.size(), 3u) << "a start marks each run";
    EXPECT_EQ(rows[started[0]].rfind(Shown(runs.t2), 0), 0u);
    EXPECT_EQ(rows[started[1]].rfind(Shown(runs.t1), 0), 0u);
    EXPECT_EQ(rows[started[2]].rfind(Shown(runs.t0), 0), 0u);
    EXPECT_EQ(rows.back(), Shown(runs.t0) + "\t\t\tstarted\t\t");
    EXPECT_EQ(rows[started[0] + 1], Shown(runs.t1 + 145 * kTick) + "\tb.example\tKnock\tconnected\t\t60.0")
        << "the second run's last whole probe";
    EXPECT_EQ(ControlText(history, kFigures).rfind("Probes 25    Failures 7    Loss 28.0 %    Answered 72.00 %\r\n", 0),
              0u)
        << ControlText(history, kFigures);

    // One outage: the second run's four failed probes; the third run's failures either side of its
    // sleep make none. The sleep and the times the program did not run are shaded with their reasons.
    std::vector<std::string> outages = ListRows(history, kOutages);
    ASSERT_EQ(outages.size(), 1u);
    EXPECT_EQ(outages[0],
              Shown(runs.t1 + 45 * kTick) + "\t" + Shown(runs.t1 + 125 * kTick) + "\t1 min 20 s\t4\t#10060 " +
                  WinsockErrorText(10060) + "\tpast 198.18.1.1, hop 1");
    std::vector<std::string> tips = PlotTips(history);
    EXPECT_TRUE(AnyTipHas(tips, ": asleep")) << "the sleep";
    EXPECT_TRUE(AnyTipHas(tips, ": the program was not running")) << "between the runs";
    EXPECT_TRUE(AnyTipHas(tips, "4 probes, 1 failed") || AnyTipHas(tips, "failed;") ||
                AnyTipHas(tips, "probe, 1 failed"))
        << "a column with a failure tells it";

    // Copy takes the list that had the focus last: the outages, then the probes.
    SetFocus(GetDlgItem(history, kOutages));
    Click(history, kCopy);
    EXPECT_EQ(ClipboardText(),
              OutageHeader('\t') + Shown(runs.t1 + 45 * kTick) + "\t" + Utc(runs.t1 + 45 * kTick) + "\t" +
                  Shown(runs.t1 + 125 * kTick) + "\t" + Utc(runs.t1 + 125 * kTick) + "\t1 min 20 s\t4\t#10060 " +
                  WinsockErrorText(10060) + "\tpast 198.18.1.1, hop 1\r\n");
    Picker.answer = Widened(directory + "\\outages.csv");
    SetFocus(GetDlgItem(history, kOutages));
    Click(history, kSave);
    EXPECT_EQ(Picker.offered, L"probe-outages.csv");
    EXPECT_EQ(ReadFileBytes(Picker.answer).rfind(OutageHeader(',') + Shown(runs.t1 + 45 * kTick) + ",", 0), 0u);
    // The report of the span shown: its outage with where it broke, the three runs' hosts, the plot.
    Picker.answer = Widened(directory + "\\report.html");
    Click(history, kReport);
    EXPECT_EQ(Picker.offered, L"tetherpro32-report.html");
    const std::string report = ReadFileBytes(Picker.answer);
    EXPECT_EQ(report.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(report.find("<td>" + Shown(runs.t1 + 45 * kTick) + "</td>"), std::string::npos) << "the outage";
    EXPECT_NE(report.find("<td>past 198.18.1.1, hop 1</td>"), std::string::npos) << "where it broke";
    EXPECT_NE(report.find("Hosts probed: a.example, b.example, c.example"), std::string::npos);
    EXPECT_NE(report.find("the last 24 hours"), std::string::npos);
    EXPECT_NE(report.find("<svg "), std::string::npos);
    SetFocus(GetDlgItem(history, kList));
    Click(history, kCopy);
    const std::string copied = ClipboardText();
    EXPECT_NE(copied.find("\r\n" + Exported(rows[0], runs.shown.back().record.when, '\t') + "\r\n"), std::string::npos)
        << copied.substr(0, 300);
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), static_cast<long>(rows.size() + 2))
        << "every row, with this start's";
}

// Earlier steps the span back by its own length (the hour before the last), with that hour's rows,
// figures and outages only, and says the range; Later steps on, and at now the span moves with the
// time again. A new span is the last one again.
TEST_F(ProbeHistoryWindowTest, EarlierAndLaterStepTheSpanByItsLength)
{
    constexpr int kEarlier = 10, kLater = 11;
    WriteSettings("[Special]\r\nHistorySpan=0\r\nOutageAfter=2\r\n");
    const uint64_t now = FileTimeTicksNow() / kTick * kTick;
    const uint64_t before = now - 90 * 60 * kTick;  // in the hour before the last
    ASSERT_TRUE(AppendProbeLogRows({SampleProbe(before, ProbeOutcome::Connected, 100, "a.example"),
                                    SampleProbe(before + 20 * kTick, ProbeOutcome::TimedOut, -1, "a.example", 10060),
                                    SampleProbe(before + 40 * kTick, ProbeOutcome::TimedOut, -1, "a.example", 10060),
                                    SampleProbe(before + 60 * kTick, ProbeOutcome::Connected, 120, "a.example")}));
    OpenMainDialog();
    KnownSession();  // ten minutes ago: three probes, one refused
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(history, kLater))) << "nothing later than now";
    EXPECT_EQ(ControlText(history, kFigures).rfind("Probes 3    Failures 1", 0), 0u) << ControlText(history, kFigures);
    const std::vector<std::string> live = ListRows(history, kList);

    Click(history, kEarlier);
    ASSERT_TRUE(PumpUntil([&] { return ControlText(history, kNote).find(kReading) == std::string::npos; }));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(history, kLater)));
    EXPECT_EQ(ControlText(history, kFigures).rfind("Probes 4    Failures 2    Loss 50.0 %    Answered 50.00 %", 0), 0u)
        << ControlText(history, kFigures);
    const std::vector<std::string> earlier = ListRows(history, kList);
    ASSERT_EQ(earlier.size(), 4u) << "only the hour before's rows, none of the core's newer ones";
    EXPECT_EQ(earlier[0].rfind(Shown(before + 60 * kTick) + "\ta.example\t", 0), 0u) << earlier[0];
    EXPECT_EQ(earlier[3].rfind(Shown(before) + "\t", 0), 0u) << earlier[3];
    ASSERT_EQ(ListCount(history, kOutages), 1);
    EXPECT_EQ(ListRow(kOutages, 0).rfind(Shown(before + 20 * kTick) + "\t", 0), 0u);
    const std::string note = ControlText(history, kNote);
    EXPECT_EQ(note.rfind("From ", 0), 0u) << note;
    EXPECT_NE(note.find(" to "), std::string::npos) << note;
    // The range stays as read while probes come in now.
    ProbeRecord record;
    CopyField(record.host, "host.tether.test");
    record.when = now - 5 * kTick;
    record.roundTrip = 30;
    App.core.history.Add(record);
    for (int tick = 0; tick < 3; ++tick)
        SendMessageA(history, WM_TIMER, 1, 0);
    EXPECT_EQ(ListRows(history, kList), earlier) << "the hour before stays put";

    Click(history, kEarlier);
    ASSERT_TRUE(PumpUntil([&] { return ControlText(history, kNote).find(kReading) == std::string::npos; }));
    EXPECT_EQ(ListCount(history), 0) << "two hours back: nothing";
    EXPECT_EQ(ControlText(history, kFigures).rfind("Probes 0    Failures 0    Loss -    Answered -", 0), 0u);

    Click(history, kLater);
    Click(history, kLater);
    ASSERT_TRUE(PumpUntil([&] { return ControlText(history, kNote).find(kReading) == std::string::npos; }));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(history, kLater))) << "back at now";
    EXPECT_EQ(ControlText(history, kNote).find("From "), std::string::npos);
    EXPECT_EQ(ListCount(history), static_cast<int>(live.size()) + 1) << "the last hour, the new probe with it";

    Click(history, kEarlier);
    ChooseSpan(history, 1);
    ASSERT_TRUE(PumpUntil([&] { return ControlText(history, kNote).find(kReading) == std::string::npos; }));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(history, kLater))) << "a new span is the last one";
    EXPECT_EQ(ControlText(history, kNote).find("From "), std::string::npos);
    EXPECT_EQ(ListCount(history), static_cast<int>(live.size()) + 1 + 4) << "the last 24 hours hold both";
}

TEST_F(ProbeHistoryWindowTest, TheSpanChosenIsKeptAndReadAgain)
{
    ThreeRuns runs;
    runs.Write();
    OpenMainDialog();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(history, kSpanChoice, CB_GETCURSEL, 0, 0), 0) << "the last hour at first";
    EXPECT_EQ(ListCount(history), 1) << "nothing in the last hour but this start";
    EXPECT_TRUE(AnyTipHas(PlotTips(history), ": nothing recorded"));
    char text[64] = {};
    for (int span = 0; span < 4; ++span) {
        SendDlgItemMessageA(history, kSpanChoice, CB_GETLBTEXT, static_cast<WPARAM>(span),
                            reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, HistorySpanText(static_cast<HistorySpan>(span)));
    }
    ChooseSpan(history, 1);
    EXPECT_EQ(ListCount(history), static_cast<int>(runs.shown.size() + 1)) << "the files read again for 24 hours";
    EXPECT_EQ(ReadSetting("Special", "HistorySpan"), "1");
    ChooseSpan(history, 3);
    EXPECT_EQ(ListCount(history), static_cast<int>(runs.shown.size() + 1));
    EXPECT_EQ(ReadSetting("Special", "HistorySpan"), "3");
    SendMessageA(history, WM_CLOSE, 0, 0);
    DrainMessages();
    history = Open();
    EXPECT_EQ(SendDlgItemMessageA(history, kSpanChoice, CB_GETCURSEL, 0, 0), 3) << "kept for the next opening";
    EXPECT_EQ(ListCount(history), static_cast<int>(runs.shown.size() + 1));
    CloseMainDialog();

    struct Row {
        const char *kept;
        int shown;
    } table[] = {{"7", 0}, {"-1", 0}, {"x", 0}, {"2", 2}};
    for (const Row &row : table) {
        WriteSettings(std::string("[Special]\r\nHistorySpan=") + row.kept + "\r\n");
        OpenMainDialog();
        history = Open();
        EXPECT_EQ(SendDlgItemMessageA(history, kSpanChoice, CB_GETCURSEL, 0, 0), row.shown) << row.kept;
        CloseMainDialog();
    }
}

// The file of a moment's local date in the log's folder.
std::wstring DayFileOf(uint64_t when)
{
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    int year = 0, month = 0, day = 0;
    if (!ProbeLogFolder(folder, MAX_PATH, true) || !LocalDateOf(when, &year, &month, &day) ||
        !ProbeLogFileOfDay(path, MAX_PATH, folder, year, month, day))
        return L"";
    return path;
}

// The last 31 days show whole after the start's pruning: the file of the day they begin on is kept
// (HistoryDays keeps every day the last HistoryDays days touch), the day before it goes, and
// nothing that is not the log's own. HistoryDays=0 keeps none and writes none.
TEST_F(ProbeHistoryWindowTest, TheLast31DaysShowWholeAfterTheStartsPruning)
{
    struct Row {
        const char *label;
        const char *days;
        bool kept;
    } table[] = {{"HistoryDays by default", "", true},
                 {"HistoryDays=31", "HistoryDays=31\r\n", true},
                 {"HistoryDays=0", "HistoryDays=0\r\n", false}};
    for (const Row &row : table) {
        SCOPED_TRACE(row.label);
        ClearProbeLogFolder();
        // Five seconds into the span, on its first day (unless that day ends within them), and a
        // day before the span.
        const uint64_t start = FileTimeTicksNow() - static_cast<uint64_t>(HistorySpanLength(HistorySpan::Month));
        const uint64_t first = start + 5 * kTick, before = start - 86400 * kTick;
        ASSERT_TRUE(AppendProbeLogRows({SampleProbe(before, ProbeOutcome::Connected, 400, "before.example"),
                                        SampleProbe(first, ProbeOutcome::Connected, 410, "first.example")}));
        const std::wstring notes = DayFileOf(first).substr(0, DayFileOf(first).rfind(L'\\')) + L"\\notes.csv";
        HANDLE made =
            CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(made, INVALID_HANDLE_VALUE);
        CloseHandle(made);
        ASSERT_TRUE(FileExists(DayFileOf(before)));

        WriteSettings(std::string("[Special]\r\nHistorySpan=3\r\n") + row.days);
        OpenMainDialog();  // the start prunes the files
        HWND history = Open();
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(FileExists(DayFileOf(first)), row.kept) << "the file of the day the last 31 days begin on";
        EXPECT_FALSE(FileExists(DayFileOf(before))) << "the day before them";
        EXPECT_TRUE(FileExists(notes)) << "no file of the log's";
        EXPECT_EQ(AnyRowHas(ListRows(history, kList), "\tfirst.example\t"), row.kept) << "the span's first day shown";
        CloseMainDialog();
        EXPECT_EQ(FileExists(DayFileOf(FileTimeTicksNow())), row.kept) << "this start's row written";
    }
}

// Probes 0.1 s apart from first, each with a host of its own, as a hostile file holds them: some
// 75 bytes a row, so that a few thousand make a span the window reads in many slices.
std::vector<ProbeLogRow> ManyRows(uint64_t first, int count)
{
    std::vector<ProbeLogRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) {
        char host[40];
        FormatText(host, sizeof host, "host-%06d.many.test", index);
        rows.push_back(SampleProbe(first + static_cast<uint64_t>(index) * (kTick / 10), ProbeOutcome::Connected,
                                   1000 + index % 500, host));
    }
    return rows;
}
constexpr int kManyRows = 40000;  // some 3 MB: a dozen slices at least

// Whether some file of the log's folder is open (one opened for no sharing is refused).
bool AnyLogFileHeld()
{
    wchar_t folder[MAX_PATH];
    if (!ProbeLogFolder(folder, MAX_PATH, false))
        return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(folder) + L"\\*.csv").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool held = false;
    do {
        HANDLE file = CreateFileW((std::wstring(folder) + L"\\" + found.cFileName).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            held = held || GetLastError() == ERROR_SHARING_VIOLATION;
        else
            CloseHandle(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return held;
}

bool Reading(HWND history) { return ControlText(history, kNote) == kReading; }

// The window opened from the system menu as a user opens it, without the messages after: a read
// under way is still under way.
HWND OpenWithoutPumping()
{
    SendMessageA(App.window, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
    return ProbeHistoryWindow();
}

// A second program's look at a window, as the bench's: WM_NULL sent again and again, each answer
// counted. It ends (pumping meanwhile, for the look that waits) when it goes.
class WmNullSender {
  public:
    explicit WmNullSender(HWND target)
        : thread_([this, target] {
              while (!stop_) {
                  DWORD_PTR result = 0;
                  if (SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0)
                      ++answered_;
              }
              ended_ = true;
          })
    {}
    ~WmNullSender()
    {
        stop_ = true;
        PumpUntil([this] { return ended_.load(); });
        thread_.join();
    }
    int Answered() const { return answered_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// A span of many slices: the window opens at once and says it is reading; the main window goes on
// probing (a probe made and ended while the read is held back) and answering (a second program's
// WM_NULL between the read's slices); then the rows of the files, this start, Go and the probe,
// each once, and Copy and Save, which waited for them.
TEST_F(ProbeHistoryWindowTest, WhileALargeSpanIsReadTheMainWindowAnswersAndProbingGoesOn)
{
    LoopbackServer www(80, CloseAtOnce());
    LoopbackServer knock(23, CloseAtOnce());
    REQUIRE_LISTENING(www);
    REQUIRE_LISTENING(knock);
    ASSERT_TRUE(AppendProbeLogRows(ManyRows(FileTimeTicksNow() - 3 * 86400 * kTick, kManyRows)));
    WriteSettings("[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=99\r\nService=WWW\r\n"
                  "[Special]\r\nHistorySpan=3\r\n");
    HWND window = OpenMainDialog();
    ASSERT_TRUE(GoProbeClosed(window));
    WmNullSender look(window);

    HWND history = OpenWithoutPumping();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(Reading(history)) << "the window opens with its read under way: " << ControlText(history, kNote);
    EXPECT_EQ(ListCount(history), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(history, kCopy))) << "Copy waits for the rows";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(history, kSave)));

    // The read held back (the history window's ticks not handed on): a probe is made and ends.
    const uint32_t before = App.core.history.TotalAdded();
    TicksToTheNextProbe();
    ASSERT_TRUE(
        PumpWatching([history](MSG &message) { return message.hwnd != history || message.message != WM_TIMER; },
                     [before] { return App.core.history.TotalAdded() > before && !App.core.AnyProbeActive(); }));
    EXPECT_TRUE(Reading(history)) << "the probe did not wait for the read";

    // Then the read in its slices on the window's ticks, the main window answering between them,
    // inside a tick too: a message sent meanwhile does not wait for the read's next tick.
    int answeredInTicks = 0;
    ASSERT_TRUE(PumpWatching(
        [&](MSG &message) {
            if (message.hwnd != history || message.message != WM_TIMER || !Reading(history))
                return true;
            const int answeredBefore = look.Answered();
            DispatchMessageA(&message);
            answeredInTicks += look.Answered() - answeredBefore;
            return false;  // handed on here
        },
        [history] { return !Reading(history); }));
    EXPECT_GT(answeredInTicks, 0) << "a WM_NULL answered between the read's slices";
    EXPECT_EQ(ControlText(history, kNote), "");
    EXPECT_EQ(ListCount(history), kManyRows + 4) << "the file's rows, this start, Go and the two probes, each once";
    EXPECT_NE(ListRow(kList, 0).find("\t127.0.0.1\tWWW\tconnected\t"), std::string::npos) << ListRow(kList, 0);
    EXPECT_NE(ListRow(kList, 1).find("\t127.0.0.1\tWWW\tconnected\t"), std::string::npos) << "Go's own probe";
    EXPECT_NE(ListRow(kList, 4).find("\thost-039999.many.test\t"), std::string::npos) << ListRow(kList, 4);
    EXPECT_NE(ListRow(kList, kManyRows + 3).find("\thost-000000.many.test\t"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(history, kCopy)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(history, kSave)));
    CloseMainDialog();
}

// A read under way is let go when the window closes or another span is chosen: its file closed,
// none of its rows coming late; the window shows what it would show opened afresh.
TEST_F(ProbeHistoryWindowTest, ClosedOrItsSpanChangedMidReadTheReadIsLetGo)
{
    enum class Then { Close, CloseSentMidTick, LastHour, LastWeek };
    struct Row {
        const char *label;
        Then then;
    } table[] = {{"the window closed", Then::Close},
                 {"closed by another thread's message waiting as a tick of the read begins", Then::CloseSentMidTick},
                 {"the last hour chosen", Then::LastHour},
                 {"the last 7 days chosen: read afresh", Then::LastWeek}};
    for (const Row &row : table) {
        SCOPED_TRACE(row.label);
        ClearProbeLogFolder();
        ASSERT_TRUE(AppendProbeLogRows(ManyRows(FileTimeTicksNow() - 3 * 86400 * kTick, kManyRows)));
        WriteSettings("[Special]\r\nHistorySpan=3\r\n");
        OpenMainDialog();
        HWND history = OpenWithoutPumping();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(Reading(history));
        EXPECT_TRUE(AnyLogFileHeld()) << "the read has its day's file open";
        switch (row.then) {
        case Then::Close:
            SendMessageA(history, WM_CLOSE, 0, 0);
            DrainMessages();
            EXPECT_EQ(ProbeHistoryWindow(), nullptr);
            EXPECT_FALSE(AnyLogFileHeld()) << "its file closed with it";
            history = OpenWithoutPumping();
            ASSERT_TRUE(PumpUntil([history] { return !Reading(history); }));
            EXPECT_EQ(ListCount(history), kManyRows + 1) << "opened again: the files' rows and this start";
            break;
        case Then::CloseSentMidTick: {
            // The read answers the message between two slices of its tick and goes no further.
            std::thread closer;
            bool waitingAtTick = false;
            ASSERT_TRUE(PumpWatching(
                [&](MSG &message) {
                    if (closer.joinable() || message.hwnd != history || message.message != WM_TIMER)
                        return true;
                    closer = std::thread([history] { SendMessageA(history, WM_CLOSE, 0, 0); });
                    const DWORD start = GetTickCount();
                    while (!(waitingAtTick = (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0) &&
                           GetTickCount() - start < 5000)
                        SwitchToThread();
                    DispatchMessageA(&message);
                    return false;  // handed on here
                },
                [] { return ProbeHistoryWindow() == nullptr; }));
            closer.join();
            EXPECT_TRUE(waitingAtTick) << "the close was waiting when the tick began";
            EXPECT_FALSE(AnyLogFileHeld()) << "its file closed with it";
            history = OpenWithoutPumping();
            ASSERT_TRUE(PumpUntil([history] { return !Reading(history); }));
            EXPECT_EQ(ListCount(history), kManyRows + 1) << "opened again: the files' rows and this start";
            break;
        }
        case Then::LastHour: {
            ChooseSpan(history, 0);
            EXPECT_FALSE(Reading(history)) << "the last hour's files are read at once";
            EXPECT_FALSE(AnyLogFileHeld()) << "the file of the read let go is closed";
            EXPECT_EQ(ListCount(history), 1) << "this start alone";
            int ticks = 0;  // the window's own ticks, a few of them: nothing of the old read comes
            ASSERT_TRUE(PumpWatching(
                [&](MSG &message) {
                    ticks += message.hwnd == history && message.message == WM_TIMER;
                    return true;
                },
                [&] { return ticks >= 3; }));
            EXPECT_EQ(ListCount(history), 1);
            break;
        }
        case Then::LastWeek:
            ChooseSpan(history, 2);
            EXPECT_TRUE(Reading(history)) << "a new read";
            ASSERT_TRUE(PumpUntil([history] { return !Reading(history); }));
            EXPECT_EQ(ListCount(history), kManyRows + 1) << "each row once";
            EXPECT_EQ(ReadSetting("Special", "HistorySpan"), "2");
            break;
        }
        CloseMainDialog();
        EXPECT_FALSE(AnyLogFileHeld()) << "nothing left open";
    }
}

// Past its bound (here 10 rows), the window shows the newest rows and says how many it shows of
// how many, as the span moves on too; Copy takes the rows shown.
TEST_F(ProbeHistoryWindowTest, PastItsBoundTheWindowShowsTheNewestRowsAndSaysSo)
{
    const uint64_t now = FileTimeTicksNow() / kTick * kTick;
    std::vector<ProbeLogRow> rows;
    for (int minute = 40; minute > 10; --minute)
        rows.push_back(SampleProbe(now - static_cast<uint64_t>(minute) * 60 * kTick, ProbeOutcome::Connected,
                                   100 + minute, "bound.example"));
    OpenMainDialog();
    ASSERT_TRUE(AppendProbeLogRows(rows));
    HWND history = ShowProbeHistory(App.window, App.core.history, App.settings, 10);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(PumpUntil([history] { return !Reading(history); }));
    EXPECT_EQ(ControlText(history, kNote), "Showing the last 10 of 31 probes.");
    ASSERT_EQ(ListCount(history), 10);
    EXPECT_NE(ListRow(kList, 0).find("\tstarted\t"), std::string::npos) << "this start, the newest";
    EXPECT_EQ(ListRow(kList, 1).rfind(Shown(now - 11 * 60 * kTick), 0), 0u) << ListRow(kList, 1);
    EXPECT_EQ(ListRow(kList, 9).rfind(Shown(now - 19 * 60 * kTick), 0), 0u) << ListRow(kList, 9);
    EXPECT_TRUE(TextsCut(history).empty()) << JoinedLines(TextsCut(history));
    Click(history, kCopy);
    const std::string copied = ClipboardText();
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 11) << "the header and the rows shown";

    // A probe more: still ten shown, of one more.
    ProbeRecord record;
    CopyField(record.host, "bound.example");
    record.when = FileTimeTicksNow();
    record.roundTrip = 7;
    App.core.history.Add(record);
    ASSERT_TRUE(PumpUntil([history] { return ControlText(history, kNote) == "Showing the last 10 of 32 probes."; }))
        << ControlText(history, kNote);
    EXPECT_EQ(ListCount(history), 10);
    EXPECT_EQ(ListRow(kList, 0).rfind(Shown(record.when), 0), 0u) << ListRow(kList, 0);
    CloseMainDialog();
}

// A day's file over 64 MB is none the log wrote: it is not read, and the window says so; the other
// days' rows are shown. (The file is made long without being written: no 64 MB go to the disk.)
TEST_F(ProbeHistoryWindowTest, ADaysFileOver64MbIsNotReadAndTheWindowSaysSo)
{
    const uint64_t now = FileTimeTicksNow();
    ASSERT_TRUE(
        AppendProbeLogRows({SampleProbe(now - 3 * 86400 * kTick, ProbeOutcome::Connected, 100, "large.example"),
                            SampleProbe(now - 6 * 86400 * kTick, ProbeOutcome::Connected, 100, "kept.example")}));
    HANDLE file = CreateFileW(DayFileOf(now - 3 * 86400 * kTick).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = (64ll << 20) + 1;
    EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    WriteSettings("[Special]\r\nHistorySpan=3\r\n");
    OpenMainDialog();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(PumpUntil([history] { return !Reading(history); }));
    EXPECT_EQ(ControlText(history, kNote), "A day's file over 64 MB was not read.");
    const std::vector<std::string> rows = ListRows(history, kList);
    EXPECT_EQ(rows.size(), 2u) << "this start and the other day's probe";
    EXPECT_TRUE(AnyRowHas(rows, "\tkept.example\t"));
    EXPECT_FALSE(AnyRowHas(rows, "\tlarge.example\t"));
    CloseMainDialog();
}

// The threshold of an outage is [Special] OutageAfter: 3 by default (and for a number below 1).
TEST_F(ProbeHistoryWindowTest, AnOutageTakesOutageAfterFailedProbes)
{
    ThreeRuns runs;
    runs.Write();
    struct Row {
        const char *settings;
        size_t outages;
    } table[] = {{"", 1},
                 {"OutageAfter=5\r\n", 0},
                 {"OutageAfter=4\r\n", 1},
                 {"OutageAfter=2\r\n", 2},
                 {"OutageAfter=1\r\n", 3},
                 {"OutageAfter=0\r\n", 1} /* the default, as the live notices read it */};
    for (const Row &row : table) {
        WriteSettings(std::string("[Special]\r\nHistorySpan=1\r\n") + row.settings);
        OpenMainDialog();
        HWND history = Open();
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(static_cast<size_t>(ListCount(history, kOutages)), row.outages) << row.settings;
        CloseMainDialog();
    }
}

// Made larger by its corner and smaller again: every control inside the client area, Copy and
// Save whole, the window drawn whole; at the smallest size the list scrolls sideways.
TEST_F(ProbeHistoryWindowTest, ResizedLargerAndSmallerItLaysOutAndDrawsWhole)
{
    ThreeRuns runs;
    runs.Write();
    WriteSettings("[Special]\r\nHistorySpan=1\r\n");
    OpenMainDialog();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    struct Row {
        const char *label;
        int width, height;
        bool sideways;
    } table[] = {{"larger", 1000, 760, false}, {"the smallest", 100, 100, true}, {"back to larger", 980, 700, false}};
    for (const Row &row : table) {
        SetWindowPos(history, nullptr, 20, 20, row.width, row.height, SWP_NOZORDER);
        RECT client;
        GetClientRect(history, &client);
        RECT update = {};
        EXPECT_TRUE(GetUpdateRect(history, &update, FALSE)) << row.label;
        EXPECT_TRUE(EqualRect(&update, &client)) << row.label << ": the whole window to draw again";
        for (int id : {1, kFigures, kOutages, kList, kSpanChoice, kCopy, kSave}) {
            HWND child = GetDlgItem(history, id);
            RECT box, childClient, childUpdate = {};
            GetWindowRect(child, &box);
            MapWindowPoints(nullptr, history, reinterpret_cast<POINT *>(&box), 2);
            EXPECT_GE(box.left, 0) << row.label << ", control " << id;
            EXPECT_GE(box.top, 0) << row.label << ", control " << id;
            EXPECT_LE(box.right, client.right) << row.label << ", control " << id;
            EXPECT_LE(box.bottom, client.bottom) << row.label << ", control " << id;
            EXPECT_TRUE(IsWindowVisible(child)) << row.label << ", control " << id;
            GetClientRect(child, &childClient);
            if (id != kSpanChoice) {
                EXPECT_TRUE(GetUpdateRect(child, &childUpdate, FALSE)) << row.label << ", control " << id;
                EXPECT_TRUE(EqualRect(&childUpdate, &childClient)) << row.label << ", control " << id << " drawn whole";
            }
        }
        // No two of them overlap (a figures line over the list was a ghost left behind).
        const int ids[] = {1, kFigures, kOutages, kList, kCopy, kSave};
        for (int a : ids)
            for (int b : ids) {
                if (a >= b)
                    continue;
                RECT boxA, boxB, shared;
                GetWindowRect(GetDlgItem(history, a), &boxA);
                GetWindowRect(GetDlgItem(history, b), &boxB);
                EXPECT_FALSE(IntersectRect(&shared, &boxA, &boxB)) << row.label << ": controls " << a << " and " << b;
            }
        DrainMessages();
        HWND list = GetDlgItem(history, kList);
        SCROLLINFO sideways = {};
        sideways.cbSize = sizeof sideways;
        sideways.fMask = SIF_RANGE | SIF_PAGE;
        bool scrolls = (GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) != 0 && GetScrollInfo(list, SB_HORZ, &sideways) &&
            sideways.nMax >= static_cast<int>(sideways.nPage) && sideways.nPage > 0;
        EXPECT_EQ(scrolls, row.sideways) << row.label << ": the list's horizontal scroll bar";
        if (row.sideways) {
            RECT box;
            GetClientRect(list, &box);
            EXPECT_GE(sideways.nMax + 1, box.right) << "the last column can be reached";
            SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
            EXPECT_GT(GetScrollPos(list, SB_HORZ), 0) << "scrolled to the last columns";
        }
    }
}

// The width of text in the control's own font.
int TextWidthOf(HWND control, const std::string &text)
{
    HDC dc = GetDC(control);
    // A DC from GetDC starts with the system font, so the control's own font has to be selected
    // for the width to be that of the text on screen. The old font is put back before the DC is
    // released.
    HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return extent.cx;
}

// Empty parts are kept, so a row with an empty code still gives all its fields: "a", two tabs, "b"
// gives three parts, the middle one empty. A text without the separator gives one part.
std::vector<std::string> Split(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    // The search starts again behind the separator just found, so separators of two characters
    // such as CR LF work too.
    for (size_t at; (at = text.find(separator, begin)) != std::string::npos; begin = at + separator.size())
        parts.push_back(text.substr(begin, at - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

// The height of a control's font, as its LOGFONT holds it.
LONG FontHeightOf(HWND control)
{
    LOGFONTA font = {};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

// The window over the three runs at dpi: no control's text wider than the control, the lists'
// columns whole at the size it opens with; its place and its least size for the dpi, and its
// fonts when it is moved to a monitor of another dpi.
void CheckAtDpi(int dpi)
{
    ThreeRuns runs;
    runs.Write();
    WriteSettings("[Special]\r\nHistorySpan=1\r\n");
    OpenMainDialog();
    SendMessageA(App.window, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
    DrainMessages();
    HWND history = ProbeHistoryWindow();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(DpiOf(history), dpi) << "the prefix's LogPixels for this run";
    const std::vector<std::string> cut = TextsCut(history);
    EXPECT_TRUE(cut.empty()) << dpi << " dpi:\n" << JoinedLines(cut);
    RECT box;
    GetWindowRect(history, &box);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const int width = std::min<int>(ScaledForDpi(720, dpi), work.right - work.left);
    EXPECT_EQ(box.right - box.left, width) << "720 pixels at 96 dpi, as far as the screen holds them";
    // Beside the main window on a screen too small for it at 150 % and 200 %: never over the main
    // window's buttons (read where the main window stands once the window has opened, as it may be
    // moved to make room), within the work area, no lower than its least height for the dpi, and its
    // plot no strip: a third of the window's height at least.
    RECT buttons = {};
    for (int id : {IDC_TETHER_GO, IDC_TETHER_STOP, IDC_TETHER_EXIT, IDC_TETHER_HELP}) {
        RECT button;
        GetWindowRect(GetDlgItem(App.window, id), &button);
        UnionRect(&buttons, &buttons, &button);
    }
    RECT shared;
    EXPECT_FALSE(IntersectRect(&shared, &box, &buttons)) << dpi << " dpi: over the buttons";
    EXPECT_TRUE(box.left >= work.left && box.top >= work.top && box.right <= work.right && box.bottom <= work.bottom)
        << dpi << " dpi: outside the work area";
    EXPECT_GE(box.bottom - box.top, ScaledForDpi(320, dpi)) << dpi << " dpi: its least height";
    RECT inside, plot;
    GetClientRect(history, &inside);
    GetWindowRect(GetDlgItem(history, kPlot), &plot);
    EXPECT_GE(plot.bottom - plot.top, inside.bottom / 3) << dpi << " dpi: the plot made a strip";
    for (int id : {kFigures, 7, kCopy, kSave, kSpanChoice, kReport}) {
        HWND control = GetDlgItem(history, id);
        RECT client;
        GetClientRect(control, &client);
        std::string text = ControlText(history, id);
        if (id == kSpanChoice)
            client.right -= GetSystemMetrics(SM_CXVSCROLL);          // the drop-down's arrow
        if (id == kCopy || id == kSave || id == kReport || id == 7)  // the mnemonic's mark is not drawn
            text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        std::vector<std::string> lines = Split(text, "\r\n");
        for (const std::string &line : lines)
            EXPECT_LE(TextWidthOf(control, line), client.right) << dpi << " dpi, control " << id << ": " << line;
        TEXTMETRICA metrics;
        HDC dc = GetDC(control);
        HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, before);
        ReleaseDC(control, dc);
        EXPECT_LE(static_cast<int>(lines.size()) * metrics.tmHeight, client.bottom)
            << "control " << id << ": every line";
    }
    // Every field of the rows within the list's columns, and the columns within the list.
    for (int list : {kList, kOutages}) {
        HWND control = GetDlgItem(history, list);
        RECT client;
        GetClientRect(control, &client);
        int extent = static_cast<int>(SendMessageA(control, LB_GETHORIZONTALEXTENT, 0, 0));
        if (dpi <= 144) {
            EXPECT_LE(extent, client.right) << dpi << " dpi, list " << list << ": its columns whole at the first size";
        } else if (extent > client.right) {
            // At 200 % the screen is too small for them: the list scrolls to them.
            SCROLLINFO sideways = {};
            sideways.cbSize = sizeof sideways;
            sideways.fMask = SIF_RANGE;
            EXPECT_TRUE(GetScrollInfo(control, SB_HORZ, &sideways)) << dpi << " dpi, list " << list;
            EXPECT_GE(sideways.nMax + 1, extent) << dpi << " dpi, list " << list << ": its last column reached";
        }
        for (const std::string &row : ListRows(history, list)) {
            int fields = 0;
            for (const std::string &field : Split(row, "\t"))
                fields += TextWidthOf(control, field);
            EXPECT_LE(fields, extent) << "list " << list << ": " << row;
        }
    }

    // Made smaller than it can be, as a drag by its border would: it stops at its least size for
    // the dpi, 480 x 320 at 96 (so that it stands above the main window's buttons on a screen of
    // 1024 x 768 at 200 %).
    SetWindowPos(history, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(history, &box);
    EXPECT_EQ(box.right - box.left, ScaledForDpi(480, dpi)) << dpi << " dpi: its least width";
    EXPECT_EQ(box.bottom - box.top, ScaledForDpi(320, dpi)) << dpi << " dpi: its least height";

    // Moved to a monitor of another dpi, and back: every control's font scaled from this dpi's to
    // that one's, the size suggested taken, and the least size the one for that dpi.
    const int ids[] = {kFigures, kOutages, kList, 7, kSpanChoice, kCopy, kSave};
    LONG fontHere[sizeof ids / sizeof ids[0]];
    for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
        fontHere[i] = FontHeightOf(GetDlgItem(history, ids[i]));
    for (int monitor : {96, 192, dpi}) {
        SCOPED_TRACE("moved from " + std::to_string(dpi) + " dpi to a monitor of " + std::to_string(monitor) + " dpi");
        RECT suggested = {10, 10, 10 + ScaledForDpi(500, monitor), 10 + ScaledForDpi(375, monitor)};
        SendMessageA(history, kDpiChanged, MAKEWPARAM(monitor, monitor), reinterpret_cast<LPARAM>(&suggested));
        for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
            EXPECT_EQ(FontHeightOf(GetDlgItem(history, ids[i])), MulDiv(fontHere[i], monitor, dpi))
                << "control " << ids[i];
        GetWindowRect(history, &box);
        EXPECT_TRUE(EqualRect(&box, &suggested));
        SetWindowPos(history, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(history, &box);
        EXPECT_EQ(box.right - box.left, ScaledForDpi(480, monitor)) << "its least width";
        EXPECT_EQ(box.bottom - box.top, ScaledForDpi(320, monitor)) << "its least height";
    }
    CloseMainDialog();
}

// At 96, 144 and 192 dpi (the prefix's LogPixels, read by a program as it starts: so in further
// runs of this test program) the window is laid out for the dpi: no control's text is wider than
// the control, the lists' columns whole at the size it opens with, placed and made no smaller than
// its least size for the dpi, its fonts scaled when it moves to a monitor of another dpi.
TEST_F(ProbeHistoryWindowTest, AtEachDpiItIsLaidOutAndSizedForTheDpi)
{
    char dpiRun[16] = {};
    if (GetEnvironmentVariableA("TETHER_HISTORY_DPI_RUN", dpiRun, sizeof dpiRun) != 0) {
        CheckAtDpi(atoi(dpiRun));
        return;
    }
    CheckAtDpi(96);
    for (DWORD dpi : {144u, 192u}) {
        SCOPED_TRACE(dpi);
        // The first run: the registry at 144 dpi for the second run, put back after it.
        HKEY desktop = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &desktop, nullptr),
                  ERROR_SUCCESS);
        DWORD before = 0, size = sizeof before, type = 0;
        bool had = RegQueryValueExA(desktop, "LogPixels", nullptr, &type, reinterpret_cast<BYTE *>(&before), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD;
        RegSetValueExA(desktop, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dpi), sizeof dpi);
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string command = std::string("\"") + self + "\" --gtest_filter=ProbeHistoryWindowTest.AtEachDpi*";
        SetEnvironmentVariableA("TETHER_HISTORY_DPI_RUN", std::to_string(dpi).c_str());
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        BOOL started =
            CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
        SetEnvironmentVariableA("TETHER_HISTORY_DPI_RUN", nullptr);
        DWORD code = 1;
        if (started) {
            while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 120000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
                DrainMessages();
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        if (had)
            RegSetValueExA(desktop, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&before), sizeof before);
        else
            RegDeleteValueA(desktop, "LogPixels");
        RegCloseKey(desktop);
        ASSERT_TRUE(started);
        EXPECT_EQ(code, 0u) << "the run at " << dpi << " dpi failed (its output above)";
    }
}

// The plot as it draws itself into a bitmap: 0x00RRGGBB per pixel, rows top down.
struct PlotPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    int Count(int x, uint32_t colour) const
    {
        int found = 0;
        for (int y = 0; y < height; ++y)
            found += pixels[static_cast<size_t>(y) * width + x] == colour;
        return found;
    }
};

PlotPicture PictureOf(HWND plot)
{
    PlotPicture picture;
    RECT area;
    GetClientRect(plot, &area);
    picture.width = area.right;
    picture.height = area.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height makes the first row in memory the top one; with a positive one the picture
    // would stand on its head.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel the rows need no filling up to a multiple of four bytes, so the whole
    // picture can be copied as one block.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr || bits == nullptr) {
        DeleteDC(dc);
        return picture;
    }
    HGDIOBJ before = SelectObject(dc, dib);
    // The plot draws itself into the given DC, so the picture does not depend on what covers the
    // window on the screen.
    SendMessageA(plot, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may hold drawing calls back in a batch. They have to be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    const uint32_t *pixels = static_cast<const uint32_t *>(bits);
    // Copied while the bitmap exists, because deleting it frees the memory the pixels lie in.
    picture.pixels.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(dc, before);
    DeleteObject(dib);
    DeleteDC(dc);
    return picture;
}

// Failures are red at their times (a column of one failed probe red from foot to top), the median
// round trip blue, a time without probes shaded gray. The box is a little under half the plot's
// height (the days' strip above it, the time marks and the legend below): a column over a third.
TEST_F(ProbeHistoryWindowTest, ThePlotMarksEachFailureAndTheGap)
{
    constexpr uint64_t kSecond = 10000000;
    constexpr uint32_t kRed = 0xD20000, kBlue = 0x005ABE, kGray = 0xE8E8E8;
    struct Row {
        const char *label;
        bool gap;
    } rows[] = {{"probes every 20 s, a gap of four minutes", true}, {"probes every 20 s throughout", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        OpenMainDialog();
        const uint64_t now = FileTimeTicksNow();
        App.core.history.Clear(now - 600 * kSecond);
        for (int seconds = 540; seconds >= 20; seconds -= 20) {
            if (row.gap && seconds < 300 && seconds > 60)
                continue;
            ProbeRecord record;
            record.when = now - static_cast<uint64_t>(seconds) * kSecond;
            record.roundTrip = 500 + seconds;
            if (seconds == 420 || seconds == 360) {
                record.outcome = ProbeOutcome::TimedOut;
                record.code = 10060;
                record.roundTrip = -1;
            } else if (seconds == 300) {
                record.outcome = ProbeOutcome::Stopped;  // neither red nor a round trip
                record.roundTrip = -1;
            }
            App.core.history.Add(record);
        }
        HWND history = Open();
        ASSERT_NE(history, nullptr);
        PlotPicture picture = PictureOf(GetDlgItem(history, 1));
        ASSERT_GT(picture.width, 100);
        std::vector<int> redColumns;
        int blue = 0, grayColumns = 0, firstGray = -1;
        for (int x = 0; x < picture.width; ++x) {
            if (picture.Count(x, kRed) > picture.height / 3)
                redColumns.push_back(x);
            blue += picture.Count(x, kBlue);
            if (picture.Count(x, kGray) > picture.height / 3) {
                ++grayColumns;
                if (firstGray < 0)
                    firstGray = x;
            }
        }
        ASSERT_EQ(redColumns.size(), 2u) << "one red line per failure";
        EXPECT_GT(blue, 0) << "the round trips";
        if (row.gap) {
            EXPECT_GT(grayColumns, picture.width / 20) << "four minutes of the hour";
            EXPECT_LT(grayColumns, picture.width / 10);
            EXPECT_GT(firstGray, redColumns[1]) << "the gap comes after the failures";
        } else {
            EXPECT_EQ(grayColumns, 0) << "no gap (the time before the first probe is shaded apart)";
        }
        // Seven minutes ago and six: a sixtieth of the hour apart.
        int apart = redColumns[1] - redColumns[0];
        EXPECT_GT(apart, picture.width / 80);
        EXPECT_LT(apart, picture.width / 45);
        CloseMainDialog();
    }
}

// Under the plot, a legend: a swatch of each shade of a time without probes, in the shade the plot
// gives that reason, below the box and within the plot's width. At the window's least size the box
// keeps its height and goes without it.
TEST_F(ProbeHistoryWindowTest, ALegendUnderThePlotTellsEachShade)
{
    struct Shade {
        const char *reason;
        uint32_t colour;
    } shades[] = {{"asleep", 0xE2DEF0}, {"stopped", 0xEEECE2}, {"not running", 0xDEE2DE}, {"no probe", 0xE8E8E8}};
    OpenMainDialog();
    KnownSession();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    struct Size {
        const char *label;
        int width, height;
        bool legend;
    } sizes[] = {{"the size it opens with", 0, 0, true}, {"its least size", 1, 1, false}};
    for (const Size &size : sizes) {
        SCOPED_TRACE(size.label);
        if (size.width > 0) {
            SetWindowPos(history, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
            DrainMessages();
        }
        const PlotPicture picture = PictureOf(GetDlgItem(history, 1));
        ASSERT_GT(picture.height, 40) << picture.width << "x" << picture.height;
        const int legendTop = picture.height - 20;  // below the box and its time marks
        for (const Shade &shade : shades) {
            int inLegend = 0, left = picture.width, right = -1;
            for (int y = legendTop; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    if (picture.pixels[static_cast<size_t>(y) * picture.width + x] == shade.colour) {
                        ++inLegend;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            if (!size.legend) {
                EXPECT_EQ(inLegend, 0) << shade.reason;
                continue;
            }
            EXPECT_GT(inLegend, 20) << shade.reason;
            EXPECT_GT(left, 0) << shade.reason;
            EXPECT_LT(right, picture.width - 1) << shade.reason;
        }
        EXPECT_GT(std::count(picture.pixels.begin(), picture.pixels.end(), 0x005ABEu), 0) << "the plot is drawn";
    }
}

// The local midnight a day before the last one: well inside the last 7 days, whatever the hour.
uint64_t MidnightBeforeLast()
{
    const uint64_t now = FileTimeTicksNow();
    FILETIME utc{static_cast<DWORD>(now), static_cast<DWORD>(now >> 32)}, local, back;
    SYSTEMTIME time;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &time);
    time.wHour = time.wMinute = time.wSecond = time.wMilliseconds = 0;
    SystemTimeToFileTime(&time, &local);
    LocalFileTimeToFileTime(&local, &back);
    return ((static_cast<uint64_t>(back.dwHighDateTime) << 32) | back.dwLowDateTime) - 86400ull * 10000000;
}

// Each local day of the span its share of probes answered, as a strip of cells over the plot in an
// uptime monitor's colours, and the span's share in the figures: ten probes answered the evening
// before a midnight, ten with five failed after it.
TEST_F(ProbeHistoryWindowTest, EachDayOfTheSpanShowsItsShareAnswered)
{
    constexpr uint64_t kSecond = 10000000;
    constexpr uint32_t kGreen = 0x4CAF50, kRed = 0xE53935;
    OpenMainDialog();
    const uint64_t midnight = MidnightBeforeLast();
    App.core.history.Clear(midnight - 3600 * kSecond);
    for (int probe = -10; probe < 10; ++probe) {
        ProbeRecord record;
        CopyField(record.host, "host.tether.test");
        record.when = midnight + static_cast<uint64_t>(static_cast<int64_t>(probe) * 60 + 30) * kSecond;
        record.roundTrip = 200;
        if (probe >= 0 && probe % 2 == 0) {
            record.outcome = ProbeOutcome::TimedOut;
            record.code = 10060;
            record.roundTrip = -1;
        }
        App.core.history.Add(record);
    }
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    ChooseSpan(history, 2);  // the last 7 days
    ASSERT_TRUE(PumpUntil([&] { return ControlText(history, kNote) != kReading; }));
    EXPECT_NE(ControlText(history, kFigures).find("    Answered 75.00 %\r\n"), std::string::npos)
        << ControlText(history, kFigures);

    SpanRows rows;
    for (size_t age = App.core.history.Held(); age > 0; --age) {
        ProbeLogRow row;
        row.record = App.core.history.Newest(age - 1);
        rows.Add(row);
    }
    const int64_t end = static_cast<int64_t>(FileTimeTicksNow());
    const int64_t start = end - HistorySpanLength(HistorySpan::Week);
    const std::vector<PlotDay> days = PlotDaysOf(rows, start, end);
    ASSERT_GE(days.size(), 7u);
    ASSERT_LE(days.size(), 9u);  // 7 whole days or 8 cut ones; one more or less across summer time
    EXPECT_EQ(days.front().start, start);
    EXPECT_EQ(days.back().end, end);
    int withProbes = 0;
    for (size_t day = 0; day < days.size(); ++day) {
        if (day > 0) {
            EXPECT_EQ(days[day].start, days[day - 1].end);
            EXPECT_EQ(Shown(static_cast<uint64_t>(days[day].start)).substr(11), "00:00:00") << "at local midnight";
        }
        if (days[day].answered.probes == 0)
            continue;
        ++withProbes;
        const bool after = days[day].start == static_cast<int64_t>(midnight);
        EXPECT_EQ(days[day].answered.probes, 10u);
        EXPECT_EQ(days[day].answered.failures, after ? 5u : 0u);
    }
    EXPECT_EQ(withProbes, 2);

    const PlotPicture picture = PictureOf(GetDlgItem(history, 1));
    int green = 0, red = 0;
    for (uint32_t pixel : picture.pixels) {
        green += pixel == kGreen;
        red += pixel == kRed;
    }
    EXPECT_GT(green, 20) << "the evening's day, all answered";
    EXPECT_GT(red, 20) << "the next day, half its probes failed";
}

// Probes every 20 s of the last hour with two runs of failures (two and three probes): two outages
// at OutageAfter=2. The start of each outage in kFirst and kSecond, seconds before now.
struct TwoOutages {
    static constexpr int kFirst = 2000, kSecond = 1000;
    uint64_t now = 0;
    uint64_t At(int secondsAgo) const { return now - static_cast<uint64_t>(secondsAgo) * 10000000; }
    void Add(ProbeHistory &history, int fromSecondsAgo, int toSecondsAgo)
    {
        for (int ago = fromSecondsAgo; ago >= toSecondsAgo; ago -= 20) {
            ProbeRecord record;
            CopyField(record.host, "host.tether.test");
            record.when = At(ago);
            record.roundTrip = 300;
            const bool first = ago <= kFirst && ago > kFirst - 40, second = ago <= kSecond && ago > kSecond - 60;
            if (first || second) {
                record.outcome = ProbeOutcome::TimedOut;
                record.code = 10060;
                record.roundTrip = -1;
            }
            history.Add(record);
        }
    }
};

// The columns of the plot that hold the mark of a chosen outage.
std::vector<int> MarkedColumns(HWND history)
{
    constexpr uint32_t kMark = 0xF09600;
    const PlotPicture picture = PictureOf(GetDlgItem(history, 1));
    std::vector<int> columns;
    for (int x = 0; x < picture.width; ++x)
        if (picture.Count(x, kMark) > 0)
            columns.push_back(x);
    return columns;
}

void ChooseOutageRow(HWND history, int item)
{
    SendDlgItemMessageA(history, kOutages, LB_SETSEL, FALSE, -1);
    SendDlgItemMessageA(history, kOutages, LB_SETSEL, TRUE, item);
    SendDlgItemMessageA(history, kOutages, LB_SETCARETINDEX, static_cast<WPARAM>(item), FALSE);
    SendMessageA(history, WM_COMMAND, MAKEWPARAM(kOutages, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(history, kOutages)));
}

// Outages newest first; one chosen is marked on the plot over its own time, and its first probe is
// chosen in the probes' list and in view there. A newer outage coming in keeps the choice.
TEST_F(ProbeHistoryWindowTest, AnOutageChosenIsMarkedAndItsProbesBroughtIntoView)
{
    WriteSettings("[Special]\r\nOutageAfter=2\r\n");
    OpenMainDialog();
    TwoOutages probes;
    probes.now = FileTimeTicksNow() / 10000000 * 10000000;
    App.core.history.Clear(probes.At(3000));
    probes.Add(App.core.history, 2900, 200);
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(ListCount(history, kOutages), 2);
    EXPECT_EQ(ListRow(kOutages, 0).rfind(Shown(probes.At(TwoOutages::kSecond)) + "\t", 0), 0u) << ListRow(kOutages, 0);
    EXPECT_EQ(ListRow(kOutages, 1).rfind(Shown(probes.At(TwoOutages::kFirst)) + "\t", 0), 0u) << ListRow(kOutages, 1);
    EXPECT_TRUE(MarkedColumns(history).empty()) << "nothing chosen, nothing marked";
    RECT outageBox;
    GetClientRect(GetDlgItem(history, kOutages), &outageBox);
    EXPECT_GT(outageBox.bottom / SendDlgItemMessageA(history, kOutages, LB_GETITEMHEIGHT, 0, 0), 4)
        << "room for more than four outages at the size it opens with";

    struct Row {
        const char *label;
        int item;
        int startAgo;
    } rows[] = {{"the older outage", 1, TwoOutages::kFirst}, {"the newer outage", 0, TwoOutages::kSecond}};
    std::vector<int> firstMarked;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        SendDlgItemMessageA(history, kList, LB_SETTOPINDEX, 0, 0);
        ChooseOutageRow(history, row.item);
        const LRESULT probe = SendDlgItemMessageA(history, kList, LB_GETCARETINDEX, 0, 0);
        ASSERT_GE(probe, 0);
        EXPECT_EQ(SendDlgItemMessageA(history, kList, LB_GETSELCOUNT, 0, 0), 1);
        EXPECT_GT(SendDlgItemMessageA(history, kList, LB_GETSEL, static_cast<WPARAM>(probe), 0), 0);
        const std::string chosen = ListRow(kList, static_cast<size_t>(probe));
        EXPECT_EQ(chosen.rfind(Shown(probes.At(row.startAgo)) + "\t", 0), 0u) << chosen;
        EXPECT_NE(chosen.find("\ttimed out\t"), std::string::npos) << "its first failed probe: " << chosen;
        RECT box;
        GetClientRect(GetDlgItem(history, kList), &box);
        const LRESULT top = SendDlgItemMessageA(history, kList, LB_GETTOPINDEX, 0, 0);
        const LRESULT line = SendDlgItemMessageA(history, kList, LB_GETITEMHEIGHT, 0, 0);
        ASSERT_GT(line, 0);
        EXPECT_LE(top, probe);
        EXPECT_LT(probe, top + box.bottom / line) << "in view";
        const std::vector<int> marked = MarkedColumns(history);
        ASSERT_FALSE(marked.empty());
        firstMarked.push_back(marked.front());
    }
    EXPECT_LT(firstMarked[0], firstMarked[1]) << "each marked at its own time, the older further left";
    const std::vector<int> second = MarkedColumns(history);
    const int wide = second.back() - second.front();
    EXPECT_GT(wide, 0);
    EXPECT_LT(wide, PictureOf(GetDlgItem(history, 1)).width / 20) << "a minute of the hour";

    // A newer outage moves the chosen one down the list; it stays chosen and marked.
    ChooseOutageRow(history, 1);
    ProbeRecord failed;
    CopyField(failed.host, "host.tether.test");
    failed.outcome = ProbeOutcome::TimedOut;
    failed.code = 10060;
    failed.when = probes.At(150);
    App.core.history.Add(failed);
    failed.when = probes.At(130);
    App.core.history.Add(failed);
    ASSERT_TRUE(PumpUntil([&] { return ListCount(history, kOutages) == 3; }));
    EXPECT_GT(SendDlgItemMessageA(history, kOutages, LB_GETSEL, 2, 0), 0);
    const std::vector<int> kept = MarkedColumns(history);
    ASSERT_FALSE(kept.empty());
    EXPECT_NEAR(kept.front(), firstMarked[0], 2) << "still the older outage (the span moved on a little)";
}

// The room an export takes, counted so that it cannot wrap: beyond what a 32-bit process finds in
// one piece it is refused (in 32 bits, 21,262,214 rows once came to 135 bytes, and the rows were
// written past them).
TEST(HistoryExport, ItsSizeIsRefusedRatherThanWrapped)
{
    struct Row {
        const char *label;
        uint64_t lines;
        size_t size;  // 0: refused
    } table[] = {
        {"the header alone", 0, 243},
        {"31 days at 20 s", 133920, 133921u * 242 + 1},
        {"the most rows a span holds", kSpanRowsMost, (kSpanRowsMost + 1) * 242 + 1},
        {"the last count under 1 GB", 4436947, 1073741417},
        {"the first count over it", 4436948, 0},
        {"21,262,214 rows, which wrapped", 21262214, 0},
        {"2^32 rows", 1ull << 32, 0},
        {"the largest count", UINT64_MAX, 0},
    };
    for (const Row &row : table)
        EXPECT_EQ(HistoryExportSize(row.lines), row.size) << row.label;
}

// The plot's scales alone: the span it covers, its marks, and a gap, row by row.
TEST(PlotScale, SpanMarksAndGapsAsTheRulesSay)
{
    constexpr int64_t s = kPlotSecond;
    const int64_t now = 13400000000 * s;  // a day in 2025
    struct SpanRow {
        const char *label;
        int64_t length;
        int64_t start;
    } spans[] = {
        {"the last hour", HistorySpanLength(HistorySpan::Hour), now - 3600 * s},
        {"the last 24 hours", HistorySpanLength(HistorySpan::Day), now - 86400 * s},
        {"the last 7 days", HistorySpanLength(HistorySpan::Week), now - 7 * 86400 * s},
        {"the last 31 days", HistorySpanLength(HistorySpan::Month), now - 31 * 86400 * s},
        {"ten seconds: a minute", 10 * s, now - 60 * s},
        {"none: a minute", 0, now - 60 * s},
    };
    for (const SpanRow &row : spans) {
        PlotSpan span = PlotSpanAt(now, row.length);
        EXPECT_EQ(span.end, now) << row.label;
        EXPECT_EQ((span.start - now) / s, (row.start - now) / s) << row.label;
    }

    struct StepRow {
        int64_t span, step;  // seconds
    } steps[] = {{60, 10},    {61, 10},         {70, 15},       {180, 30},           {600, 120},
                 {3600, 600}, {7 * 3600, 7200}, {86400, 21600}, {7 * 86400, 172800}, {31 * 86400, 604800}};
    for (const StepRow &row : steps)
        EXPECT_EQ(TimeStep(row.span * s), row.step * s) << "a span of " << row.span << " s";

    struct TopRow {
        int32_t greatest, top;  // tenths of a millisecond
    } tops[] = {{0, 20},
                {20, 20},
                {21, 40},
                {41, 80},
                {81, 200},
                {1234, 2000},
                {800000000, 800000000},
                {800000001, INT32_MAX},
                {INT32_MAX, INT32_MAX}};
    for (const TopRow &row : tops)
        EXPECT_EQ(RoundTripTop(row.greatest), row.top) << "greatest " << row.greatest;

    struct GapRow {
        int32_t interval;
        int64_t limit;  // seconds
    } gaps[] = {{20, 70}, {60, 150}, {0, 70}, {-5, 70}};
    for (const GapRow &row : gaps)
        EXPECT_EQ(GapLimit(row.interval), row.limit * s) << "an interval of " << row.interval;

    PlotScale scale;
    scale.span = PlotSpanAt(now, 600 * s);
    scale.top = 200;
    scale.left = 50;
    scale.width = 600;
    scale.bottom = 300;
    scale.height = 250;
    EXPECT_EQ(scale.X(static_cast<uint64_t>(now - 600 * s)), 50) << "the span's start at the left";
    EXPECT_EQ(scale.X(static_cast<uint64_t>(now - 300 * s)), 350);
    EXPECT_EQ(scale.X(static_cast<uint64_t>(now)), 650) << "now at the right";
    EXPECT_EQ(scale.Y(0), 300) << "no time at the foot";
    EXPECT_EQ(scale.Y(100), 175);
    EXPECT_EQ(scale.Y(200), 50) << "the top at the top";
}

}  // namespace
