// Where the probe log's files are and how their lines are kept: %LOCALAPPDATA%\TetherPro32\history,
// one file a day named by the local date, "YYYY-MM-DD.csv". The lines are made and read in the
// program's ANSI code page (as every text of it); the files hold them in UTF-8, so a host typed on
// one code page reads the same on another. Paths are wide: a profile folder may have a name the
// code page cannot write.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// The log's folder, made (with the program's folder above it) when make is set and it is missing.
// False when there is no such folder to use; out still names it when it can be named (for the
// words that say it was refused), else it is empty.
bool ProbeLogFolder(wchar_t *out, size_t size, bool make);

// The file of a local date inside folder.
bool ProbeLogFileOfDay(wchar_t *out, size_t size, const wchar_t *folder, int year, int month, int day);

// Whether an open file is a plain file of folder by the name name, one the log may write and delete:
// no folder, no link and no reparse point (a file opened with FILE_FLAG_OPEN_REPARSE_POINT shows its
// own), no second name elsewhere (a hard link), and, where the system tells a file's final path
// (Vista on), that path is the folder's own with name. Under Wine a Unix symbolic link to a file
// looks like a plain file, and is told by its final path, its target's; written or deleted through
// it, the file it points to would change or go.
bool IsPlainFileOfFolder(HANDLE file, const wchar_t *folder, const wchar_t *name);
// Whether an open file's first line is the log's own header (its line end, or the end, after it):
// only such a file is one of the log's days, whatever its name.
bool BeginsWithProbeLogHeader(HANDLE file);

// The local date (LocalDateOf) a span of daysKept days (of 24 hours) ending at now begins on, as a
// day number (DayNumberOf): the oldest day whose file [Special] HistoryDays keeps. Today less
// daysKept, or one day more across a change to summer time. False beyond what the system can tell.
bool FirstProbeLogDayKept(uint64_t now, int32_t daysKept, int64_t *day);

// A line between the code page and UTF-8; false (out empty) when it does not fit out.
bool AnsiLineToUtf8(const char *line, char *out, size_t size);
bool Utf8LineToAnsi(const char *line, size_t length, char *out, size_t size);
