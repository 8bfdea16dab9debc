#include "history/probe_log_reader.h"

#include "common/local_time.h"
#include <cstring>
#include <utility>

#include "common/file_time.h"
#include "common/wide_text.h"
#include "probe/probe_log_files.h"

namespace {

constexpr uint64_t kDay = 86400ull * 10000000ull;
constexpr DWORD kChunk = 64u << 10;    // read from a file at a time
constexpr size_t kOpeningCost = 4096;  // a file opened (or found missing), counted as so many bytes

}  // namespace

void ProbeLogRead::Begin(const wchar_t *folder, uint64_t from, uint64_t to)
{
    rows_.Clear();
    file_.reset();
    left_ = 0;
    lineLength_ = 0;
    lineTooLong_ = false;
    filesTooLarge_ = 0;
    done_ = true;
    day_ = 0;
    lastDay_ = -1;
    if (folder == nullptr || to <= from || !CopyWide(folder_, MAX_PATH, folder))
        return;
    from_ = from;
    to_ = to;
    int year = 0, month = 0, day = 0;
    // The first and last local dates, one more each side: a file is named by the writer's date.
    if (!LocalDateOf(from, &year, &month, &day))
        return;
    day_ = DayNumberOf(year, month, day) - 1;
    if (!LocalDateOf(to - 1, &year, &month, &day))
        return;
    lastDay_ = DayNumberOf(year, month, day) + 1;
    done_ = false;
}

bool ProbeLogRead::OpenDay(int64_t number)
{
    // A day's number as a date: its midnight as a FILETIME, in UTC (no zone in it).
    SYSTEMTIME date;
    FILETIME midnight = FileTimeFromTicks(static_cast<uint64_t>(number) * kDay);
    wchar_t path[MAX_PATH];
    if (number < 0 || !FileTimeToSystemTime(&midnight, &date) ||
        !ProbeLogFileOfDay(path, MAX_PATH, folder_, date.wYear, date.wMonth, date.wDay))
        return false;
    file_.reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_)
        return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file_.get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > kProbeLogFileMost) {
        if (size.QuadPart > 0)
            ++filesTooLarge_;
        file_.reset();
        return false;
    }
    left_ = static_cast<uint64_t>(size.QuadPart);
    firstLine_ = true;
    lineLength_ = 0;
    lineTooLong_ = false;
    return true;
}

// The row of one line within [from, to).
void ProbeLogRead::TakeLine(const char *text, size_t length)
{
    // A UTF-8 byte order mark, should an editor have added one.
    if (firstLine_ && length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    firstLine_ = false;
    if (length > 0 && text[length - 1] == '\r')
        --length;
    char line[1024];
    ProbeLogRow row;
    if (length == 0 || !Utf8LineToAnsi(text, length, line, sizeof line))
        return;
    if (ParseProbeLogLine(line, strlen(line), &row)) {
        if (row.record.when >= from_ && row.record.when < to_)
            rows_.Add(row);
        return;
    }
    // A trace's hop, which tells where an outage of the span broke.
    uint64_t when = 0;
    RouteHop hop;
    if (ParseRouteHopLine(line, strlen(line), &when, &hop) && when >= from_ && when < to_)
        rows_.AddHop(when, hop);
}

// The lines of a slice of a file. Only lines that end in a line break are read: a last line without
// one was being written when the writer stopped.
void ProbeLogRead::TakeBytes(const char *bytes, size_t size)
{
    size_t begin = 0;
    while (begin < size) {
        const void *found = memchr(bytes + begin, '\n', size - begin);
        const size_t end = found != nullptr ? static_cast<size_t>(static_cast<const char *>(found) - bytes) : size;
        const size_t length = end - begin;
        if (found != nullptr && lineLength_ == 0 && !lineTooLong_) {
            TakeLine(bytes + begin, length);  // the usual line, whole in the slice
        } else {
            if (!lineTooLong_ && length <= sizeof line_ - lineLength_) {
                memcpy(line_ + lineLength_, bytes + begin, length);
                lineLength_ += length;
            } else {
                lineTooLong_ = true;
            }
            if (found != nullptr) {
                if (!lineTooLong_)
                    TakeLine(line_, lineLength_);
                else
                    firstLine_ = false;
                lineLength_ = 0;
                lineTooLong_ = false;
            }
        }
        begin = end + 1;
    }
}

bool ProbeLogRead::Step(size_t budget)
{
    uint64_t spent = 0;
    while (!done_ && spent < budget) {
        if (!file_) {
            if (day_ > lastDay_) {
                rows_.Sort();
                done_ = true;
                break;
            }
            spent += kOpeningCost;
            OpenDay(day_++);
            continue;
        }
        if (buffer_.size() < kChunk)
            buffer_.resize(kChunk);
        const DWORD want = left_ < kChunk ? static_cast<DWORD>(left_) : kChunk;
        DWORD got = 0;
        if (want == 0 || !ReadFile(file_.get(), buffer_.data(), want, &got, nullptr) || got == 0) {
            file_.reset();  // its end, as large as it was at its opening (a line being written is left)
            continue;
        }
        left_ -= got;
        spent += got;
        TakeBytes(buffer_.data(), got);
    }
    if (done_)
        std::vector<char>().swap(buffer_);
    return done_;
}

bool ReadProbeLogSpan(const wchar_t *folder, uint64_t from, uint64_t to, SpanRows &rows)
{
    ProbeLogRead read(rows.Most());
    read.Begin(folder, from, to);
    while (!read.Step(SIZE_MAX)) {}
    std::swap(rows, read.Rows());
    return folder != nullptr;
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
