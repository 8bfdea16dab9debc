// The probe log's files in this prefix's %LOCALAPPDATA%\TetherPro32\history, written by the
// program's own writer and read back as a reader reads them. The suite runs in the zone of
// Auckland (TZ, see tests/CMakeLists.txt), twelve or thirteen hours ahead of UTC, so a day's file
// is seen to follow the local date and not the UTC one.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "common/local_time.h"
#include "common/text_rules.h"
#include "history/history_rows.h"
#include "history/plot_drawing.h"
#include "history/plot_scale.h"
#include "probe/probe_core.h"
#include "probe/probe_log_files.h"
#include "report/probe_log_writer.h"
#include "report/probe_records_on_disk.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"
#include "tests/support/probe_log_sample.h"
#include "tests/support/recording_front_end.h"

namespace {

constexpr uint64_t kSecond = kFileTimeSecond;
constexpr uint64_t kUnixEpoch = 116444736000000000ULL;

// A UTC moment as a FILETIME's steps.
uint64_t Utc(int year, int month, int day, int hour, int minute, int second, int milli = 0)
{
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = static_cast<WORD>(milli);
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return FileTimeTicks(file);
}

std::wstring Folder()
{
    wchar_t folder[MAX_PATH];
    EXPECT_TRUE(ProbeLogFolder(folder, MAX_PATH, true));
    return folder;
}

std::wstring FileOf(const std::wstring &name) { return Folder() + L"\\" + name; }

std::string ReadWide(const std::wstring &path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

void WriteWide(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

bool Exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

// The names in the log's folder, sorted as the system lists them.
std::vector<std::string> Names()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Folder() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(name.begin(), name.end());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Every line of a file's bytes, as the reader splits them (at LF, a CR before it dropped).
std::vector<std::string> LinesOf(const std::string &bytes)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// The rows a reader takes from a file: every line from UTF-8, parsed; the others skipped.
std::vector<ProbeLogRow> RowsOf(const std::wstring &path, size_t *skipped = nullptr)
{
    std::vector<ProbeLogRow> rows;
    size_t left = 0;
    for (const std::string &line : LinesOf(ReadWide(path))) {
        char ansi[1024];
        ProbeLogRow row;
        if (Utf8LineToAnsi(line.data(), line.size(), ansi, sizeof ansi) && ParseProbeLogLine(ansi, strlen(ansi), &row))
            rows.push_back(row);
        else
            ++left;
    }
    if (skipped != nullptr)
        *skipped = left;
    return rows;
}

ProbeLogRow Probe(uint64_t when, const char *host = "example.com", ProbeOutcome outcome = ProbeOutcome::Connected)
{
    ProbeLogRow row;
    row.record.when = when;
    CopyField(row.record.host, host);
    row.record.service = static_cast<uint8_t>(Service::Knock);
    row.record.outcome = outcome;
    row.record.roundTrip = outcome == ProbeOutcome::Connected ? 123 : -1;
    row.record.code = outcome == ProbeOutcome::Connected ? 0 : 10060;
    return row;
}

const char kHeader[] = "start (UTC),start (local),host,service,outcome,code,round trip (ms)";

// A folder beside the log's, for the files a link in the log's folder points to: the user's own.
std::wstring Elsewhere()
{
    wchar_t folder[MAX_PATH];
    EXPECT_TRUE(ProbeLogFolder(folder, MAX_PATH, true));
    std::wstring path = std::wstring(folder) + L"\\..\\elsewhere";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// Runs a Unix tool on paths of this prefix, as someone with a shell would (ln -s, rm): Wine starts
// a Unix program given by its path on drive Z:, without a process to wait for. Empty when started,
// else why not.
std::string RunUnixTool(const wchar_t *tool, const wchar_t *options, const std::vector<std::wstring> &paths)
{
    using UnixFileName = char *(CDECL *)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr)
        return "not under Wine: no Unix file names";
    std::wstring command = std::wstring(tool) + L" " + options;
    for (const std::wstring &path : paths) {
        char *name = unixFileName(path.c_str());
        if (name == nullptr)
            return "no Unix name for a path";
        command += L" \"" + Wide(name) + L"\"";
        HeapFree(GetProcessHeap(), 0, name);
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW((L"Z:" + std::wstring(tool)).c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return "it cannot be started: error " + std::to_string(GetLastError());
    if (process.hProcess != nullptr)
        CloseHandle(process.hProcess);
    if (process.hThread != nullptr)
        CloseHandle(process.hThread);
    return "";
}
#define REQUIRE_UNIX_SYMLINK(target, link)                                                                             \
    if (std::string why = MakeUnixSymlink(target, link); !why.empty())                                                 \
    GTEST_SKIP() << "a symbolic link cannot be made here: " << why

class ProbeLogFilesTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Empty();
    }
    void TearDown() override
    {
        // A link goes by a Unix rm: Wine's DeleteFileW would delete the file it points to.
        for (const std::wstring &link : links_) {
            if (RunUnixTool(L"/bin/rm", L"-f", {link}).empty())
                PumpUntil([&] { return !Exists(link); }, 10000);
        }
        Empty();
        // The files links pointed to, and their folder.
        const std::wstring elsewhere = Elsewhere();
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((elsewhere + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileW((elsewhere + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(elsewhere.c_str());
        ProgramTest::TearDown();
    }
    // A Unix symbolic link at link to target (which exists: it shows the link made), removed at the
    // test's end. Empty when made, else why not.
    std::string MakeUnixSymlink(const std::wstring &target, const std::wstring &link)
    {
        std::string why = RunUnixTool(L"/bin/ln", L"-s", {target, link});
        if (!why.empty())
            return "ln -s: " + why;
        links_.push_back(link);
        if (!PumpUntil([&] { return Exists(link); }, 10000))
            return "ln -s made no link";
        return "";
    }
    // Removes a link made so (its target kept).
    void RemoveUnixSymlink(const std::wstring &link)
    {
        ASSERT_EQ(RunUnixTool(L"/bin/rm", L"-f", {link}), "");
        EXPECT_TRUE(PumpUntil([&] { return !Exists(link); }, 10000));
    }
    // Appends row through the test's own writer, the words of a refusal in refusal.
    RecordWrite Append(const ProbeLogRow &row, std::string *refusal = nullptr)
    {
        char words[500] = {};
        const RecordWrite result = writer_.Append(row, words, sizeof words);
        if (refusal != nullptr)
            *refusal = words;
        return result;
    }
    std::vector<std::wstring> links_;
    ProbeLogWriter writer_;  // fresh in each test: no folder found yet, no refusal told
    // Everything in the log's folder goes, files and folders alike.
    static void Empty()
    {
        for (const std::string &name : Names()) {
            std::wstring path = FileOf(Wide(name));
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(path.c_str()))
                RemoveDirectoryW(path.c_str());
        }
    }
};

// The suite's zone is Auckland's; without it the dates below prove nothing.
TEST_F(ProbeLogFilesTest, TheSuiteRunsInTheZoneOfAuckland)
{
    int year, month, day;
    ASSERT_TRUE(LocalDateOf(Utc(2027, 1, 14, 11, 0, 0), &year, &month, &day));
    EXPECT_EQ(year * 10000 + month * 100 + day, 20270115) << "TZ=Pacific/Auckland did not reach Wine";
}

// The history's list and the log's local column tell a moment by the zone's rule for its own date:
// a winter row seen in summer keeps its winter hour, so the two never differ by the summer hour.
TEST_F(ProbeLogFilesTest, LocalTimesKeepTheRuleOfTheirOwnDate)
{
    ProbeRecord record;
    CopyField(record.host, "example.com");
    struct Row {
        const char *label;
        uint64_t when;
        const char *local;
    } rows[] = {
        {"winter, UTC+12", Utc(2026, 7, 1, 0, 30, 0), "2026-07-01 12:30:00"},
        {"summer, UTC+13", Utc(2026, 12, 1, 0, 30, 0), "2026-12-01 13:30:00"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        char local[32];
        FormatLocalMoment(local, sizeof local, row.when);
        EXPECT_STREQ(local, row.local);
        record.when = row.when;
        char shown[kHistoryRowMost];
        FormatHistoryRow(shown, sizeof shown, record, '\t', RowUse::Shown);
        EXPECT_EQ(std::string(shown).rfind(row.local, 0), 0u) << shown;
    }
}

// The plot's time axis across a change of summer time: each mark at its whole step of local time
// by its own date's rule, as the lists tell it; the 7-day axis every second local midnight, no
// day skipped and none at 23:00. The axis names each day by its weekday and date, and on an axis
// of hours the midnight where a day begins. Summer time here ends on 4 April 2027 (03:00 NZDT is 02:00 NZST)
// and begins on 26 September 2027 (02:00 NZST is 03:00 NZDT).
TEST_F(ProbeLogFilesTest, ThePlotsMarksKeepTheirLocalTimesAcrossSummerTime)
{
    struct Row {
        const char *label;
        uint64_t start;
        int64_t length;
        std::vector<std::string> marks;  // local, as the log's local column writes them
        std::vector<std::string> labels;
    };
    const Row rows[] = {
        {"7 days to the end of summer time, from Wednesday noon",
         Utc(2027, 3, 30, 23, 0, 0),
         HistorySpanLength(HistorySpan::Week),
         {"2027-04-02 00:00:00", "2027-04-04 00:00:00", "2027-04-06 00:00:00"},
         {"Fri 04-02", "Sun 04-04", "Tue 04-06"}},
        {"7 days into summer time, from Wednesday noon",
         Utc(2027, 9, 22, 0, 0, 0),
         HistorySpanLength(HistorySpan::Week),
         {"2027-09-23 00:00:00", "2027-09-25 00:00:00", "2027-09-27 00:00:00", "2027-09-29 00:00:00"},
         {"Thu 09-23", "Sat 09-25", "Mon 09-27", "Wed 09-29"}},
        {"24 hours into summer time, from noon",
         Utc(2027, 9, 25, 0, 0, 0),
         HistorySpanLength(HistorySpan::Day),
         {"2027-09-25 18:00:00", "2027-09-26 00:00:00", "2027-09-26 06:00:00", "2027-09-26 12:00:00"},
         {"18:00", "Sun 09-26", "06:00", "12:00"}},
        {"31 days over the end of summer time: each Monday",
         Utc(2027, 3, 20, 23, 0, 0),
         HistorySpanLength(HistorySpan::Month),
         {"2027-03-22 00:00:00", "2027-03-29 00:00:00", "2027-04-05 00:00:00", "2027-04-12 00:00:00",
          "2027-04-19 00:00:00"},
         {"Mon 03-22", "Mon 03-29", "Mon 04-05", "Mon 04-12", "Mon 04-19"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        const int64_t start = static_cast<int64_t>(row.start);
        PlotTimeMark marks[kPlotTimeMarksMost];
        const int count = PlotTimeMarks(start, start + row.length, marks);
        std::vector<std::string> local, labels;
        for (int index = 0; index < count; ++index) {
            char text[32];
            FormatLocalMoment(text, sizeof text, static_cast<uint64_t>(marks[index].when));
            local.push_back(text);
            labels.push_back(marks[index].label);
            EXPECT_GT(marks[index].when, start);
            EXPECT_LT(marks[index].when, start + row.length);
        }
        EXPECT_EQ(local, row.marks);
        EXPECT_EQ(labels, row.labels);
    }
}

// The exported time columns name the zone's offset from UTC for the span, both offsets where
// summer time ended or began in it.
TEST_F(ProbeLogFilesTest, TheExportedTimesNameTheirZone)
{
    struct Row {
        const char *label;
        uint64_t start, end;
        const char *zone;
    } rows[] = {
        {"summer", Utc(2027, 1, 14, 0, 0, 0), Utc(2027, 1, 15, 0, 0, 0), "UTC+13:00"},
        {"winter", Utc(2027, 7, 14, 0, 0, 0), Utc(2027, 7, 14, 1, 0, 0), "UTC+12:00"},
        {"over the end of summer time", Utc(2027, 3, 30, 23, 0, 0), Utc(2027, 4, 6, 23, 0, 0),
         "UTC+13:00 to UTC+12:00"},
        {"over its start", Utc(2027, 9, 22, 0, 0, 0), Utc(2027, 9, 29, 0, 0, 0), "UTC+12:00 to UTC+13:00"},
    };
    for (const Row &row : rows) {
        char zone[48];
        FormatZoneOf(zone, sizeof zone, row.start, row.end);
        EXPECT_STREQ(zone, row.zone) << row.label;
    }
    char header[200];
    FormatProbeExportHeader(header, sizeof header, ',', "UTC+13:00");
    EXPECT_STREQ(header, "\"time (local, UTC+13:00)\",time (UTC),host,service,outcome,code,round trip (ms)")
        << "the comma in the title quoted";
}

// A day's file is the local date's: local midnight parts two files, UTC midnight does not; in
// summer (UTC+13) and in winter (UTC+12) alike.
TEST_F(ProbeLogFilesTest, EachRowGoesToTheFileOfItsLocalDate)
{
    struct Row {
        const char *label;
        uint64_t when;
        const char *file;
        const char *local;
    };
    const Row rows[] = {
        {"summer: a millisecond before local midnight", Utc(2027, 1, 14, 10, 59, 59, 999), "2027-01-14.csv",
         "2027-01-14 23:59:59"},
        {"summer: local midnight", Utc(2027, 1, 14, 11, 0, 0), "2027-01-15.csv", "2027-01-15 00:00:00"},
        {"summer: a second before UTC midnight", Utc(2027, 1, 14, 23, 59, 59), "2027-01-15.csv", "2027-01-15 12:59:59"},
        {"summer: UTC midnight, the same local day", Utc(2027, 1, 15, 0, 0, 0), "2027-01-15.csv",
         "2027-01-15 13:00:00"},
        {"winter: a second before local midnight", Utc(2027, 7, 14, 11, 59, 59), "2027-07-14.csv",
         "2027-07-14 23:59:59"},
        {"winter: local midnight", Utc(2027, 7, 14, 12, 0, 0), "2027-07-15.csv", "2027-07-15 00:00:00"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Append(Probe(row.when)), RecordWrite::Written) << row.label;
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"2027-01-14.csv", "2027-01-15.csv", "2027-07-14.csv", "2027-07-15.csv"}));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> lines = LinesOf(ReadWide(FileOf(Wide(row.file))));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], kHeader) << "each file begins with the header, once";
        bool found = false;
        for (size_t i = 1; i < lines.size(); ++i)
            found = found || lines[i].find(std::string(",") + row.local + ",") != std::string::npos;
        EXPECT_TRUE(found) << "the local time column";
    }
    size_t skipped = 0;
    std::vector<ProbeLogRow> read = RowsOf(FileOf(L"2027-01-15.csv"), &skipped);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(skipped, 1u) << "the header alone";
    EXPECT_EQ(read[0].record.when, rows[1].when);
    EXPECT_EQ(read[2].record.when, rows[3].when);
    EXPECT_EQ(ReadWide(FileOf(L"2027-07-14.csv")),
              std::string(kHeader) +
                  "\r\n2027-07-14 11:59:59.000,2027-07-14 23:59:59,example.com,Knock,connected,,12.3\r\n");
}

// A run that died in the middle of a line leaves it without its line end: the next row begins a
// line of its own, and the cut line is skipped when read, whatever the run left (a CR alone too).
TEST_F(ProbeLogFilesTest, AFileCutMidLineGetsItsLineEndBeforeTheNextRow)
{
    const uint64_t when = Utc(2027, 2, 1, 1, 0, 0);
    const std::string whole = "2027-02-01 00:59:40.000,2027-02-01 13:59:40,example.com,Knock,connected,,40.0";
    struct Case {
        const char *label;
        std::string left;
        std::string joint;  // what comes between what was left and the next row
    };
    const Case cases[] = {
        {"cut in a field", std::string(kHeader) + "\r\n" + whole + "\r\n2027-02-01 00:59:59.000,2027-02-0", "\r\n"},
        {"cut before its last field",
         std::string(kHeader) + "\r\n" + whole + "\r\n" + whole.substr(0, whole.size() - 5), "\r\n"},
        {"cut between CR and LF", std::string(kHeader) + "\r\n" + whole + "\r", "\n"},
        {"cut in the header", std::string(kHeader).substr(0, 20), "\r\n"},
        {"whole", std::string(kHeader) + "\r\n" + whole + "\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring path = FileOf(L"2027-02-01.csv");
        WriteWide(path, c.left);
        ASSERT_EQ(Append(Probe(when)), RecordWrite::Written);
        const std::string row = "2027-02-01 01:00:00.000,2027-02-01 14:00:00,example.com,Knock,connected,,12.3\r\n";
        EXPECT_EQ(ReadWide(path), c.left + c.joint + row);
        size_t skipped = 0;
        std::vector<ProbeLogRow> read = RowsOf(path, &skipped);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back().record.when, when) << "the new row is read";
        // A second row in the same file needs no look at its end: it is as the writer left it.
        ASSERT_EQ(Append(Probe(when + kSecond)), RecordWrite::Written);
        EXPECT_EQ(RowsOf(path).size(), read.size() + 1);
        EXPECT_EQ(ReadWide(path).substr(ReadWide(path).size() - 2), "\r\n");
    }
}

// Text outside ASCII (a host typed in the code page) is kept in UTF-8 and reads back the same.
TEST_F(ProbeLogFilesTest, AHostOutsideAsciiIsWrittenAsUtf8AndReadBack)
{
    ASSERT_EQ(GetACP(), 1252u) << "the host below is written in code page 1252";
    const char host[] = "m\xFC"
                        "nchen-\xE9t\xE9.example";  // München-été in 1252
    const uint64_t when = Utc(2027, 3, 3, 3, 3, 3);
    ASSERT_EQ(Append(Probe(when, host)), RecordWrite::Written);
    const std::string bytes = ReadWide(FileOf(L"2027-03-03.csv"));
    EXPECT_NE(bytes.find("m\xC3\xBCnchen-\xC3\xA9t\xC3\xA9.example"), std::string::npos) << "UTF-8 on file";
    EXPECT_EQ(bytes.find('\xFC'), std::string::npos) << "no code page byte on file";
    std::vector<ProbeLogRow> read = RowsOf(FileOf(L"2027-03-03.csv"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_STREQ(read[0].record.host, host);
}

// The first day kept is the one the last HistoryDays days (of 24 hours) begin on, by the zone's
// rules: today less the days, or a day more when summer time began inside them and it is not yet an
// hour past local midnight (the span is then 31 days and an hour of the local clock long).
TEST_F(ProbeLogFilesTest, TheFirstDayKeptIsTheOneTheLongestSpanBeginsOn)
{
    struct Row {
        const char *label;
        uint64_t now;
        int32_t daysKept;
        int first[3];  // year, month, day
    };
    const Row rows[] = {
        {"31 days, no change of summer time", Utc(2027, 5, 19, 21, 30, 0) /* 05-20 09:30 NZST */, 31, {2027, 4, 19}},
        {"31 days over the start of summer time, 00:30",
         Utc(2027, 10, 14, 11, 30, 0) /* 10-15 00:30 NZDT */,
         31,
         {2027, 9, 13}},
        {"31 days over the start of summer time, 01:30",
         Utc(2027, 10, 14, 12, 30, 0) /* 10-15 01:30 NZDT */,
         31,
         {2027, 9, 14}},
        {"31 days over the end of summer time, 00:30",
         Utc(2027, 4, 19, 12, 30, 0) /* 04-20 00:30 NZST */,
         31,
         {2027, 3, 20}},
        {"one day", Utc(2027, 5, 19, 21, 30, 0), 1, {2027, 5, 19}},
        {"none: today", Utc(2027, 5, 19, 21, 30, 0), 0, {2027, 5, 20}},
    };
    for (const Row &row : rows) {
        int64_t first = 0;
        ASSERT_TRUE(FirstProbeLogDayKept(row.now, row.daysKept, &first)) << row.label;
        EXPECT_EQ(first, DayNumberOf(row.first[0], row.first[1], row.first[2])) << row.label;
    }
    int64_t first = 0;
    EXPECT_FALSE(FirstProbeLogDayKept(Utc(1650, 1, 1, 0, 0, 0), kHistoryDaysMost, &first)) << "before 1601";
}

// With 31 days kept (the first kept the 31st day back), today and the 31 days before it stay and
// the 33rd day goes; 0 keeps none. Nothing the log did not name is touched: other files, a folder
// named like a day, a day's name with more after it.
TEST_F(ProbeLogFilesTest, TheDaysKeptStayAndOlderOnesGo)
{
    const int64_t today = DayNumberOf(2027, 1, 31);
    auto dayName = [](int64_t dayNumber) {
        // Day numbers back to dates through the log's own rule: the UTC date of that day's noon.
        char text[32];
        FormatFileTimeTicks(text, sizeof text, static_cast<uint64_t>(dayNumber) * 86400 * kSecond + 43200 * kSecond);
        return std::string(text, 10) + ".csv";
    };
    for (int64_t back = -1; back <= 40; ++back)
        WriteWide(FileOf(Wide(dayName(today - back))), std::string(kHeader) + "\r\n");
    const std::vector<std::string> others = {"notes.csv", "2026-13-01.csv", "2026-12-01.csv.bak", "2026-12-01.txt",
                                             "2026-12-1.csv"};
    for (const std::string &name : others)
        WriteWide(FileOf(Wide(name)), "kept\r\n");
    ASSERT_TRUE(CreateDirectoryW(FileOf(L"2026-11-30.csv").c_str(), nullptr));

    DeleteProbeLogFilesIn(Folder().c_str(), today - 31, 31);
    for (int64_t back = -1; back <= 40; ++back)
        EXPECT_EQ(Exists(FileOf(Wide(dayName(today - back)))), back <= 31) << dayName(today - back);
    EXPECT_TRUE(Exists(FileOf(L"2026-12-31.csv"))) << "the 31st day back, where the last 31 days begin";
    EXPECT_FALSE(Exists(FileOf(L"2026-12-30.csv"))) << "the 32nd day back";
    for (const std::string &name : others)
        EXPECT_TRUE(Exists(FileOf(Wide(name)))) << name;
    EXPECT_TRUE(Exists(FileOf(L"2026-11-30.csv"))) << "a folder is no day's file";

    // HistoryDays=0 through the program's start: no file of any day is left, and none is written.
    ProbeCore *pointer = nullptr;
    RecordingFrontEnd front(pointer);
    ProbeRecordsOnDisk files;
    ProbeCore core(front, files);
    pointer = &core;
    front.settings.HistoryDays = 0;
    core.RecordMoment(ProbeLogKind::Started);
    core.BeginRun();
    core.EndRunForStop();
    std::vector<std::string> left = Names();
    std::vector<std::string> expected = others;
    expected.push_back("2026-11-30.csv");
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// Only the log's own old files go: a file of a day's name is deleted only when its first line is the
// log's header, whatever it holds after it.
TEST_F(ProbeLogFilesTest, AnOldFileIsDeletedOnlyWhenItBeginsWithTheLogsHeader)
{
    const std::string row = "2020-01-01 00:00:00.000,2020-01-01 13:00:00,example.com,Knock,connected,,12.3\r\n";
    struct Row {
        const char *label;
        const wchar_t *name;
        std::string bytes;
        bool deleted;
    } rows[] = {
        {"the log's own", L"2020-01-01.csv", std::string(kHeader) + "\r\n" + row, true},
        {"the header alone, its line end LF", L"2020-01-02.csv", std::string(kHeader) + "\n", true},
        {"the header alone, no line end", L"2020-01-03.csv", kHeader, true},
        {"another first line", L"2020-01-04.csv", "Chapter 1\r\n" + std::string(kHeader) + "\r\n" + row, false},
        {"the header with more on its line", L"2020-01-05.csv", std::string(kHeader) + ",notes\r\n" + row, false},
        {"the header cut short", L"2020-01-06.csv", std::string(kHeader).substr(0, 20), false},
        {"empty", L"2020-01-07.csv", "", false},
    };
    for (const Row &r : rows)
        WriteWide(FileOf(r.name), r.bytes);
    DeleteProbeLogFilesIn(Folder().c_str(), DayNumberOf(2027, 1, 1), 31);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(Exists(FileOf(r.name)), !r.deleted);
        if (!r.deleted) {
            EXPECT_EQ(ReadWide(FileOf(r.name)), r.bytes) << "kept as it was";
        }
    }
}

// A day file that is a symbolic link to a file elsewhere (under Wine, a Unix link looks like a plain
// file, and deleting it deletes its target): the link is not followed, and the file it points to is
// kept, the user's thesis as a day file of another folder.
TEST_F(ProbeLogFilesTest, AnOldFileThatIsALinkIsNotFollowed)
{
    const std::string thesis = "My thesis\r\nChapter 1\r\n";
    const std::string otherLog = std::string(kHeader) + "\r\n";
    struct Row {
        const char *label;
        const wchar_t *link;
        const wchar_t *target;
        std::string bytes;
    } rows[] = {
        {"to the user's thesis", L"2020-02-01.csv", L"thesis.txt", thesis},
        {"to a day file of another folder", L"2020-02-02.csv", L"2020-02-02.csv", otherLog},
    };
    for (const Row &r : rows) {
        const std::wstring target = Elsewhere() + L"\\" + r.target;
        WriteWide(target, r.bytes);
        REQUIRE_UNIX_SYMLINK(target, FileOf(r.link));
    }
    WriteWide(FileOf(L"2020-02-03.csv"), otherLog);  // beside them, the log's own
    DeleteProbeLogFilesIn(Folder().c_str(), DayNumberOf(2027, 1, 1), 31);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(ReadWide(Elsewhere() + L"\\" + r.target), r.bytes) << "the file it points to is kept";
    }
    EXPECT_FALSE(Exists(FileOf(L"2020-02-03.csv"))) << "the log's own old file goes";
}

// A day file that is a link to another file (a Unix symbolic link, its target there or missing, or a
// second name of the file, a hard link) is not written through: the refusal is said once, the file
// it points to stays as it was, and no missing target is made. Once the link is gone, the day's
// rows go to a file of the log's own again.
TEST_F(ProbeLogFilesTest, ARowIsNeverAppendedThroughALink)
{
    const std::string thesis = "My thesis\r\nChapter 1\r\n";
    enum class Link { Symbolic, SymbolicToNothing, Hard };
    struct Row {
        const char *label;
        Link link;
    } rows[] = {
        {"a symbolic link to the user's thesis", Link::Symbolic},
        {"a symbolic link whose target is missing", Link::SymbolicToNothing},
        {"a hard link to the user's thesis", Link::Hard},
    };
    uint64_t when = Utc(2027, 5, 5, 5, 5, 5);
    const std::wstring day = FileOf(L"2027-05-05.csv");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        const std::wstring target = Elsewhere() + L"\\thesis.txt";
        WriteWide(target, thesis);
        if (row.link == Link::Hard) {
            ASSERT_TRUE(CreateHardLinkW(day.c_str(), target.c_str(), nullptr)) << GetLastError();
        } else {
            REQUIRE_UNIX_SYMLINK(target, day);
        }
        if (row.link == Link::SymbolicToNothing) {
            ASSERT_TRUE(DeleteFileW(target.c_str()));
        }
        writer_.ForgetRefusal();
        std::string refusal;
        EXPECT_EQ(Append(Probe(when), &refusal), RecordWrite::Refused) << "said";
        const std::string said = "Probe log not written: " + InCodePage(day) +
            (row.link == Link::SymbolicToNothing
                 ? ": the file cannot be opened ("
                 : ": it is a link to a file elsewhere, not a file of the log's own. Probing goes on.");
        EXPECT_EQ(refusal.substr(0, said.size()), said);
        EXPECT_EQ(Append(Probe(when + kSecond)), RecordWrite::RefusedQuietly) << "said once";
        if (row.link == Link::SymbolicToNothing) {
            EXPECT_FALSE(Exists(target)) << "no target made";
        } else {
            EXPECT_EQ(ReadWide(target), thesis) << "the file it points to is as it was";
        }

        if (row.link == Link::Hard) {
            ASSERT_TRUE(DeleteFileW(day.c_str()));  // the one name goes, the other stays
        } else {
            if (row.link == Link::SymbolicToNothing)
                WriteWide(target, thesis);  // so that the link is seen to go
            RemoveUnixSymlink(day);
        }
        EXPECT_EQ(ReadWide(target), thesis);
        EXPECT_EQ(Append(Probe(when + 2 * kSecond)), RecordWrite::Written) << "written";
        EXPECT_EQ(RowsOf(day).size(), 1u) << "a file of the log's own, the row in it";
        ASSERT_TRUE(DeleteFileW(day.c_str()));
        DeleteFileW(target.c_str());
        when += 60 * kSecond;
    }
}

// Two copies of the program (the same user signed in twice) append to one day file: each row lands
// whole after the last, whoever wrote that. The other copy is a handle opened as every append opens
// the file, which finds the end of the file, then writes only after this copy has written its row
// (a seek to the end followed by a write would write over that row).
TEST_F(ProbeLogFilesTest, TwoCopiesAppendingToOneFileKeepEveryRowWhole)
{
    const uint64_t start = Utc(2027, 6, 1, 1, 0, 0);
    const std::wstring path = FileOf(L"2027-06-01.csv");
    ASSERT_EQ(Append(Probe(start, "first.example")), RecordWrite::Written);
    unique_hfile other = OpenProbeLogDayFile(Folder().c_str(), path.c_str());
    ASSERT_TRUE(other) << GetLastError();
    constexpr int kRows = 20;
    for (int i = 0; i < kRows; ++i) {
        const uint64_t when = start + static_cast<uint64_t>(2 * i + 1) * kSecond;
        LARGE_INTEGER end;
        end.QuadPart = 0;
        ASSERT_TRUE(SetFilePointerEx(other.get(), end, nullptr, FILE_END));  // where its row would go as it stands
        ASSERT_EQ(Append(Probe(when, "this.example")), RecordWrite::Written);
        char local[32];
        FormatLocalMoment(local, sizeof local, when + kSecond);
        char line[512];
        const size_t length = FormatProbeLogLine(line, sizeof line, Probe(when + kSecond, "other.example"), local);
        const std::string bytes = std::string(line, length) + "\r\n";
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(other.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
    other.reset();
    ASSERT_EQ(Append(Probe(start + (2 * kRows + 1) * kSecond, "last.example")), RecordWrite::Written);
    size_t skipped = 0;
    const std::vector<ProbeLogRow> rows = RowsOf(path, &skipped);
    EXPECT_EQ(skipped, 1u) << "the header alone";
    ASSERT_EQ(rows.size(), static_cast<size_t>(2 * kRows + 2));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].record.when, start + i * kSecond) << "in the order written";
        const char *host = i == 0  ? "first.example"
            : i + 1 == rows.size() ? "last.example"
            : i % 2 == 1           ? "this.example"
                                   : "other.example";
        EXPECT_STREQ(rows[i].record.host, host);
    }
}

// The moments of a run through the program's own files: the start, Go, a sleep and its wake, Stop.
TEST_F(ProbeLogFilesTest, TheMomentsOfARunAreRowsInOrder)
{
    ProbeCore *pointer = nullptr;
    RecordingFrontEnd front(pointer);
    ProbeRecordsOnDisk files;
    ProbeCore core(front, files);
    pointer = &core;
    const uint64_t began = FileTimeTicksNow();
    core.RecordMoment(ProbeLogKind::Started);
    core.BeginRun();
    core.OnSuspend();
    Seen.tick += 60000;
    core.OnResume();
    core.EndRunForStop();
    std::vector<ProbeLogRow> rows;
    for (const std::string &name : Names())
        for (const ProbeLogRow &row : RowsOf(FileOf(Wide(name))))
            rows.push_back(row);
    using K = ProbeLogKind;
    std::vector<K> kinds;
    for (const ProbeLogRow &row : rows)
        kinds.push_back(row.kind);
    // Midnight may fall between two rows: read in the files' order, the kinds are still in turn.
    EXPECT_EQ(kinds, (std::vector<K>{K::Started, K::Go, K::Sleep, K::Wake, K::Stop}));
    for (const ProbeLogRow &row : rows)
        EXPECT_GE(row.record.when, began - kSecond);
}

// A file that cannot be written is said once; probing (the next rows) goes on; said again once a
// row was written, and after Go. The file refused: a folder in its place; the log's folder a file.
// (A read-only file is refused the same way on Windows; Wine run as root writes it all the same.)
TEST_F(ProbeLogFilesTest, AFileThatCannotBeWrittenIsSaidOnce)
{
    const uint64_t when = Utc(2027, 4, 4, 4, 4, 4);
    const std::wstring path = FileOf(L"2027-04-04.csv");
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));  // the day's file cannot be opened
    std::string refusal;
    ASSERT_EQ(Append(Probe(when), &refusal), RecordWrite::Refused);
    EXPECT_EQ(refusal.rfind("Probe log not written: ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("\\TetherPro32\\history\\2027-04-04.csv: the file cannot be opened ("), std::string::npos)
        << refusal;
    EXPECT_EQ(refusal.substr(refusal.size() - 19), "). Probing goes on.") << refusal;
    EXPECT_EQ(Append(Probe(when + kSecond), &refusal), RecordWrite::RefusedQuietly) << "said once";
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(Append(Probe(when + 2 * kSecond)), RecordWrite::RefusedQuietly);
    writer_.ForgetRefusal();  // as Go's new error log does
    EXPECT_EQ(Append(Probe(when + 3 * kSecond)), RecordWrite::Refused) << "said again after Go";

    ASSERT_TRUE(RemoveDirectoryW(path.c_str()));
    EXPECT_EQ(Append(Probe(when + 4 * kSecond)), RecordWrite::Written) << "written";
    EXPECT_EQ(RowsOf(path).size(), 1u) << "only the row written";
    // Refused again after that row: said again.
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    EXPECT_EQ(Append(Probe(when + 5 * kSecond)), RecordWrite::Refused) << "said again once a row was written";
    EXPECT_EQ(Append(Probe(when + 6 * kSecond)), RecordWrite::RefusedQuietly);

    // The log's folder taken away and a file put in its place: its folder is said, once.
    Empty();
    std::wstring folder = Folder();
    ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
    WriteWide(folder, "not a folder");
    EXPECT_EQ(Append(Probe(when + 7 * kSecond), &refusal), RecordWrite::Refused) << refusal;
    EXPECT_NE(refusal.find("history: its folder cannot be made ("), std::string::npos) << refusal;
    EXPECT_EQ(Append(Probe(when + 8 * kSecond)), RecordWrite::RefusedQuietly);
    ASSERT_TRUE(DeleteFileW(folder.c_str()));
    EXPECT_EQ(Append(Probe(when + 9 * kSecond)), RecordWrite::Written) << "the folder made again";
    EXPECT_EQ(RowsOf(path).size(), 1u);
}

// The sample the screenshots show: a week of files, each read back whole, with its outages.
TEST_F(ProbeLogFilesTest, TheSampleWeekIsWrittenAsTheProgramWritesIt)
{
    const uint64_t end = Utc(2027, 5, 20, 9, 30, 0);
    SampleProbeLog sample = WriteSampleProbeLog(7, end, 60);
    EXPECT_GE(sample.outages, 7u);
    std::vector<std::string> names = Names();
    EXPECT_EQ(names.size(), 7u) << "a file for each of the days";
    size_t rows = 0, skipped = 0;
    OutageTracker outages(3);
    size_t began = 0;
    for (const std::string &name : names) {
        size_t left = 0;
        for (const ProbeLogRow &row : RowsOf(FileOf(Wide(name)), &left)) {
            ++rows;
            if (row.kind != ProbeLogKind::Probe)
                outages.Break(row.record.when);
            else if (outages.Add(row.record) == OutageTracker::Change::Began)
                ++began;
        }
        skipped += left;
    }
    EXPECT_EQ(rows, sample.rows);
    EXPECT_EQ(skipped, names.size()) << "the headers alone";
    EXPECT_EQ(began, sample.outages);
}

}  // namespace
