/*
 * Writes sample rows or raw bytes straight into the probe log's day files, and empties their
 * folder. A moment is turned into a local date and the date into a path. Rows are gathered in
 * memory and appended when the path changes, so rows sorted by time cost one append a day. A
 * failure ends the call with false and leaves what was already appended in place.
 */
#include "tests/support/sample_log_files.h"

#include "common/local_time.h"
#include <windows.h>

#include <cstring>
#include <string>

#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "probe/probe_log_files.h"

namespace {

bool FileOfMomentIn(const wchar_t *folder, uint64_t when, wchar_t *path, size_t size)
{
    int year = 0, month = 0, day = 0;
    return LocalDateOf(when, &year, &month, &day) && ProbeLogFileOfDay(path, size, folder, year, month, day);
}

bool FileOfMoment(uint64_t when, wchar_t *path, size_t size)
{
    wchar_t folder[MAX_PATH];
    return ProbeLogFolder(folder, MAX_PATH, true) && FileOfMomentIn(folder, when, path, size);
}

bool Append(const wchar_t *path, const char *bytes, size_t length)
{
    // FILE_APPEND_DATA without general write access puts the bytes at the file's end, and
    // OPEN_ALWAYS makes a missing file. A write shorter than asked counts as a failure below.
    unique_hfile file(
        CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

bool Exists(const wchar_t *path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool AppendProbeLogRows(const std::vector<ProbeLogRow> &rows, size_t cut)
{
    // The lines of one file go in one append, the folder found once: a month of rows is written in
    // seconds.
    wchar_t folder[MAX_PATH];
    if (!ProbeLogFolder(folder, MAX_PATH, true))
        return false;
    std::wstring pending;
    std::string text;
    auto flush = [&] { return pending.empty() || text.empty() || Append(pending.c_str(), text.data(), text.size()); };
    for (size_t index = 0; index < rows.size(); ++index) {
        const ProbeLogRow &row = rows[index];
        wchar_t path[MAX_PATH];
        if (!FileOfMomentIn(folder, row.record.when, path, MAX_PATH))
            return false;
        char line[600], utf8[1200];
        // The gathered text goes out before the path changes. Coming back to an earlier day, as in
        // A, B, A, costs another append but adds no second header, because A's file exists by
        // then.
        if (pending != path) {
            if (!flush())
                return false;
            pending = path;
            text.clear();
            if (!Exists(path)) {
                FormatProbeLogHeader(line, sizeof line);
                text = line;
                text += "\r\n";
            }
        }
        char local[32];
        FormatLocalMoment(local, sizeof local, row.record.when);
        FormatProbeLogLine(line, sizeof line, row, local);
        if (!AnsiLineToUtf8(line, utf8, sizeof utf8))
            return false;
        std::string whole = utf8;
        // A cut past the line's end keeps the whole line, still without its line end. The cut
        // counts UTF-8 bytes, so it may split a character.
        if (cut > 0 && index + 1 == rows.size())
            text += whole.substr(0, cut);
        else
            text += whole + "\r\n";
    }
    return flush();
}

bool AppendProbeLogBytes(uint64_t when, const std::string &bytes)
{
    wchar_t path[MAX_PATH];
    return FileOfMoment(when, path, MAX_PATH) && Append(path, bytes.data(), bytes.size());
}

void ClearProbeLogFolder()
{
    wchar_t folder[MAX_PATH];
    if (!ProbeLogFolder(folder, MAX_PATH, false))
        return;
    const std::wstring pattern = std::wstring(folder) + L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // The pattern also matches the . and .. entries, which are directories and are passed over
        // here.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        DeleteFileW((std::wstring(folder) + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
