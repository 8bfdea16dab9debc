/*
 * Finds and makes the folder of the log's files, names the file of a day, tells whether an open
 * file is really one of the log's, and converts lines between the code page and UTF-8. The checks
 * work on an open handle, so they speak of the file the caller holds and not of whatever its path
 * names later. Names, dates and the header come from the log's own formatting code, so the two
 * cannot differ.
 */
#include "probe/probe_log_files.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>

#include "common/file_facts.h"
#include "common/file_time.h"
#include "common/local_time.h"
#include "common/program_identity.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/wide_text.h"
#include "probe/probe_log.h"

namespace {

bool IsFolder(const wchar_t *path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// CreateDirectoryW fails for a folder that already exists, so IsFolder then turns that into
// success; a file of the same name still fails. It makes one level only.
bool MakeFolder(const wchar_t *path) { return CreateDirectoryW(path, nullptr) || IsFolder(path); }

// Kernel32's GetFinalPathNameByHandleW, where the system has it (Vista on).
using FinalPathCall = DWORD(WINAPI *)(HANDLE file, LPWSTR path, DWORD size, DWORD flags);
// Looked up at run time, as a direct import would keep the program from loading where the function
// does not exist. The result is kept after the first call and may be null.
FinalPathCall FinalPathName()
{
    static const FinalPathCall call = reinterpret_cast<FinalPathCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW")));
    return call;
}

// Room for a final path: "\\?\" and a path of MAX_PATH, with some to spare.
constexpr DWORD kFinalPathWidth = MAX_PATH + 16;

// The file's final path as the system tells it (links followed), whole; false when it cannot.
bool FinalPathOf(FinalPathCall call, HANDLE file, wchar_t (&out)[kFinalPathWidth])
{
    // On success the call returns the length without the terminator, for a buffer too small the
    // size needed, and on failure 0; hence both limits.
    DWORD length = call(file, out, kFinalPathWidth, 0);  // FILE_NAME_NORMALIZED, VOLUME_NAME_DOS
    return length > 0 && length < kFinalPathWidth;
}

}  // namespace

// Attributes and link count come first, the path comparison last. Where no final path can be had
// for the file, the first checks decide alone; once it is known, failing to get the folder's path
// means false.
bool IsPlainFileOfFolder(HANDLE file, const wchar_t *folder, const wchar_t *name)
{
    FileFacts facts;
    if (file == INVALID_HANDLE_VALUE || folder == nullptr || name == nullptr || !FactsOfFile(file, facts))
        return false;
    if ((facts.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 || facts.links != 1)
        return false;
    const FinalPathCall call = FinalPathName();
    if (call == nullptr)
        return true;  // XP: no links to files to be told by their path, the attributes said the rest
    wchar_t filePath[kFinalPathWidth];
    wchar_t folderPath[kFinalPathWidth];
    if (!FinalPathOf(call, file, filePath))
        return true;  // a file system that tells no final path: the attributes are all it says
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. The folder's path is
    // resolved like the file's, so a link higher up in it changes both alike and does not make
    // them differ.
    unique_hfile opened(CreateFileW(folder, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    wchar_t expected[kFinalPathWidth];
    return opened && FinalPathOf(call, opened.get(), folderPath) &&
        JoinWidePath(expected, kFinalPathWidth, folderPath, name) && lstrcmpiW(expected, filePath) == 0;
}

// Moves the file position, so a caller that reads or writes afterwards must set it again. The
// handle needs read access.
bool BeginsWithProbeLogHeader(HANDLE file)
{
    char header[256];
    const size_t length = FormatProbeLogHeader(header, sizeof header);
    char start[sizeof header + 1];
    DWORD read = 0;
    LARGE_INTEGER first;
    first.QuadPart = 0;
    // Asks for one byte more than the header, to see what follows it: a line end or the end of the
    // file passes, a longer first line does not.
    if (!SetFilePointerEx(file, first, nullptr, FILE_BEGIN) ||
        !ReadFile(file, start, static_cast<DWORD>(length + 1), &read, nullptr) || read < length)
        return false;
    return memcmp(start, header, length) == 0 && (read == length || start[length] == '\r' || start[length] == '\n');
}

bool ProbeLogFolder(wchar_t *out, size_t size, bool make)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = L'\0';
    wchar_t base[MAX_PATH];
    int flags = CSIDL_LOCAL_APPDATA | (make ? CSIDL_FLAG_CREATE : 0);
    // Compared with S_OK and not just tested for success, because S_FALSE means that the folder
    // does not exist.
    if (SHGetFolderPathW(nullptr, flags, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK || base[0] == L'\0')
        return false;
    wchar_t programFolder[32];
    AnsiToWide(kProgramFolder, programFolder, 32);
    wchar_t program[MAX_PATH];
    wchar_t folder[MAX_PATH];
    if (!JoinWidePath(program, MAX_PATH, base, programFolder) || !JoinWidePath(folder, MAX_PATH, program, L"history"))
        return false;
    // Copied before the folders are made or looked for, so the caller has the name even when the
    // result is false.
    if (!CopyWide(out, size, folder))
        return false;
    // The program's folder must come first, since MakeFolder cannot make a missing parent.
    if (make)
        return MakeFolder(program) && MakeFolder(folder);
    return IsFolder(folder);
}

bool ProbeLogFileOfDay(wchar_t *out, size_t size, const wchar_t *folder, int year, int month, int day)
{
    char name[32];
    FormatProbeLogFileName(name, sizeof name, year, month, day);
    wchar_t wideName[32];
    size_t i = 0;
    // Widening each char by a cast is enough: the name has only ASCII digits, hyphens and its
    // extension.
    for (; name[i] != '\0' && i + 1 < sizeof wideName / sizeof wideName[0]; ++i)
        wideName[i] = static_cast<wchar_t>(name[i]);
    wideName[i] = L'\0';
    return folder != nullptr && JoinWidePath(out, size, folder, wideName);
}

bool FirstProbeLogDayKept(uint64_t now, int32_t daysKept, int64_t *day)
{
    // The cast comes before the multiplication because 36500 * 86400 seconds already exceeds 32
    // bits. Two days back from 10 March 15:00 is 8 March 15:00, so the files of the 8th, 9th and
    // 10th are kept.
    const uint64_t reach = static_cast<uint64_t>(daysKept > 0 ? daysKept : 0) * 86400 * kFileTimeSecond;
    int year, month, date;
    // A span longer than now would wrap round to a huge unsigned time.
    if (reach > now || !LocalDateOf(now - reach, &year, &month, &date))
        return false;
    *day = DayNumberOf(year, month, date);
    return true;
}

namespace {

// Goes through UTF-16, as Windows has no direct conversion between two code pages. A line of more
// than 1024 UTF-16 units fails. A character missing from the target code page becomes its default
// character and does not fail the line.
bool Convert(UINT from, UINT to, const char *line, int length, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = '\0';
    // MultiByteToWideChar treats a length of 0 as an error, so an empty line is answered here.
    if (length == 0)
        return true;
    wchar_t wide[1024];
    int wideLength = MultiByteToWideChar(from, 0, line, length, wide, static_cast<int>(sizeof wide / sizeof wide[0]));
    if (wideLength <= 0)
        return false;
    // With an explicit length no terminator is written; one byte of out is held back for the one
    // added below.
    int written = WideCharToMultiByte(to, 0, wide, wideLength, out, static_cast<int>(size - 1), nullptr, nullptr);
    if (written <= 0) {
        // A failed conversion may have left part of the text in out.
        out[0] = '\0';
        return false;
    }
    out[written] = '\0';
    return true;
}

}  // namespace

bool AnsiLineToUtf8(const char *line, char *out, size_t size)
{
    return line != nullptr && Convert(CP_ACP, CP_UTF8, line, static_cast<int>(strlen(line)), out, size);
}

bool Utf8LineToAnsi(const char *line, size_t length, char *out, size_t size)
{
    // The limit on length keeps the cast to int exact; whether the line fits is then up to
    // Convert.
    return line != nullptr && length < 4096 && Convert(CP_UTF8, CP_ACP, line, static_cast<int>(length), out, size);
}
