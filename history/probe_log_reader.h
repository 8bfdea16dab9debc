// The probe log read back for the history window: the rows of a span from the daily files of the
// local dates it touches (one more on each side, for a zone's shift), never the whole folder. Read
// in slices, so that the window answers between them whatever the files hold.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/unique_handle.h"
#include "history/probe_span.h"

// A day's file at a 20 s interval is some 450 KB: one over this is no file the log wrote, and is
// not read.
constexpr uint64_t kProbeLogFileMost = 64ull << 20;

// A read of a span's files, a slice at a time. A line that does not read as a row (the header, a
// line cut short when the writer died in it, a line with no line end after it) is skipped.
class ProbeLogRead {
  public:
    explicit ProbeLogRead(size_t most = kSpanRowsMost) : rows_(most) {}
    // Begins reading every row of [from, to) (UTC, FILETIME steps) that the files of folder hold
    // (folder null: none); what an earlier read held is let go, its file closed.
    void Begin(const wchar_t *folder, uint64_t from, uint64_t to);
    // Reads on, about budget bytes of the files; true when every file is read, the rows then in
    // time order (the newest the bound holds).
    bool Step(size_t budget);
    bool Done() const { return done_; }
    SpanRows &Rows() { return rows_; }
    // The span's day files left unread for their size (over kProbeLogFileMost).
    uint32_t FilesTooLarge() const { return filesTooLarge_; }

  private:
    bool OpenDay(int64_t number);
    void TakeBytes(const char *bytes, size_t size);
    void TakeLine(const char *text, size_t length);
    wchar_t folder_[MAX_PATH] = {};
    uint64_t from_ = 0;
    uint64_t to_ = 0;
    int64_t day_ = 0;  // the next day's file to open (DayNumberOf)
    int64_t lastDay_ = -1;
    unique_hfile file_;
    uint64_t left_ = 0;  // bytes of the open file still to read, as large as it was at its opening
    bool firstLine_ = false;
    // A line begun in one slice and ended in the next; one longer than the room is no row.
    char line_[4096] = {};
    size_t lineLength_ = 0;
    bool lineTooLong_ = false;
    std::vector<char> buffer_;
    SpanRows rows_;
    uint32_t filesTooLarge_ = 0;
    bool done_ = true;
};

// Reads into rows (emptied first) every row of [from, to) that the files of folder hold, at once, in
// time order. False when folder is null.
bool ReadProbeLogSpan(const wchar_t *folder, uint64_t from, uint64_t to, SpanRows &rows);

// The same from the log's own folder; no folder yet: no rows.
bool ReadProbeLog(uint64_t from, uint64_t to, SpanRows &rows);
