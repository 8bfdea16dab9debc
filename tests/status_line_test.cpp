// The status line: results text, IP file, error log records and the window title.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/main_dialog.h"
#include "common/file_time.h"
#include "common/text_rules.h"
#include "probe/probe_state.h"
#include "report/probe_records_on_disk.h"
#include "settings/settings_file.h"
#include "resources/resource.h"
#include "tests/support/harness.h"

namespace {

// Each test starts with the main dialog open and reads back what a report left behind: the
// controls and title through window, the files through directory.
class StatusLineTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that its preparations are in place when the dialog
        // opens.
        ProgramTest::SetUp();
        window = OpenMainDialog();
    }
    std::string Title() const
    {
        // GetWindowTextA cuts the text to the buffer and ends it with a zero; the cleared buffer
        // gives an empty string if the call reads nothing.
        char title[600] = {};
        GetWindowTextA(window, title, sizeof title);
        return title;
    }
    // Reads by the full path under directory, so the result does not depend on the current
    // directory.
    std::string Log() const { return ReadFileBytes(directory + "\\tether.err"); }
    HWND window = nullptr;
};

TEST_F(StatusLineTest, ResultsTextAndTitle)
{
    CopyField(App.core.texts.OnlineTime, "01:02:03");
    CopyField(App.core.texts.LocalAddress, "192.168.0.2");
    App.settings.RotateHosts = 0;
    App.core.ReportStatus("Socket Connected..", false);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "Socket Connected..\r\nRotating to next host\r\n")
        << "the rotation line follows every message, rotation on or off";
    EXPECT_EQ(Title(), "TetherPro32 v3.1 online for 01:02:03; @IP 192.168.0.2");
}

TEST_F(StatusLineTest, IpFileOnlyWhileTheAddressIsKnown)
{
    const std::string ipFile = directory + "\\MYIP.TXT";
    struct Row {
        const char *address;
        bool written;
    } rows[] = {{"Unknown", false}, {"Local IP Unknown", false}, {"192.168.0.2", true}, {"10.0.0.1", true}};
    for (const Row &row : rows) {
        WriteFileBytes(ipFile, "172.16.100.200");
        CopyField(App.core.texts.LocalAddress, row.address);
        App.core.ReportStatus("Resolving host address..", false);
        EXPECT_EQ(ReadFileBytes(ipFile), row.written ? row.address : "172.16.100.200") << row.address;
        EXPECT_EQ(Title().find(row.address) != std::string::npos, true) << "the title always shows the address";
    }
    // Two reports in a row leave exactly the address: 11 bytes, no line end, no terminator.
    CopyField(App.core.texts.LocalAddress, "192.168.0.2");
    App.core.ReportStatus("Connecting Socket..", false);
    App.core.ReportStatus("Socket Connected..", false);
    EXPECT_EQ(ReadFileBytes(ipFile), "192.168.0.2");
    EXPECT_EQ(ReadFileBytes(ipFile).size(), 11u);
}

// A file's last-write time, and a time long past to set it to.
uint64_t LastWriteTime(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // A missing file gives 0, which differs from the time of a file written since. The row without
    // a file relies on this.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return FileTimeTicks(data.ftLastWriteTime);
}
void SetLongAgo(const std::string &path)
{
    // FILE_WRITE_ATTRIBUTES is the access that SetFileTime needs; the contents are not opened for
    // writing.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT leaves this helper, not the calling test, which goes on with the time
    // unchanged.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // The fields run year, month, day of week, day, so this is Monday 1 January 2001 at midnight.
    // The conversion ignores the day of the week.
    SYSTEMTIME then = {2001, 1, 1, 1, 0, 0, 0, 0};
    FILETIME stamp = {};
    SystemTimeToFileTime(&then, &stamp);
    // The null arguments leave the creation and last access times as they are.
    SetFileTime(file, nullptr, nullptr, &stamp);
    CloseHandle(file);
}

// Every report rewrites the IP file while the address is known, progress reports too, so that its
// time of last write shows a reader that the program runs; what it replaces is an IP file only.
TEST_F(StatusLineTest, IpFileRewrittenAtEveryReportWhereItHoldsAnAddressOrNothing)
{
    const std::string ipFile = directory + "\\MYIP.TXT";
    struct Row {
        const char *label;
        const char *held;  // nullptr: no file
        bool rewritten;    // else refused and left as it was
    } rows[] = {
        {"the address already", "192.168.0.2", true},
        {"another address", "10.0.0.1", true},
        {"another address, longer", "192.168.0.23", true},
        {"the address and a line end", "192.168.0.2\r\n", true},
        {"an address and a bare line feed", "10.0.0.1\n", true},
        {"the widest address and its line end", "255.255.255.255\r\n", true},
        {"an empty line", "\r\n", true},
        {"nothing", "", true},
        {"no file", nullptr, true},
        {"an address cut short", "192.168.0.", false},
        {"a part past 255", "192.168.0.256", false},
        {"a part of four digits", "192.168.0.0002", false},
        {"two addresses", "192.168.0.2\r\n10.0.0.1", false},
        {"an address and a name, as in the hosts file", "127.0.0.1 localhost\r\n", false},
        {"the hosts file", "# Copyright (c) 1993-2009 Microsoft Corp.\r\n127.0.0.1       localhost\r\n", false},
        {"a word", "Unknown", false},
        {"an address after a blank", " 10.0.0.1", false},
    };
    CopyField(App.core.texts.LocalAddress, "192.168.0.2");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        App.records.ClearLog();  // a refusal is told once in each log
        DeleteFileA(ipFile.c_str());
        uint64_t before = 0;
        if (row.held != nullptr) {
            WriteFileBytes(ipFile, row.held);
            SetLongAgo(ipFile);
            before = LastWriteTime(ipFile);
        }
        App.core.ReportStatus("Socket Connected..", false);
        EXPECT_EQ(ReadFileBytes(ipFile), row.rewritten ? std::string("192.168.0.2") : std::string(row.held));
        EXPECT_EQ(LastWriteTime(ipFile) != before, row.rewritten);
        if (row.rewritten)
            continue;
        EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS),
                  "IP file not written: MYIP.TXT holds something other than an IP address. Probing goes on.\r\n"
                  "Rotating to next host\r\n");
    }
    // Two progress reports in a row rewrite it twice.
    WriteFileBytes(ipFile, "192.168.0.2");
    for (const char *step : {"Resolving host address..", "Connecting Socket.."}) {
        SetLongAgo(ipFile);
        uint64_t before = LastWriteTime(ipFile);
        App.core.ReportStatus(step, false);
        EXPECT_NE(LastWriteTime(ipFile), before) << step;
        EXPECT_EQ(ReadFileBytes(ipFile), "192.168.0.2") << step;
    }
}

// A time of last write set on a file, in FILETIME steps.
void SetLastWriteTime(const std::string &path, uint64_t ticks)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    FILETIME stamp = FileTimeFromTicks(ticks);
    SetFileTime(file, nullptr, nullptr, &stamp);
    CloseHandle(file);
}

// The file the program left at its last report, found with its size and time of last write, is
// rewritten without being read again (its content changed behind the program's back, but with that
// size and time put back, shows it: it is rewritten as the program's own); a file of any other time
// is read and checked as ever, even at the program's size.
TEST_F(StatusLineTest, IpFileAsTheProgramLeftItIsRewrittenWithoutARead)
{
    const std::string ipFile = directory + "\\MYIP.TXT";
    CopyField(App.core.texts.LocalAddress, "192.168.0.2");
    const std::string other = "not an addr";  // the address's size
    ASSERT_EQ(other.size(), std::string("192.168.0.2").size());
    struct Row {
        const char *label;
        std::function<void(uint64_t left)> change;  // left: the time the program's write left
        bool rewritten;                             // else refused and left as it was
    } rows[] = {
        {"the program's own file", [](uint64_t) {}, true},
        {"another content and time, the same size",
         [&](uint64_t) {
             WriteFileBytes(ipFile, other);
             SetLongAgo(ipFile);
         },
         false},
        {"another content, just after, the same size", [&](uint64_t) { WriteFileBytes(ipFile, other); }, false},
        {"another content with the program's size and time put back",
         [&](uint64_t left) {
             WriteFileBytes(ipFile, other);
             SetLastWriteTime(ipFile, left);
         },
         true},
        {"the program's content at another time", [&](uint64_t) { SetLongAgo(ipFile); }, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        DeleteFileA(ipFile.c_str());
        App.core.ReportStatus("Socket Connected..", false);
        ASSERT_EQ(ReadFileBytes(ipFile), "192.168.0.2");
        const uint64_t left = LastWriteTime(ipFile);
        App.records.ClearLog();  // a refusal is told once in each log
        row.change(left);
        const std::string held = ReadFileBytes(ipFile);
        const uint64_t before = LastWriteTime(ipFile);
        App.core.ReportStatus("Socket Connected..", false);
        EXPECT_EQ(ReadFileBytes(ipFile), row.rewritten ? std::string("192.168.0.2") : held);
        EXPECT_EQ(LastWriteTime(ipFile) != before, row.rewritten);
        if (row.rewritten) {
            // And at the report after, as the program left it again.
            App.core.ReportStatus("Connecting Socket..", false);
            EXPECT_EQ(ReadFileBytes(ipFile), "192.168.0.2");
        }
    }
}

// A path that is not this computer's file, or a file that is not an IP file, is refused: said once,
// in the results and in the log with the path, and the reports go on.
TEST_F(StatusLineTest, IpFileRefusalsAreToldOnceWithThePath)
{
    CreateDirectoryA((directory + "\\sub").c_str(), nullptr);
    WriteFileBytes(directory + "\\sub\\hosts", "127.0.0.1 localhost\r\n");
    struct Row {
        const char *label;
        std::string path;
        const char *why;
    } rows[] = {
        {"the null device", "NUL", "names a device"},
        {"the null device with an extension, in a folder", "sub\\nul.txt", "names a device"},
        {"the console, in any case, after a drive", "C:Con", "names a device"},
        {"a device with blanks before its extension", directory + "\\sub\\Nul  .log", "names a device"},
        {"another computer's share", "\\\\server\\share\\myip.txt", "is on another computer"},
        {"another computer's share with slashes", "//server/share/myip.txt", "is on another computer"},
        {"the device namespace", "\\\\.\\NUL", "names a device"},
        {"a file that is not an IP file", directory + "\\sub\\hosts", "holds something other than an IP address"},
        {"a folder that is not there", directory + "\\missing\\myip.txt", "cannot be made or written"},
        {"a folder the code page names, missing", directory + "\\d\xe9j\xe0\\myip.txt", "cannot be made or written"},
    };
    CopyField(App.core.texts.LocalAddress, "192.168.0.2");
    App.settings.LogErrors = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        App.records.ClearLog();
        WriteSettings("[Special]\r\nMyIpPath=" + row.path + "\r\n");
        const std::string told = "IP file not written: " + row.path + " " + row.why + ". Probing goes on.";
        App.core.ReportStatus("Socket Connected..", false);
        EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), told + "\r\nRotating to next host\r\n");
        EXPECT_EQ(Log(), "\r\n" + Title() + "\r\n" + told + "\r\nmy current IP address is 192.168.0.2");
        App.core.ReportStatus("Connecting Socket..", false);
        App.core.ReportStatus("an error", true);
        EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "an error\r\nRotating to next host\r\n")
            << "told once, and the reports go on";
        EXPECT_EQ(Log().find(told, Log().find(told) + 1), std::string::npos) << "told once";
        EXPECT_NE(Log().find("an error"), std::string::npos);
    }
    EXPECT_EQ(ReadFileBytes(directory + "\\sub\\hosts"), "127.0.0.1 localhost\r\n") << "left as it was";

    // Told again once the file was written in between, or in the next session's log; with LogErrors
    // off, in the results alone.
    const std::string path = directory + "\\sub\\hosts";
    WriteSettings("[Special]\r\nMyIpPath=" + path + "\r\n");
    const std::string told =
        "IP file not written: " + path + " holds something other than an IP address. Probing goes on.";
    WriteFileBytes(path, "");
    App.core.ReportStatus("written", false);
    EXPECT_EQ(ReadFileBytes(path), "192.168.0.2");
    WriteFileBytes(path, "a list of mine\r\n");
    App.core.ReportStatus("refused again", false);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), told + "\r\nRotating to next host\r\n");
    App.settings.LogErrors = 0;
    App.records.ClearLog();
    App.core.ReportStatus("a new session", false);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), told + "\r\nRotating to next host\r\n");
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(ReadFileBytes(path), "a list of mine\r\n");
}

// Each write of the records says what became of it, and what was said is the records' own: a
// second set of records (a test's, beside the program's) tells a refusal of its own once.
TEST_F(StatusLineTest, EachWriteSaysWhatBecameOfIt)
{
    const std::string list = directory + "\\list.txt";
    WriteFileBytes(list, "a list of mine\r\n");
    ProbeRecordsOnDisk other;
    struct Step {
        const char *label;
        ProbeRecords *records;
        std::string settings;  // [Special] as the step finds it
        bool clearFirst;       // Go's new log before the write
        RecordWrite expected;
    };
    const Step steps[] = {
        {"the IP file's path left empty", &App.records, "MyIpPath=", false, RecordWrite::Skipped},
        {"an IP file that takes the address", &App.records, "MyIpPath=" + directory + "\\myip.txt", false,
         RecordWrite::Written},
        {"a file that is not an IP file", &App.records, "MyIpPath=" + list, false, RecordWrite::Refused},
        {"the same again", &App.records, "MyIpPath=" + list, false, RecordWrite::RefusedQuietly},
        {"other records, not told yet", &other, "MyIpPath=" + list, false, RecordWrite::Refused},
        {"the other records, again", &other, "MyIpPath=" + list, false, RecordWrite::RefusedQuietly},
        {"after a new log", &App.records, "MyIpPath=" + list, true, RecordWrite::Refused},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        WriteSettings("[Special]\r\n" + step.settings + "\r\n");
        if (step.clearFirst)
            step.records->ClearLog();
        char refusal[kRefusalWidth] = "left from before";
        EXPECT_EQ(step.records->RewriteIpFile("192.168.0.2", refusal, sizeof refusal), step.expected);
        const bool words = step.expected == RecordWrite::Refused;
        EXPECT_EQ(refusal[0] != 0, words) << refusal;
        if (words) {
            EXPECT_EQ(std::string(refusal),
                      "IP file not written: " + list + " holds something other than an IP address. Probing goes on.");
        }
    }
    EXPECT_EQ(ReadFileBytes(directory + "\\myip.txt"), "192.168.0.2");
    EXPECT_EQ(ReadFileBytes(list), "a list of mine\r\n") << "left as it was";
    char refusal[kRefusalWidth] = "left from before";
    EXPECT_EQ(App.records.AppendLogRecord("a title", "a message", "192.168.0.2", refusal, sizeof refusal),
              RecordWrite::Written);
    EXPECT_STREQ(refusal, "");
    EXPECT_NE(Log().find("a message"), std::string::npos);
}

// Counts the texts set on a window, passing each on.
struct TextCounter {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // A window procedure has no object of its own, so the counter is found through a property
        // on the window. This lets several counters be attached to different windows at once.
        TextCounter *self = static_cast<TextCounter *>(GetPropA(window, "TextCounter"));
        if (message == WM_SETTEXT)
            ++self->sets;
        // Passed on through CallWindowProcA, since the value that SetWindowLongPtrA returned may
        // be a handle and not a plain function address.
        return CallWindowProcA(self->original, window, message, wParam, lParam);
    }
    void Attach(HWND window)
    {
        // The property goes on before the procedure is replaced, because Proc uses the pointer at
        // the first WM_SETTEXT without a null check. The counter must stay alive until Detach.
        SetPropA(window, "TextCounter", this);
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextCounter::Proc)));
    }
    void Detach(HWND window)
    {
        // The reverse order of Attach: the old procedure is back before the property goes, so Proc
        // never runs without its counter.
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropA(window, "TextCounter");
    }
    WNDPROC original = nullptr;
    int sets = 0;
};

TEST_F(StatusLineTest, TitleAndTextsSetOnlyWhenTheyChange)
{
    CopyField(App.core.texts.LocalAddress, "192.168.0.2");
    App.core.ReportStatus("Connecting Socket..", false);
    TextCounter title, results, sent;
    title.Attach(window);
    results.Attach(GetDlgItem(window, IDC_TETHER_RESULTS));
    HWND sentField = GetDlgItem(window, IDC_TETHER_SENT);
    sent.Attach(sentField);
    struct Step {
        const char *label;
        const char *message;
        const char *address;
        int titleSets;
        int resultsSets;
    } steps[] = {
        {"the same report again", "Connecting Socket..", "192.168.0.2", 0, 0},
        {"another message", "Socket Connected..", "192.168.0.2", 0, 1},
        {"another address", "Socket Connected..", "10.0.0.1", 1, 0},
    };
    for (const Step &step : steps) {
        title.sets = results.sets = 0;
        CopyField(App.core.texts.LocalAddress, step.address);
        App.core.ReportStatus(step.message, false);
        EXPECT_EQ(title.sets, step.titleSets) << step.label;
        EXPECT_EQ(results.sets, step.resultsSets) << step.label;
    }
    EXPECT_EQ(Title(), "TetherPro32 v3.1 online for 00:00:00; @IP 10.0.0.1");
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "Socket Connected..\r\nRotating to next host\r\n");
    ProbeFrontEnd &side = App.side;
    side.ShowSentCount(5);
    side.ShowSentCount(5);
    EXPECT_EQ(sent.sets, 1) << "a count shown again is not set again";
    EXPECT_EQ(ControlText(window, IDC_TETHER_SENT), "5");
    sent.Detach(sentField);
    results.Detach(GetDlgItem(window, IDC_TETHER_RESULTS));
    title.Detach(window);
}

TEST_F(StatusLineTest, IpFilePathComesFromTheSettingsAtEveryReport)
{
    CreateDirectoryA((directory + "\\sub").c_str(), nullptr);
    CopyField(App.core.texts.LocalAddress, "127.0.0.1");
    WriteSettings("[Special]\r\nMyIpPath=sub\\address.txt\r\n");
    App.core.ReportStatus("one", false);
    EXPECT_EQ(ReadFileBytes(directory + "\\sub\\address.txt"), "127.0.0.1");
    EXPECT_FALSE(FileExists(directory + "\\MYIP.TXT"));
    WriteSettings("[Special]\r\nMyIpPath=" + directory + "\\absolute.txt\r\n");
    App.core.ReportStatus("two", false);
    EXPECT_EQ(ReadFileBytes(directory + "\\absolute.txt"), "127.0.0.1");
    // As the options dialog saves it, with the profile functions, just after a report.
    WriteSettingText(Keys::OptionsMyIpPathWrite, "sub\\saved.txt");
    App.core.ReportStatus("two again", false);
    EXPECT_EQ(ReadFileBytes(directory + "\\sub\\saved.txt"), "127.0.0.1");
    WriteSettings("[Special]\r\nMyIpPath=no\\such\\folder\\ip.txt\r\n");
    App.core.ReportStatus("three", true);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS),
              "IP file not written: no\\such\\folder\\ip.txt cannot be made or written. Probing goes on.\r\n"
              "Rotating to next host\r\n")
        << "an IP file that cannot be made is said";
    EXPECT_NE(Log().find("three"), std::string::npos) << "and the other steps still run";
    App.core.ReportStatus("four", false);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "four\r\nRotating to next host\r\n") << "said once";
}

TEST_F(StatusLineTest, IpFilePathAsLongAsTheOptionsDialogSavesIsUsedWhole)
{
    // The options dialog saves up to 255 characters; a reader with less room would write elsewhere.
    std::string path = directory + "\\";
    path += std::string(255 - path.size() - 4, 'p') + ".txt";
    ASSERT_EQ(path.size(), 255u);
    CopyField(App.core.texts.LocalAddress, "127.0.0.1");
    WriteSettings("[Special]\r\nMyIpPath=" + path + "\r\n");
    App.core.ReportStatus("long", false);
    EXPECT_EQ(ReadFileBytes(path), "127.0.0.1");
}

TEST_F(StatusLineTest, RecordsCarryThePreviousTitleTheMessageAndTheAddress)
{
    App.records.ClearLog();
    App.core.ReportStatus("\r\n-------- NEW SESSION STARTED -----------\r\n", true);
    CopyField(App.core.texts.OnlineTime, "00:00:07");
    CopyField(App.core.texts.LocalAddress, "127.0.0.1");
    App.core.ReportStatus("Resolving host address..", false);
    App.core.ReportStatus("Recv x; service probably not running", true);
    EXPECT_EQ(
        Log(),
        "\r\nTetherPro32 v3.1\r\n\r\n-------- NEW SESSION STARTED -----------\r\nmy current IP address is Unknown"
        "\r\nTetherPro32 v3.1 online for 00:00:07; @IP 127.0.0.1\r\nRecv x; service probably not running\r\nmy current"
        " IP address is 127.0.0.1")
        << "the first record carries the plain title; a progress report is never logged";
}

// Each record keeps its message on lines of its own and its address on the next line, whatever the
// message ends with; one that ends in its own line end keeps the bytes it always had. A message too
// long for a record gives way to the address line, which a reader looks for at a line's start.
TEST_F(StatusLineTest, EveryRecordKeepsItsOwnLines)
{
    const std::string longMessage = "Settings not saved: " + std::string(1500, 'p') + " cannot be written.";
    struct Row {
        const char *label;
        std::string message;
        std::string lines;  // what the record holds between the title's line and the address
    } rows[] = {
        {"a stop and what followed",
         "Stopped: 4 failed probes in a row reached Errors before action. No action is set.",
         "Stopped: 4 failed probes in a row reached Errors before action. No action is set.\r\n"},
        {"a link notice", "Link down since 12:00:00: 3 probes failed (Winsock code #10061 conn refused by host h)",
         "Link down since 12:00:00: 3 probes failed (Winsock code #10061 conn refused by host h)\r\n"},
        {"the banner, with its own line ends", "\r\n-------- NEW SESSION STARTED -----------\r\n",
         "\r\n-------- NEW SESSION STARTED -----------\r\n"},
        {"a reply ending in a line feed alone", "Quote from h: words\n", "Quote from h: words\n\r\n"},
        {"no message", "", ""},
        {"longer than a record", longMessage, ""},
    };
    CopyField(App.core.texts.LocalAddress, "127.0.0.1");
    const std::string addressLine = "my current IP address is 127.0.0.1";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        App.records.ClearLog();
        const std::string head = "\r\n" + Title() + "\r\n";
        App.core.ReportStatus(row.message.c_str(), true);
        const std::string log = Log();
        if (row.message != longMessage) {
            EXPECT_EQ(log, head + row.lines + addressLine);
            continue;
        }
        ASSERT_GT(log.size(), head.size() + addressLine.size() + 2);
        EXPECT_EQ(log.compare(0, head.size(), head), 0) << log.substr(0, 100);
        EXPECT_EQ(log.substr(log.size() - addressLine.size() - 2), "\r\n" + addressLine) << "the address line whole";
        const std::string kept = log.substr(head.size(), log.size() - head.size() - addressLine.size() - 2);
        EXPECT_LT(kept.size(), row.message.size()) << "cut";
        EXPECT_EQ(row.message.compare(0, kept.size(), kept), 0) << "the message's beginning";
    }
}

// A message (a server's reply inside it) shows as text: & is itself, not the mark of a shortcut
// letter, and control characters other than tab and the line ends are blanks, in the results and
// in the log alike.
TEST_F(StatusLineTest, MessagesShowAsText)
{
    HWND results = GetDlgItem(window, IDC_TETHER_RESULTS);
    EXPECT_TRUE(GetWindowLongA(results, GWL_STYLE) & SS_NOPREFIX) << "& shows as itself";
    EXPECT_TRUE(GetWindowLongA(results, GWL_STYLE) & WS_VISIBLE);
    App.records.ClearLog();
    CopyField(App.core.texts.LocalAddress, "127.0.0.1");
    const std::string message = "Q&A \x1b[2Jgone\x07\x08\x1a\x01\x1f\x7f|\ttab\r\nnext line\r\n";
    const std::string shown = "Q&A  [2Jgone      |\ttab\r\nnext line\r\n";
    const std::string title = Title();
    App.core.ReportStatus(message.c_str(), true);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), shown + "\r\nRotating to next host\r\n");
    EXPECT_EQ(Log(), "\r\n" + title + "\r\n" + shown + "my current IP address is 127.0.0.1");
    App.side.ShowResults(message.c_str());
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), shown) << "shown alone, as text too";
}

TEST_F(StatusLineTest, GoEmptiesTheLogWhateverLogErrorsSays)
{
    struct Row {
        const char *special;
        bool banner;
    } rows[] = {{"LogErrors=1", true}, {"LogErrors=0", false}};
    for (const Row &row : rows) {
        WriteFileBytes(directory + "\\tether.err", "old records of an earlier session");
        WriteSettings(std::string("[Special]\r\n") + row.special + "\r\n");
        window = OpenMainDialogWithHost();
        SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
        std::string log = Log();
        EXPECT_EQ(log.find("old records"), std::string::npos) << row.special;
        EXPECT_EQ(log.find("NEW SESSION STARTED") != std::string::npos, row.banner) << row.special;
        EXPECT_TRUE(FileExists(directory + "\\tether.err")) << row.special << ": the log exists after Go";
        App.core.ReportStatus("an error", App.settings.LogErrors != 0);
        EXPECT_EQ(Log().find("an error") != std::string::npos, row.banner) << row.special;
        CloseMainDialog();
    }
}

TEST_F(StatusLineTest, LongMessagesAreCutNeverOverrun)
{
    std::string huge(10000, 'e');
    CopyField(App.core.texts.LocalAddress, "127.0.0.1");
    CopyField(App.core.texts.Title, std::string(2000, 't').c_str());  // the title the record carries, cut to its field
    App.core.ReportStatus(huge.c_str(), true);
    std::string results = ControlText(window, IDC_TETHER_RESULTS);
    EXPECT_EQ(results.size(), 499u);
    EXPECT_EQ(results.substr(results.size() - 25), "\r\nRotating to next host\r\n");
    EXPECT_EQ(Title(), "TetherPro32 v3.1 online for 00:00:00; @IP 127.0.0.1");
    std::string log = Log();
    EXPECT_GT(log.size(), 0u);
    EXPECT_LT(log.size(), 1200u);
    EXPECT_EQ(ReadFileBytes(directory + "\\MYIP.TXT"), "127.0.0.1");
}

TEST_F(StatusLineTest, DeepCurrentDirectory)
{
    // A current directory near the path limit: the log path would not fit the platform's old file
    // calls; the report must still update the window and never fault.
    std::string deep = directory;
    while (deep.size() < 240) {
        deep += "\\dddddddddddddddddddd";
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
    App.records.ClearLog();
    App.core.ReportStatus("deep", true);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "deep\r\nRotating to next host\r\n");
    SetCurrentDirectoryA(directory.c_str());
}

}  // namespace
