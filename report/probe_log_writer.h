// The probe log's files as the program writes them: one row appended per probe and per moment to
// the file of its local date in %LOCALAPPDATA%\TetherPro32\history (probe/probe_log_files.h), and
// the files of days no longer kept deleted. Each append opens the file, writes the row whole and
// closes it, so another program may read, copy or delete the file at any time, and a file deleted
// or a folder taken away is made again at the next row. Only the log's own files are written and
// deleted: a link in a day file's place, to a file elsewhere, is neither (IsPlainFileOfFolder).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/unique_handle.h"
#include "probe/probe_log.h"
#include "probe/probe_records.h"

// The day file at path in folder, opened as every append opens it: made when no file has its name,
// for appending only (FILE_APPEND_DATA without FILE_WRITE_DATA), so that every write lands whole
// after the last byte, whoever else writes the file meanwhile (a second copy of the program, the
// same user signed in twice), and for reading its last byte. Empty, with GetLastError, when it
// cannot be opened or is not a plain file of folder.
unique_hfile OpenProbeLogDayFile(const wchar_t *folder, const wchar_t *path);

// The probe log's writer. What it remembers from one row to the next (the folder as found, the file
// last written and its size, the refusal told) is its own: the records on disk hold the program's
// one, and a test makes a fresh one.
class ProbeLogWriter {
  public:
    // Appends row to the file of its day in the log's folder (made when missing). A new file begins
    // with the header row; a file whose last line has no line end (the program or the computer died
    // while writing it) gets one first, so the row starts a line of its own. The lines are written
    // in UTF-8. Refused, with the words to report in refusal ("Probe log not written: ..."), the
    // first time a file or the folder refuses the row; refused quietly after that, until a row has
    // been written or ForgetRefusal.
    RecordWrite Append(const ProbeLogRow &row, char *refusal, size_t refusalSize);
    // A refusal is told again at its next meeting (Go starts a new error log, which tells it afresh).
    void ForgetRefusal() { refusalTold_[0] = L'\0'; }

  private:
    RecordWrite TellRefusal(const wchar_t *path, const char *what, DWORD error, char *refusal, size_t refusalSize);
    RecordWrite FolderRefused(char *refusal, size_t refusalSize);

    // The log's folder as last found: looked up (and made) at the first row and again only when a
    // file cannot be opened because the folder is gone.
    wchar_t folder_[MAX_PATH] = {};
    // The file last written and its size after the write. A file as this program left it ends in a
    // line end, so only a file met for the first time, or changed since, has its last byte read.
    wchar_t lastPath_[MAX_PATH] = {};
    uint64_t lastSize_ = 0;
    // The path whose refusal was told last: told once, not at every row, until a row is written
    // again or ForgetRefusal.
    wchar_t refusalTold_[MAX_PATH] = {};
};

// Deletes, in the log's folder, the files named as the log names its days whose day is not kept
// with daysKept from firstDayKept on (a day number, DayNumberOf; ProbeLogDayKept), each only when it
// is a plain file of the folder whose first line is the log's header. Nothing else in the folder is
// touched, and nothing a link in it points to.
void DeleteProbeLogFilesIn(const wchar_t *folder, int64_t firstDayKept, int32_t daysKept);
// The same in the log's own folder, now: every day a span of daysKept days ending now touches is
// kept (FirstProbeLogDayKept).
void DeleteOldProbeLogFiles(int32_t daysKept);
