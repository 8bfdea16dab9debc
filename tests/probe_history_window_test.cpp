// The probe history window as the system menu opens it: one window brought forward, live while
// probing goes on against loopback servers, the list copied with Ctrl+C and saved as CSV through the
// file picker's seam, and its size and place kept for the next opening.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "common/file_time.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "history/history_window.h"
#include "history/plot_scale.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

constexpr const char kCaption[] = "TetherPro32 - Probe History";
constexpr int kList = 3;
constexpr int kCopy = 4;
constexpr int kSave = 5;
constexpr int kFigures = 2;

// What the file picker was asked and how it answers.
struct PickerScript {
    int calls = 0;
    std::string answer;  // empty: the user cancels
    DWORD flags = 0;
    std::string offered;
};
PickerScript Picker;

BOOL WINAPI AnswerSave(LPOPENFILENAMEA record)
{
    ++Picker.calls;
    Picker.flags = record->Flags;
    Picker.offered = record->lpstrFile;
    if (Picker.answer.empty())
        return FALSE;
    CopyText(record->lpstrFile, record->nMaxFile, Picker.answer.c_str());
    return TRUE;
}

struct CaptionSearch {
    const char *caption;
    int found;
};

BOOL CALLBACK CountCaptioned(HWND window, LPARAM extra)
{
    auto &search = *reinterpret_cast<CaptionSearch *>(extra);
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    if (IsWindowVisible(window) && lstrcmpA(text, search.caption) == 0)
        ++search.found;
    return TRUE;
}

int WindowsCaptioned(const char *caption)
{
    CaptionSearch search{caption, 0};
    EnumThreadWindows(GetCurrentThreadId(), CountCaptioned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int ListCount(HWND history) { return static_cast<int>(SendDlgItemMessageA(history, kList, LB_GETCOUNT, 0, 0)); }

uint64_t FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME utc = {};
    utc.wYear = year;
    utc.wMonth = month;
    utc.wDay = day;
    utc.wHour = hour;
    utc.wMinute = minute;
    utc.wSecond = second;
    FILETIME time;
    SystemTimeToFileTime(&utc, &time);
    return FileTimeTicks(time);
}

// The record's time as the list shows it: local, to the second (worked out apart from the window's own conversion).
std::string Shown(uint64_t when)
{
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

std::string ClipboardText()
{
    std::string text;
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

void PutOnClipboard(const char *text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    memcpy(GlobalLock(block), text, strlen(text) + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

class ProbeHistoryWindowTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Picker = PickerScript{};
        Platform.GetSaveFileNameA = AnswerSave;
    }
    HWND Open()
    {
        SendMessageA(App.MainWindow, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
        DrainMessages();
        return ProbeHistoryWindow();
    }
    // Three probes of a session whose times the test knows: connected, refused, connected.
    void KnownSession()
    {
        App.core.history.Clear(FileTimeOf(2026, 3, 1, 9, 0, 0));
        ProbeRecord record;
        CopyField(record.host, "host.tether.test");
        record.service = 1;  // DayTime
        record.when = FileTimeOf(2026, 3, 1, 9, 0, 20);
        record.roundTrip = 12;
        App.core.history.Add(record);
        record.when = FileTimeOf(2026, 3, 1, 9, 0, 41);
        record.outcome = ProbeOutcome::Refused;
        record.code = 10061;
        record.roundTrip = 3;
        CopyField(record.host, "a,b");
        App.core.history.Add(record);
        record.when = FileTimeOf(2026, 3, 1, 9, 1, 2);
        record.outcome = ProbeOutcome::Connected;
        record.code = 0;
        record.roundTrip = 1234;
        CopyField(record.host, "host.tether.test");
        App.core.history.Add(record);
    }
    std::string KnownRows(char separator)
    {
        std::string s(1, separator);
        return "time" + s + "host" + s + "service" + s + "outcome" + s + "code" + s + "round trip (ms)\r\n" +
               Shown(FileTimeOf(2026, 3, 1, 9, 1, 2)) + s + "host.tether.test" + s + "DayTime" + s + "connected" + s +
               s + "123.4\r\n" + Shown(FileTimeOf(2026, 3, 1, 9, 0, 41)) + s +
               (separator == ',' ? "\"a,b\"" : "a,b") + s + "DayTime" + s + "refused" + s + "10061" + s + "0.3\r\n" +
               Shown(FileTimeOf(2026, 3, 1, 9, 0, 20)) + s + "host.tether.test" + s + "DayTime" + s + "connected" + s +
               s + "1.2\r\n";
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
    EXPECT_EQ(ListCount(history), 0);
    SetForegroundWindow(window);
    EXPECT_EQ(Open(), history) << "opening again brings the one window forward";
    EXPECT_EQ(WindowsCaptioned(kCaption), 1);
    EXPECT_EQ(GetForegroundWindow(), history);

    // The ticks of every second, through the window, up to the next due probe.
    auto dueProbe = [&] {
        const DWORD due = App.core.schedule.NextProbeTick;
        while (static_cast<int32_t>(due - Seen.tick) > 0) {
            Seen.tick += 1000;
            SendMessageA(window, WM_TIMER, 1, 0);
        }
    };
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    DrainMessages();
    for (int probe = 1; probe <= 2; ++probe) {
        dueProbe();
        ASSERT_TRUE(PumpUntil([&] { return ListCount(history) == probe; })) << "probe " << probe;
    }
    EXPECT_TRUE(App.core.Probing());
    char first[200] = {}, second[200] = {};
    SendDlgItemMessageA(history, kList, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    SendDlgItemMessageA(history, kList, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(second));
    EXPECT_NE(std::string(first).find("\t127.0.0.1\tKnock\tconnected\t"), std::string::npos) << "newest first: " << first;
    EXPECT_NE(std::string(second).find("\t127.0.0.1\tWWW\tconnected\t"), std::string::npos) << second;
    EXPECT_EQ(ControlText(history, kFigures).rfind("Probes 2    Failures 0    Loss 0.0 %", 0), 0u)
        << ControlText(history, kFigures);

    SendMessageA(history, WM_CLOSE, 0, 0);
    DrainMessages();
    EXPECT_EQ(ProbeHistoryWindow(), nullptr);
    EXPECT_FALSE(IsWindow(history));
    EXPECT_TRUE(App.core.Probing()) << "probing goes on";
    dueProbe();
    ASSERT_TRUE(PumpUntil([] { return App.core.history.Count() == 3; })) << "and the records with it";
    history = Open();
    EXPECT_EQ(ListCount(history), 3) << "opened again, it shows the session so far";
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);  // Go is disabled while probing: nothing
    SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    ASSERT_TRUE(PumpUntil([&] { return ListCount(history) == 0; })) << "Go begins a new session";
    SendMessageA(window, WM_COMMAND, IDC_TETHER_EXIT, 0);
    EXPECT_EQ(ProbeHistoryWindow(), nullptr) << "Exit closes it";
}

TEST_F(ProbeHistoryWindowTest, CtrlCCopiesTheListAsTabSeparatedText)
{
    OpenMainDialog();
    KnownSession();
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(ListCount(history), 3);
    PutOnClipboard("before");
    SetFocus(GetDlgItem(history, kList));
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PressKey(App.MainWindow, 'C');  // handed on as the main window's modal loop hands it
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(ClipboardText(), KnownRows('\t'));

    PutOnClipboard("before");
    PressKey(App.MainWindow, 'C');
    EXPECT_EQ(ClipboardText(), "before") << "C alone copies nothing";
    Click(history, kCopy);
    EXPECT_EQ(ClipboardText(), KnownRows('\t')) << "the Copy button does what Ctrl+C does";
    PutOnClipboard("before");
    PressAltLetter(App.MainWindow, 'c');  // Alt+C, the button's underlined letter
    EXPECT_EQ(ClipboardText(), KnownRows('\t'));

    // The keyboard alone: Tab goes round the list and the buttons, Esc closes.
    SetFocus(GetDlgItem(history, kList));
    PressKey(App.MainWindow, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kCopy));
    PressKey(App.MainWindow, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kSave));
    PressKey(App.MainWindow, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kList));
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PressKey(App.MainWindow, VK_TAB);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(GetFocus(), GetDlgItem(history, kSave)) << "Shift+Tab goes back";
    PressKey(App.MainWindow, VK_RETURN);
    EXPECT_EQ(Picker.calls, 1) << "Enter presses the focused button";
    PressKey(App.MainWindow, VK_ESCAPE);
    DrainMessages();
    EXPECT_EQ(ProbeHistoryWindow(), nullptr);
}

TEST_F(ProbeHistoryWindowTest, SaveWritesTheListAsCsvThroughThePicker)
{
    OpenMainDialog();
    KnownSession();
    HWND history = Open();
    ASSERT_NE(history, nullptr);

    Click(history, kSave);  // the user cancels
    EXPECT_EQ(Picker.calls, 1);
    EXPECT_EQ(Picker.offered, "probe-history.csv");
    EXPECT_TRUE(Picker.flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(Picker.flags & OFN_NOCHANGEDIR) << "the log and the IP file stay where they are";
    EXPECT_FALSE(FileExists(directory + "\\probe-history.csv"));

    Picker.answer = directory + "\\saved.csv";
    Click(history, kSave);
    EXPECT_EQ(ReadFileBytes(Picker.answer), KnownRows(','));
    EXPECT_TRUE(Seen.boxes.empty());

    Picker.answer = directory + "\\no such folder\\saved.csv";
    Click(history, kSave);
    ASSERT_EQ(Seen.boxes.size(), 1u) << "a file that cannot be written says so";
    EXPECT_EQ(Seen.boxes[0].caption, kCaption);
    EXPECT_EQ(Seen.boxes[0].text.rfind("The probe history could not be saved to " + Picker.answer + ".\n", 0), 0u)
        << Seen.boxes[0].text;
}

// A host that a spreadsheet would run as a formula is exported as text, by Copy and by Save...;
// the list shows it as it is.
// (After the Save test: the picker then offers the name last saved.)
TEST_F(ProbeHistoryWindowTest, ExportedCellsAreNeverFormulas)
{
    OpenMainDialog();
    App.core.history.Clear(FileTimeOf(2026, 3, 1, 9, 0, 0));
    ProbeRecord record;
    CopyField(record.host, "=cmd|' /C calc'!A0");
    record.service = 1;  // DayTime
    record.when = FileTimeOf(2026, 3, 1, 9, 0, 20);
    record.roundTrip = 12;
    App.core.history.Add(record);
    HWND history = Open();
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(ListCount(history), 1);
    char shown[200] = {};
    SendDlgItemMessageA(history, kList, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(shown));
    EXPECT_NE(std::string(shown).find("\t=cmd|' /C calc'!A0\t"), std::string::npos) << shown;

    const std::string when = Shown(FileTimeOf(2026, 3, 1, 9, 0, 20));
    PutOnClipboard("before");
    Click(history, kCopy);
    EXPECT_EQ(ClipboardText(), "time\thost\tservice\toutcome\tcode\tround trip (ms)\r\n" + when +
                                   "\t'=cmd|' /C calc'!A0\tDayTime\tconnected\t\t1.2\r\n");
    Picker.answer = directory + "\\formula.csv";
    Click(history, kSave);
    EXPECT_EQ(ReadFileBytes(Picker.answer),
              "time,host,service,outcome,code,round trip (ms)\r\n" + when + ",'=cmd|' /C calc'!A0,DayTime,connected,,1.2\r\n");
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
        {"a place beyond the numbers", "[Special]\r\nHistoryLeft=99999999999\r\nHistoryTop=99999999999\r\n"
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
            EXPECT_EQ(place.right - place.left, 680) << row.label << ": the first size";
        }
        CloseMainDialog();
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
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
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
    SendMessageA(plot, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const uint32_t *pixels = static_cast<const uint32_t *>(bits);
    picture.pixels.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height);
    SelectObject(dc, before);
    DeleteObject(dib);
    DeleteDC(dc);
    return picture;
}

// Failures are red lines at their times, round trips blue, a time without probes shaded gray.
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
            if (picture.Count(x, kRed) > picture.height / 2)
                redColumns.push_back(x);
            blue += picture.Count(x, kBlue);
            if (picture.Count(x, kGray) > picture.height / 2) {
                ++grayColumns;
                if (firstGray < 0)
                    firstGray = x;
            }
        }
        ASSERT_EQ(redColumns.size(), 2u) << "one red line per failure";
        EXPECT_GT(blue, 0) << "the round trips";
        if (row.gap) {
            EXPECT_GT(grayColumns, picture.width / 5) << "four minutes of ten";
            EXPECT_GT(firstGray, redColumns[1]) << "the gap comes after the failures";
        } else {
            EXPECT_EQ(grayColumns, 0) << "no gap";
        }
        // Seven minutes ago and six: a tenth of the ten minutes apart.
        int apart = redColumns[1] - redColumns[0];
        EXPECT_GT(apart, picture.width / 14);
        EXPECT_LT(apart, picture.width / 8);
        CloseMainDialog();
    }
}

// The plot's scales alone: the span it covers, its marks, and a gap, row by row.
TEST(PlotScale, SpanMarksAndGapsAsTheRulesSay)
{
    constexpr int64_t s = kPlotSecond;
    const int64_t now = 13400000000 * s;  // a day in 2025
    struct SpanRow {
        const char *label;
        uint64_t session;
        int64_t start;
    } spans[] = {
        {"no session: the last hour", 0, now - 3600 * s},
        {"a session of ten minutes: the session", static_cast<uint64_t>(now - 600 * s), now - 600 * s},
        {"a session of two hours: the last hour", static_cast<uint64_t>(now - 7200 * s), now - 3600 * s},
        {"a session of ten seconds: a minute", static_cast<uint64_t>(now - 10 * s), now - 60 * s},
        {"a session begun after now (the clock moved back): a minute", static_cast<uint64_t>(now + 300 * s),
         now - 60 * s},
    };
    for (const SpanRow &row : spans) {
        PlotSpan span = PlotSpanAt(now, row.session);
        EXPECT_EQ(span.end, now) << row.label;
        EXPECT_EQ((span.start - now) / s, (row.start - now) / s) << row.label;
    }

    struct StepRow {
        int64_t span, step;  // seconds
    } steps[] = {{60, 10}, {61, 10}, {70, 15}, {180, 30}, {600, 120}, {3600, 600}, {7 * 3600, 3600}};
    for (const StepRow &row : steps)
        EXPECT_EQ(TimeStep(row.span * s), row.step * s) << "a span of " << row.span << " s";

    struct TopRow {
        int32_t greatest, top;  // tenths of a millisecond
    } tops[] = {{0, 20}, {20, 20}, {21, 40}, {41, 80}, {81, 200}, {1234, 2000},
                {800000000, 800000000}, {800000001, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    for (const TopRow &row : tops)
        EXPECT_EQ(RoundTripTop(row.greatest), row.top) << "greatest " << row.greatest;

    struct GapRow {
        int32_t interval;
        int64_t limit;  // seconds
    } gaps[] = {{20, 70}, {60, 150}, {0, 70}, {-5, 70}};
    for (const GapRow &row : gaps)
        EXPECT_EQ(GapLimit(row.interval), row.limit * s) << "an interval of " << row.interval;

    PlotScale scale;
    scale.span = PlotSpanAt(now, static_cast<uint64_t>(now - 600 * s));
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
