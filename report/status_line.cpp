#include "report/status_line.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "report/status_formats.h"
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
unique_hfile OpenErrorLogIn(const char *folder, bool empty)
{
    char path[kFieldWidth];
    if (!JoinFolderAndName(path, sizeof path, folder, kErrorLogName))
        return unique_hfile();
    return unique_hfile(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    empty ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A current folder too long for the field counts as one that refuses the log, so the log is never
// written anywhere but in one of its two folders.
unique_hfile OpenErrorLog(bool empty)
{
    char folder[kFieldWidth] = {};
    unique_hfile log;
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(kFieldWidth - 1), folder);
    if (length != 0 && length < kFieldWidth - 1)
        log = OpenErrorLogIn(folder, empty);
    if (!log && UserFilesFolder(folder))
        log = OpenErrorLogIn(folder, empty);
    return log;
}

// The whole of text, or false.
bool WriteAll(HANDLE file, const char *text, size_t length)
{
    DWORD written = 0;
    return WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

// The file at name holds exactly text: nothing more, nothing less.
bool FileHolds(const char *name, const char *text)
{
    unique_hfile file(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    char held[64];  // an address and a byte more, to tell a longer file
    size_t length = strlen(text);
    if (length >= sizeof held)
        return false;
    DWORD read = 0;
    if (!ReadFile(file.get(), held, static_cast<DWORD>(length + 1), &read, nullptr))
        return false;
    return read == length && memcmp(held, text, length) == 0;
}

// The IP file as a report last found it holding an address (or wrote it): its path, the address,
// and its size and time of last write then. While the file keeps that size and time it still holds
// that address, and a report need not open it: each opening and reading is several calls to the
// file system, and a probe makes three reports.
struct KnownIpFile {
    char path[kFieldWidth] = {};
    char address[64] = {};
    DWORD size = 0;
    FILETIME written = {};
};
KnownIpFile KnownIp;

// The file's size and time of last write; false when there is no such file.
bool FileStamp(const char *name, WIN32_FILE_ATTRIBUTE_DATA &stamp)
{
    return GetFileAttributesExA(name, GetFileExInfoStandard, &stamp) &&
           (stamp.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool StillHolds(const char *name, const char *text, const WIN32_FILE_ATTRIBUTE_DATA &stamp)
{
    return stamp.nFileSizeHigh == 0 && stamp.nFileSizeLow == KnownIp.size &&
           CompareFileTime(&stamp.ftLastWriteTime, &KnownIp.written) == 0 && strcmp(KnownIp.path, name) == 0 &&
           strcmp(KnownIp.address, text) == 0;
}

void Remember(const char *name, const char *text, const WIN32_FILE_ATTRIBUTE_DATA &stamp)
{
    KnownIp.path[0] = 0;  // kept only whole
    if (CopyText(KnownIp.address, sizeof KnownIp.address, text) != strlen(text) ||
        CopyText(KnownIp.path, sizeof KnownIp.path, name) != strlen(name)) {
        KnownIp.path[0] = 0;
        return;
    }
    KnownIp.size = stamp.nFileSizeLow;
    KnownIp.written = stamp.ftLastWriteTime;
}

// Created when missing and emptied when present, so it holds the one address alone; a file that
// already holds the address is left as it is, so a report in every probe costs no write.
bool WriteIpFileAt(const char *name, const char *localAddress)
{
    WIN32_FILE_ATTRIBUTE_DATA stamp;
    bool present = FileStamp(name, stamp);
    if (present && StillHolds(name, localAddress, stamp))
        return true;
    if (present && FileHolds(name, localAddress)) {
        Remember(name, localAddress, stamp);
        return true;
    }
    KnownIp.path[0] = 0;
    {
        unique_hfile file(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        if (!WriteAll(file.get(), localAddress, strlen(localAddress)))
            return true;  // not known to hold it: the next report looks again
    }
    if (FileStamp(name, stamp))
        Remember(name, localAddress, stamp);
    return true;
}

// The IP file's path as the settings file last gave it: read again only when that file changed,
// since a probe makes its reports several times a minute.
struct KnownIpPath {
    SettingsFileStamp stamp;
    char path[Keys::MyIpPath.most + 1] = {};
};
KnownIpPath KnownPath;

void ReadIpFilePath(char (&path)[Keys::MyIpPath.most + 1])
{
    if (SettingsFileUnchanged(KnownPath.stamp)) {
        CopyField(path, KnownPath.path);
        return;
    }
    ReadSettingText(Keys::MyIpPath, path, sizeof path);
    CopyField(KnownPath.path, path);
}

void WriteIpFile(const char *localAddress)
{
    char path[Keys::MyIpPath.most + 1];
    ReadIpFilePath(path);
    if (path[0] == 0)
        return;
    if (WriteIpFileAt(path, localAddress))
        return;
    char folder[kFieldWidth];
    char ownPath[kFieldWidth];
    if (!PathHasFolder(path) && UserFilesFolder(folder) && JoinFolderAndName(ownPath, sizeof ownPath, folder, path))
        WriteIpFileAt(ownPath, localAddress);
}

void AppendErrorRecord(const char *title, const char *message, const char *localAddress)
{
    unique_hfile log = OpenErrorLog(false);
    if (!log)
        return;
    SetFilePointer(log.get(), 0, nullptr, FILE_END);
    char record[kRecordWidth];
    size_t length = FormatLogRecord(record, sizeof record, title, message, localAddress);
    WriteAll(log.get(), record, length);
}

}  // namespace

void RecordStatus(const char *message, bool log, const char *title, const char *localAddress)
{
    if (strstr(localAddress, "Unknown") == nullptr)
        WriteIpFile(localAddress);
    if (log)
        AppendErrorRecord(title, message != nullptr ? message : "", localAddress);
}

void ClearErrorLog() { OpenErrorLog(true); }  // emptied (or made) as it opens; closed at once
