// What the probe core keeps on file as it reports: the error log's records, the IP file and the
// probe log's rows. The
// core decides what is recorded, when, and with which title; the files are written by the side
// that implements this, so the core runs as well against a recorder as against the files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "probe/probe_log.h"

// The longest words of a refusal: they name the whole path.
constexpr size_t kRefusalWidth = 500;

// What became of a record asked to be kept. A refusal is reported once: the first write a file
// refuses gives its words, the writes after it are refused quietly until the file takes one again
// (or Go clears the log).
enum class RecordWrite : uint8_t {
    Written,         // on file
    Skipped,         // nothing to write and nothing to report: no IP file is set, a row names no file
    Refused,         // not written; refusal holds the words to report
    RefusedQuietly,  // not written; the refusal was reported already
};

class ProbeRecords {
  public:
    // Appends a record of title (the title as the report before this one left it), message and
    // localAddress to the error log. The first append that finds no log to write is Refused, with
    // the words to report in refusal; the appends after it are refused quietly until the log is
    // written again or cleared.
    virtual RecordWrite AppendLogRecord(const char *title, const char *message, const char *localAddress, char *refusal,
                                        size_t refusalSize) = 0;
    // Rewrites the IP file with localAddress (Skipped when none is set). The first rewrite that
    // finds the file's path refused is Refused, with the words to report in refusal; the rewrites
    // after it are refused quietly until the file is written again or the log is cleared.
    virtual RecordWrite RewriteIpFile(const char *localAddress, char *refusal, size_t refusalSize) = 0;
    // Empties the error log (making it when missing): Go starts every session with an empty log,
    // and an IP file still refused is told again in it.
    virtual void ClearLog() = 0;
    // Appends row to the probe log, in the file of the local date of its moment. The first append
    // that finds its file (or the log's folder) refused is Refused, with the words to report in
    // refusal; the appends after it are refused quietly until a row is written again or the error
    // log is cleared (Go).
    virtual RecordWrite AppendProbeLog(const ProbeLogRow &row, char *refusal, size_t refusalSize) = 0;
    // Deletes the probe log's files of the days before the last daysKept (today's local date the
    // last of them); 0 deletes them all.
    virtual void DeleteOldProbeLogs(int32_t daysKept) = 0;

  protected:
    ~ProbeRecords() = default;
};
