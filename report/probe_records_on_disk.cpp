#include "report/probe_records_on_disk.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/wide_text.h"

namespace {

constexpr size_t kFieldWidth = ProbeRecordsOnDisk::kFieldWidth;
// A record holds a whole title, any message the program makes and the address; a longer message
// would be cut, never the address line after it (FormatLogRecord).
constexpr size_t kRecordWidth = 1200;

// The log and an IP file named without a folder go in the current folder when it takes them, else
// in the user's own %LOCALAPPDATA%\TetherPro32 (a shortcut that starts the program in Program
// Files leaves a standard user a current folder that refuses every write). Wide, as the user's
// folder may have a name the code page cannot write.
bool UserFilesFolder(wchar_t (&folder)[kFieldWidth])
{
    return ProgramUserFolder(CSIDL_LOCAL_APPDATA, folder, kFieldWidth);
}

// Opens the log in folder, emptied or for appending (made when missing).
unique_hfile OpenErrorLogIn(const wchar_t *folder, bool empty, wchar_t (&path)[kFieldWidth])
{
    wchar_t name[16];
    AnsiToWide(kErrorLogName, name, 16);
    if (!JoinWidePath(path, kFieldWidth, folder, name))
        return unique_hfile();
    return unique_hfile(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    empty ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A current folder too long for the field counts as one that refuses the log, so the log is never
// written anywhere but in one of its two folders. path is the last one tried.
unique_hfile OpenErrorLog(bool empty, wchar_t (&path)[kFieldWidth])
{
    wchar_t folder[kFieldWidth] = {};
    unique_hfile log;
    path[0] = 0;
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(kFieldWidth - 1), folder);
    if (length != 0 && length < kFieldWidth - 1)
        log = OpenErrorLogIn(folder, empty, path);
    if (!log && UserFilesFolder(folder))
        log = OpenErrorLogIn(folder, empty, path);
    return log;
}

// The whole of text, or false.
bool WriteAll(HANDLE file, const char *text, size_t length)
{
    DWORD written = 0;
    return WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

}  // namespace

ProbeRecordsOnDisk::LeftIpFile *ProbeRecordsOnDisk::LeftAt(const wchar_t *name)
{
    for (LeftIpFile &left : leftIpFiles_)
        if (left.path[0] != 0 && lstrcmpiW(left.path, name) == 0)
            return &left;
    return nullptr;
}

// The identity, the dearer look, is asked only of a file whose size and time are the program's;
// identified says whether it was.
bool ProbeRecordsOnDisk::IsAsLeft(const LeftIpFile *left, HANDLE file, const FileFacts &found, FileIdentity &identity,
                                  bool &identified)
{
    if (left == nullptr || found.size != left->size || CompareFileTime(&found.written, &left->written) != 0)
        return false;
    identified = IdentityOfFile(file, identity);
    return identified && SameIdentity(identity, left->identity);
}

// Remembers the file as written now: its identity as found before the write (the same open file),
// its size as written, and its time of last write, set here to the moment of the write so that the
// time kept is the one the file holds (the system may set it later, at the close). Not looked at
// again (under Wine each look at a file's identity costs a good part of a millisecond): a file
// system that keeps the time coarser only has the file read and checked at the next report.
void ProbeRecordsOnDisk::RememberLeft(const wchar_t *name, HANDLE file, const FileIdentity &identity, uint64_t size)
{
    LeftIpFile *left = LeftAt(name);
    if (left == nullptr) {
        left = &leftIpFiles_[nextLeftIpFile_];
        nextLeftIpFile_ = (nextLeftIpFile_ + 1) % 2;
        if (!CopyWide(left->path, kFieldWidth, name)) {
            left->path[0] = 0;
            return;
        }
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    if (!SetFileTime(file, nullptr, nullptr, &now)) {
        left->path[0] = 0;
        return;
    }
    *left = {{}, identity, size, now};
    CopyWide(left->path, kFieldWidth, name);
}

void ProbeRecordsOnDisk::ForgetLeft(const wchar_t *name)
{
    if (LeftIpFile *left = LeftAt(name))
        left->path[0] = 0;
}

// Created when missing; otherwise replaced only when it is an IP file (empty, or an address alone),
// so that a path pointed at another file never costs that file. Emptied and rewritten at every
// report, so its time of last write tells a reader that the program is alive. The file as this
// program left it is known to be one, and is not read again.
ProbeRecordsOnDisk::IpFileWrite ProbeRecordsOnDisk::WriteIpFileOpen(const wchar_t *name, HANDLE file,
                                                                    const char *localAddress)
{
    if (GetFileType(file) != FILE_TYPE_DISK)
        return IpFileWrite::Device;  // a device under a name of its own
    FileFacts found;
    if (!FactsOfFile(file, found))
        return IpFileWrite::Failed;
    FileIdentity identity;
    bool identified = false;
    if (!IsAsLeft(LeftAt(name), file, found, identity, identified)) {
        if (found.size > kIpFileMostBytes)
            return IpFileWrite::Refused;
        const DWORD size = static_cast<DWORD>(found.size);
        char held[kIpFileMostBytes];
        DWORD read = 0;
        if (size != 0 && (!ReadFile(file, held, size, &read, nullptr) || read != size))
            return IpFileWrite::Failed;
        if (!HoldsOnlyAnAddress(held, size))
            return IpFileWrite::Refused;
    }
    if (!identified)
        identified = IdentityOfFile(file, identity);
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(file))
        return IpFileWrite::Failed;
    const size_t length = strlen(localAddress);
    if (WriteAll(file, localAddress, length) && identified)
        RememberLeft(name, file, identity, length);
    else
        ForgetLeft(name);  // read and checked again at the next report
    return IpFileWrite::Written;
}

ProbeRecordsOnDisk::IpFileWrite ProbeRecordsOnDisk::WriteIpFileAt(const wchar_t *name, const char *localAddress)
{
    unique_hfile file(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const IpFileWrite result = file ? WriteIpFileOpen(name, file.get(), localAddress) : IpFileWrite::Failed;
    if (result != IpFileWrite::Written)
        ForgetLeft(name);
    return result;
}

void ProbeRecordsOnDisk::ReadIpFilePath(char (&path)[Keys::MyIpPath.most + 1])
{
    if (SettingsFileUnchanged(knownIpPath_.stamp)) {
        CopyField(path, knownIpPath_.path);
        return;
    }
    ReadSettingText(Keys::MyIpPath, path, sizeof path);
    CopyField(knownIpPath_.path, path);
}

// Says a refusal of path into refusal, unless it was said already.
RecordWrite ProbeRecordsOnDisk::TellIpFileRefusal(const char *path, IpFileRefusal why, char *refusal,
                                                  size_t refusalSize)
{
    if (refusal == nullptr || refusalSize == 0 || strcmp(ipRefusalSaid_, path) == 0)
        return RecordWrite::RefusedQuietly;
    CopyField(ipRefusalSaid_, path);
    FormatIpFileRefusal(refusal, refusalSize, path, why);
    return RecordWrite::Refused;
}

// The path as typed is the code page's text; a bare name is tried in the current folder, then in
// the user's own.
RecordWrite ProbeRecordsOnDisk::RewriteIpFile(const char *localAddress, char *refusal, size_t refusalSize)
{
    if (refusal != nullptr && refusalSize != 0)
        refusal[0] = 0;
    char path[Keys::MyIpPath.most + 1];
    ReadIpFilePath(path);
    if (path[0] == 0)
        return RecordWrite::Skipped;
    IpFileRefusal why = RefusedIpFilePath(path);
    if (why != IpFileRefusal::None)
        return TellIpFileRefusal(path, why, refusal, refusalSize);
    wchar_t widePath[kFieldWidth];
    IpFileWrite result =
        AnsiToWide(path, widePath, kFieldWidth) ? WriteIpFileAt(widePath, localAddress) : IpFileWrite::Failed;
    wchar_t folder[kFieldWidth];
    wchar_t ownPath[kFieldWidth];
    char written[kFieldWidth];
    CopyField(written, path);
    if (result == IpFileWrite::Failed && !PathHasFolder(path) && UserFilesFolder(folder) &&
        JoinWidePath(ownPath, kFieldWidth, folder, widePath)) {
        WideToAnsi(ownPath, written, sizeof written);
        result = WriteIpFileAt(ownPath, localAddress);
    }
    if (result == IpFileWrite::Written) {
        ipRefusalSaid_[0] = 0;
        return RecordWrite::Written;
    }
    IpFileRefusal told = result == IpFileWrite::Device ? IpFileRefusal::Device
        : result == IpFileWrite::Failed                ? IpFileRefusal::CannotBeMade
                                                       : IpFileRefusal::NotAnAddress;
    return TellIpFileRefusal(written, told, refusal, refusalSize);
}

RecordWrite ProbeRecordsOnDisk::AppendLogRecord(const char *title, const char *message, const char *localAddress,
                                                char *refusal, size_t refusalSize)
{
    if (refusal != nullptr && refusalSize != 0)
        refusal[0] = 0;
    if (message == nullptr)
        message = "";
    wchar_t path[kFieldWidth];
    unique_hfile log = OpenErrorLog(false, path);
    bool written = false;
    if (log) {
        SetFilePointer(log.get(), 0, nullptr, FILE_END);
        char record[kRecordWidth];
        size_t length = FormatLogRecord(record, sizeof record, title, message, localAddress);
        written = WriteAll(log.get(), record, length);
    }
    if (written) {
        logRefusalSaid_ = false;
        return RecordWrite::Written;
    }
    if (logRefusalSaid_ || refusal == nullptr || refusalSize == 0)
        return RecordWrite::RefusedQuietly;
    logRefusalSaid_ = true;
    char shown[kFieldWidth];
    WideToAnsi(path, shown, sizeof shown);
    FormatLogRefusal(refusal, refusalSize, shown[0] != 0 ? shown : kErrorLogName);
    return RecordWrite::Refused;
}

void ProbeRecordsOnDisk::ClearLog()
{
    wchar_t path[kFieldWidth];
    OpenErrorLog(true, path);  // emptied (or made) as it opens; closed at once
    ipRefusalSaid_[0] = 0;     // a new log is told again
    logRefusalSaid_ = false;
    probeLog_.ForgetRefusal();
}

RecordWrite ProbeRecordsOnDisk::AppendProbeLog(const ProbeLogRow &row, char *refusal, size_t refusalSize)
{
    return probeLog_.Append(row, refusal, refusalSize);
}

void ProbeRecordsOnDisk::DeleteOldProbeLogs(int32_t daysKept) { DeleteOldProbeLogFiles(daysKept); }
