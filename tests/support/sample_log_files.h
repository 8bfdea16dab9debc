// Sample probe logs for the tests and the benchmark: given rows written straight into the day
// files as the program's log keeps them (the header, one CSV line each, UTF-8), each in the file of
// its local date in the real log folder of the prefix. (tests/support/probe_log_sample.h writes a
// sample week through the program's own writer.)
#pragma once
#include <string>
#include <vector>

#include "probe/probe_log.h"
#include "tests/support/probe_log_rows.h"

// Appends rows to their days' files (a header first in a new file). cut: the last row is written
// only up to that many bytes, without its line end, as when the writer died in it (0: whole).
bool AppendProbeLogRows(const std::vector<ProbeLogRow> &rows, size_t cut = 0);
// Appends raw bytes to the file of the local date of when (a line cut short, a broken line).
bool AppendProbeLogBytes(uint64_t when, const std::string &bytes);
// Deletes every file of the log folder.
void ClearProbeLogFolder();
