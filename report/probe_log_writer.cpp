#include "report/probe_log_writer.h"

#include "common/local_time.h"
#include <cstring>
#include <cwchar>

#include "common/file_time.h"
#include "common/system_error.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "probe/probe_log_files.h"

namespace {

// A row's line as the code page makes it (a host of 79 characters, quoted and guarded, is far
// shorter), and in UTF-8 with the header and the line ends around it.
constexpr size_t kLineWidth = 512;
constexpr size_t kWriteWidth = 3 * kLineWidth + 256;

// A wide path into a field of MAX_PATH, whole or empty (a cut path would name another file).
void CopyPath(wchar_t (&out)[MAX_PATH], const wchar_t *path)
{
    size_t length = path != nullptr ? wcslen(path) : 0;
    if (length >= MAX_PATH)
        length = 0;
    wmemcpy(out, path, length);
    out[length] = L'\0';
}

}  // namespace

// Said with the system's words for error in brackets after what; with none when error is 0.
RecordWrite ProbeLogWriter::TellRefusal(const wchar_t *path, const char *what, DWORD error, char *refusal,
                                        size_t refusalSize)
{
    if (refusal == nullptr || refusalSize == 0 || wcscmp(refusalTold_, path) == 0)
        return RecordWrite::RefusedQuietly;
    CopyPath(refusalTold_, path);
    char named[MAX_PATH * 2] = {};
    if (WideCharToMultiByte(CP_ACP, 0, path, -1, named, static_cast<int>(sizeof named), nullptr, nullptr) <= 0)
        named[0] = '\0';
    if (error == 0) {
        FormatText(refusal, refusalSize, "Probe log not written: %s: %s. Probing goes on.", named, what);
        return RecordWrite::Refused;
    }
    char words[256];
    DescribeSystemError(error, words, sizeof words);
    size_t wordsLength = strlen(words);
    if (wordsLength > 0 && words[wordsLength - 1] == '.')
        words[wordsLength - 1] = '\0';  // inside the brackets the sentence goes on
    FormatText(refusal, refusalSize, "Probe log not written: %s: %s (%s). Probing goes on.", named, what, words);
    return RecordWrite::Refused;
}

// The log's folder cannot be made: said by its name, and looked up afresh at the next row.
RecordWrite ProbeLogWriter::FolderRefused(char *refusal, size_t refusalSize)
{
    DWORD error = GetLastError();
    wchar_t named[MAX_PATH];
    CopyPath(named, folder_);
    folder_[0] = L'\0';
    return TellRefusal(named, "its folder cannot be made", error, refusal, refusalSize);
}

namespace {

// The last byte of the file is a line end, or the file is empty.
bool EndsInLineEnd(HANDLE file, uint64_t size, char &last)
{
    last = '\n';
    if (size == 0)
        return true;
    LARGE_INTEGER back;
    back.QuadPart = -1;
    DWORD read = 0;
    if (!SetFilePointerEx(file, back, nullptr, FILE_END) || !ReadFile(file, &last, 1, &read, nullptr) || read != 1)
        return true;  // unread: the row goes on as it is, and a reader skips a line it cannot take
    return last == '\n';
}

// The bytes one append writes: the line end a cut last line lacks, the header of a new file, the
// row's line in UTF-8 and its line end.
size_t BytesToAppend(char (&out)[kWriteWidth], const ProbeLogRow &row, uint64_t size, bool cut, char last)
{
    size_t length = 0;
    if (cut)
        length = CopyText(out, sizeof out, last == '\r' ? "\n" : "\r\n");
    if (size == 0) {
        char header[kLineWidth];
        FormatProbeLogHeader(header, sizeof header);
        length += FormatText(out + length, sizeof out - length, "%s\r\n", header);
    }
    char local[32];
    FormatLocalMoment(local, sizeof local, row.record.when);
    char line[kLineWidth];
    FormatProbeLogLine(line, sizeof line, row, local);
    char utf8[kWriteWidth - 256];
    if (!AnsiLineToUtf8(line, utf8, sizeof utf8))
        return 0;
    length += FormatText(out + length, sizeof out - length, "%s\r\n", utf8);
    return length;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

unique_hfile OpenDayFileAs(const wchar_t *path, DWORD disposition)
{
    return unique_hfile(CreateFileW(path, GENERIC_READ | FILE_APPEND_DATA, kShareAll, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The day file's name, the last part of its path.
const wchar_t *NameOf(const wchar_t *path)
{
    const wchar_t *name = path;
    for (const wchar_t *c = path; *c != L'\0'; ++c)
        if (*c == L'\\')
            name = c + 1;
    return name;
}

// The day file is not the log's own: an error of the program's own (bit 29), for its own words.
constexpr DWORD kNotTheLogsOwn = 0x20000000 | 1;

}  // namespace

unique_hfile OpenProbeLogDayFile(const wchar_t *folder, const wchar_t *path)
{
    // An existing file is opened as it is; a new one is made only where no name is, so a link
    // whose target is missing is never followed to make its target.
    unique_hfile file = OpenDayFileAs(path, OPEN_EXISTING);
    if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file = OpenDayFileAs(path, CREATE_NEW);
        if (!file && GetLastError() == ERROR_FILE_EXISTS)
            file = OpenDayFileAs(path, OPEN_EXISTING);  // made meanwhile, by another copy
    }
    if (file && !IsPlainFileOfFolder(file.get(), folder, NameOf(path))) {
        file.reset();
        SetLastError(kNotTheLogsOwn);
    }
    return file;
}

RecordWrite ProbeLogWriter::Append(const ProbeLogRow &row, char *refusal, size_t refusalSize)
{
    if (refusal != nullptr && refusalSize != 0)
        refusal[0] = '\0';
    int year, month, day;
    if (!LocalDateOf(row.record.when, &year, &month, &day))
        return RecordWrite::Skipped;  // a moment no calendar of the system holds names no file
    if (folder_[0] == L'\0' && !ProbeLogFolder(folder_, MAX_PATH, true))
        return FolderRefused(refusal, refusalSize);
    wchar_t path[MAX_PATH];
    if (!ProbeLogFileOfDay(path, MAX_PATH, folder_, year, month, day))
        return RecordWrite::Skipped;
    unique_hfile file = OpenProbeLogDayFile(folder_, path);
    if (!file) {
        DWORD error = GetLastError();
        DWORD attributes = GetFileAttributesW(folder_);
        if (error != kNotTheLogsOwn &&
            (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
            // The folder was taken away while the program ran: it is made again.
            if (!ProbeLogFolder(folder_, MAX_PATH, true))
                return FolderRefused(refusal, refusalSize);
            file = OpenProbeLogDayFile(folder_, path);
            error = GetLastError();
        }
        if (!file && error == kNotTheLogsOwn)
            return TellRefusal(path, "it is a link to a file elsewhere, not a file of the log's own", 0, refusal,
                               refusalSize);
        if (!file)
            return TellRefusal(path, "the file cannot be opened", error, refusal, refusalSize);
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size))
        return TellRefusal(path, "the file cannot be read", GetLastError(), refusal, refusalSize);
    const uint64_t before = static_cast<uint64_t>(size.QuadPart);
    char last = '\n';
    bool cut = !(before == lastSize_ && wcscmp(path, lastPath_) == 0) && !EndsInLineEnd(file.get(), before, last);
    char bytes[kWriteWidth];
    size_t length = BytesToAppend(bytes, row, before, cut, last);
    if (length == 0)
        return RecordWrite::Skipped;
    // Appending only: the bytes land after the last, whoever wrote that, with no seek between.
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes, static_cast<DWORD>(length), &written, nullptr) || written != length) {
        DWORD error = GetLastError();
        lastPath_[0] = L'\0';  // what it holds now is read again at the next row
        return TellRefusal(path, "the row cannot be written", error, refusal, refusalSize);
    }
    CopyPath(lastPath_, path);
    lastSize_ = before + length;
    refusalTold_[0] = L'\0';
    return RecordWrite::Written;
}

namespace {

// Kernel32's SetFileInformationByHandle, where the system has it (Vista on).
using SetFileInformationCall = BOOL(WINAPI *)(HANDLE file, int infoClass, void *info, DWORD size);
SetFileInformationCall SetFileInformation()
{
    static const SetFileInformationCall call = reinterpret_cast<SetFileInformationCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
    return call;
}

// Deletes the file at path when it is a plain file of folder whose first line is the log's header:
// told on the open file itself, which is then deleted through its handle (before Vista, by its
// name, where no link to a file can stand in its place).
void DeleteDayFile(const wchar_t *folder, const wchar_t *path, const wchar_t *name)
{
    unique_hfile file(CreateFileW(path, GENERIC_READ | DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !IsPlainFileOfFolder(file.get(), folder, name) || !BeginsWithProbeLogHeader(file.get()))
        return;
    if (const SetFileInformationCall call = SetFileInformation()) {
        struct {
            BOOLEAN deleteFile;
        } disposition = {TRUE};  // FILE_DISPOSITION_INFO
        constexpr int kFileDispositionInfo = 4;
        call(file.get(), kFileDispositionInfo, &disposition, sizeof disposition);
        return;  // gone as the handle closes
    }
    file.reset();
    DeleteFileW(path);
}

}  // namespace

void DeleteProbeLogFilesIn(const wchar_t *folder, int64_t firstDayKept, int32_t daysKept)
{
    wchar_t pattern[MAX_PATH];
    if (folder == nullptr || _snwprintf(pattern, MAX_PATH, L"%ls\\*.csv", folder) < 0)
        return;
    pattern[MAX_PATH - 1] = L'\0';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;  // a folder, or a link as the system shows it: no day's file
        // Only a name the log gives is its own: all of it plain ASCII, as the log's names are.
        char name[32];
        size_t i = 0;
        bool plain = true;
        for (; found.cFileName[i] != L'\0' && i + 1 < sizeof name; ++i) {
            plain = plain && found.cFileName[i] < 0x80;
            name[i] = static_cast<char>(found.cFileName[i]);
        }
        name[i] = '\0';
        int year, month, day;
        if (!plain || found.cFileName[i] != L'\0' || !ParseProbeLogFileName(name, &year, &month, &day) ||
            ProbeLogDayKept(DayNumberOf(year, month, day), firstDayKept, daysKept))
            continue;
        wchar_t path[MAX_PATH];
        if (_snwprintf(path, MAX_PATH, L"%ls\\%ls", folder, found.cFileName) < 0)
            continue;
        path[MAX_PATH - 1] = L'\0';
        DeleteDayFile(folder, path, found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void DeleteOldProbeLogFiles(int32_t daysKept)
{
    int64_t first = 0;
    wchar_t folder[MAX_PATH];
    // A reach before what the system can tell (a hundred years kept) keeps every day.
    if (daysKept > 0 && !FirstProbeLogDayKept(FileTimeTicksNow(), daysKept, &first))
        return;
    if (!ProbeLogFolder(folder, MAX_PATH, false))
        return;
    DeleteProbeLogFilesIn(folder, first, daysKept);
}
