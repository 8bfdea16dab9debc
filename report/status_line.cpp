#include "report/status_line.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <direct.h>

#include "app/main_dialog.h"
#include "common/text_rules.h"
#include "probe/probe_state.h"
#include "report/status_formats.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

namespace {

constexpr size_t kFieldWidth = 500;  // results text, log path and titles
// A record holds a whole title, a whole message and the address, so no record is ever cut short.
constexpr size_t kRecordWidth = 1200;

// The log lives in the current directory. A directory too long for the field gives no path, so
// nothing is written rather than a file somewhere else.
bool ErrorLogPath(char (&path)[kFieldWidth])
{
    char directory[kFieldWidth] = {};
    if (_getcwd(directory, static_cast<int>(kFieldWidth - 1)) == nullptr)
        return false;
    return FormatErrorLogPath(path, sizeof path, directory);
}

void WriteIpFile()
{
    char path[200];
    ReadSettingText(Keys::MyIpPath, path, sizeof path);
    // Created when missing and emptied when present, so it holds the one address alone.
    FILE *file = fopen(path, "wb");
    if (file == nullptr)
        return;
    fwrite(Probe.LocalAddress, 1, strlen(Probe.LocalAddress), file);
    fclose(file);
}

void AppendErrorRecord(const char *message)
{
    char path[kFieldWidth];
    if (!ErrorLogPath(path))
        return;
    HFILE log = _lopen(path, OF_READWRITE);
    if (log == HFILE_ERROR)
        log = _lcreat(path, 0);
    if (log == HFILE_ERROR)
        return;
    _llseek(log, 0, FILE_END);
    char title[kFieldWidth] = {};
    GetWindowTextA(App.MainWindow, title, sizeof title);
    char record[kRecordWidth];
    size_t length = FormatLogRecord(record, sizeof record, title, message, Probe.LocalAddress);
    _lwrite(log, record, static_cast<UINT>(length));
    _lclose(log);
}

}  // namespace

void ReportStatus(const char *message, bool log)
{
    if (message == nullptr)
        message = "";
    char results[kFieldWidth];
    FormatResultsText(results, sizeof results, message);
    SetWindowTextA(GetDlgItem(App.MainWindow, IDC_TETHER_RESULTS), results);

    if (strstr(Probe.LocalAddress, "Unknown") == nullptr)
        WriteIpFile();

    if (log)
        AppendErrorRecord(message);

    char title[kFieldWidth];
    FormatWindowTitle(title, sizeof title, kProgramTitle, Probe.OnlineTime, Probe.LocalAddress);
    SetWindowTextA(App.MainWindow, title);
}

void ClearErrorLog()
{
    char path[kFieldWidth];
    if (!ErrorLogPath(path))
        return;
    HFILE log = _lcreat(path, 0);
    if (log != HFILE_ERROR)
        _lclose(log);
}
