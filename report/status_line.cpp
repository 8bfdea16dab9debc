#include "report/status_line.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <direct.h>

#include "common/text_rules.h"
#include "report/status_formats.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

namespace {

constexpr size_t kFieldWidth = 500;  // results text, log path and titles
// A record holds a whole title, a whole message and the address, so no record is ever cut short.
constexpr size_t kRecordWidth = 1200;

// The log and an IP file named without a folder go in the current folder when it takes them, else
// in the user's own %LOCALAPPDATA%\TetherPro32 (a shortcut that starts the program in Program
// Files leaves a standard user a current folder that refuses every write).
bool UserFilesFolder(char (&folder)[kFieldWidth]) { return ProgramUserFolder(CSIDL_LOCAL_APPDATA, folder, sizeof folder); }

// Opens the log in folder, emptied or for appending (made when missing).
HFILE OpenErrorLogIn(const char *folder, bool empty)
{
    char path[kFieldWidth];
    if (!JoinFolderAndName(path, sizeof path, folder, kErrorLogName))
        return HFILE_ERROR;
    if (empty)
        return _lcreat(path, 0);
    HFILE log = _lopen(path, OF_READWRITE);
    if (log == HFILE_ERROR)
        log = _lcreat(path, 0);
    return log;
}

// A current folder too long for the field counts as one that refuses the log, so the log is never
// written anywhere but in one of its two folders.
HFILE OpenErrorLog(bool empty)
{
    char folder[kFieldWidth] = {};
    HFILE log = HFILE_ERROR;
    if (_getcwd(folder, static_cast<int>(kFieldWidth - 1)) != nullptr)
        log = OpenErrorLogIn(folder, empty);
    if (log == HFILE_ERROR && UserFilesFolder(folder))
        log = OpenErrorLogIn(folder, empty);
    return log;
}

void WriteIpFile(const char *localAddress)
{
    char path[Keys::MyIpPath.most + 1];
    ReadSettingText(Keys::MyIpPath, path, sizeof path);
    if (path[0] == 0)
        return;
    // Created when missing and emptied when present, so it holds the one address alone.
    FILE *file = fopen(path, "wb");
    char folder[kFieldWidth];
    char ownPath[kFieldWidth];
    if (file == nullptr && !PathHasFolder(path) && UserFilesFolder(folder) &&
        JoinFolderAndName(ownPath, sizeof ownPath, folder, path))
        file = fopen(ownPath, "wb");
    if (file == nullptr)
        return;
    fwrite(localAddress, 1, strlen(localAddress), file);
    fclose(file);
}

void AppendErrorRecord(HWND window, const char *message, const char *localAddress)
{
    HFILE log = OpenErrorLog(false);
    if (log == HFILE_ERROR)
        return;
    _llseek(log, 0, FILE_END);
    char title[kFieldWidth] = {};
    GetWindowTextA(window, title, sizeof title);
    char record[kRecordWidth];
    size_t length = FormatLogRecord(record, sizeof record, title, message, localAddress);
    _lwrite(log, record, static_cast<UINT>(length));
    _lclose(log);
}

}  // namespace

void ReportStatus(HWND window, const char *message, bool log, const char *onlineTime, const char *localAddress)
{
    if (message == nullptr)
        message = "";
    char results[kFieldWidth];
    FormatResultsText(results, sizeof results, message);
    SetWindowTextA(GetDlgItem(window, IDC_TETHER_RESULTS), results);

    if (strstr(localAddress, "Unknown") == nullptr)
        WriteIpFile(localAddress);

    if (log)
        AppendErrorRecord(window, message, localAddress);

    char title[kFieldWidth];
    FormatWindowTitle(title, sizeof title, kProgramTitle, onlineTime, localAddress);
    SetWindowTextA(window, title);
}

void ClearErrorLog()
{
    HFILE log = OpenErrorLog(true);
    if (log != HFILE_ERROR)
        _lclose(log);
}
