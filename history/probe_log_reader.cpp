#include "history/probe_log_reader.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "common/file_time.h"
#include "common/unique_handle.h"
#include "probe/probe_log_files.h"

namespace {

constexpr uint64_t kDay = 86400ull * 10000000ull;
// A day's file at a 20 s interval is some 450 KB; one far larger is not ours to read whole.
constexpr DWORD kLargestFile = 64u << 20;

bool ReadWhole(const wchar_t *path, std::vector<char> &bytes)
{
    unique_hfile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file.get(), &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size > kLargestFile)
        return false;
    bytes.resize(size);
    DWORD read = 0;
    if (size > 0 && (!ReadFile(file.get(), bytes.data(), size, &read, nullptr)))
        return false;
    bytes.resize(read);
    return true;
}

// The rows of one file's text within [from, to). Only lines that end in a line break are read: a
// last line without one was being written when the writer stopped.
void ReadLines(const std::vector<char> &bytes, uint64_t from, uint64_t to, SpanRows &rows)
{
    const char *text = bytes.data();
    const size_t size = bytes.size();
    size_t begin = 0;
    // A UTF-8 byte order mark, should an editor have added one.
    if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        begin = 3;
    char line[1024];
    while (begin < size) {
        const void *found = memchr(text + begin, '\n', size - begin);
        if (found == nullptr)
            break;
        size_t end = static_cast<size_t>(static_cast<const char *>(found) - text);
        size_t length = end - begin;
        if (length > 0 && text[begin + length - 1] == '\r')
            --length;
        ProbeLogRow row;
        if (length > 0 && Utf8LineToAnsi(text + begin, length, line, sizeof line) &&
            ParseProbeLogLine(line, strlen(line), &row) && row.record.when >= from && row.record.when < to)
            rows.Add(row);
        begin = end + 1;
    }
}

}  // namespace

bool ReadProbeLogSpan(const wchar_t *folder, uint64_t from, uint64_t to, SpanRows &rows)
{
    rows.Clear();
    if (folder == nullptr)
        return false;
    if (to <= from)
        return true;
    int year = 0, month = 0, day = 0;
    // The first and last local dates, one more each side: a file is named by the writer's date.
    if (!LocalDateOf(from, &year, &month, &day))
        return true;
    int64_t firstDay = DayNumberOf(year, month, day) - 1;
    if (!LocalDateOf(to - 1, &year, &month, &day))
        return true;
    int64_t lastDay = DayNumberOf(year, month, day) + 1;
    std::vector<char> bytes;
    for (int64_t number = firstDay; number <= lastDay; ++number) {
        // A day's number as a date: its midnight as a FILETIME, in UTC (no zone in it).
        SYSTEMTIME date;
        FILETIME midnight = FileTimeFromTicks(static_cast<uint64_t>(number) * kDay);
        if (number < 0 || !FileTimeToSystemTime(&midnight, &date))
            continue;
        wchar_t path[MAX_PATH];
        if (!ProbeLogFileOfDay(path, MAX_PATH, folder, date.wYear, date.wMonth, date.wDay) || !ReadWhole(path, bytes))
            continue;
        ReadLines(bytes, from, to, rows);
    }
    rows.Sort();
    return true;
}

bool ReadProbeLog(uint64_t from, uint64_t to, SpanRows &rows)
{
    wchar_t folder[MAX_PATH];
    if (!ProbeLogFolder(folder, MAX_PATH, false)) {
        rows.Clear();
        return true;
    }
    return ReadProbeLogSpan(folder, from, to, rows);
}
