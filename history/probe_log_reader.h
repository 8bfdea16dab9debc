// The probe log read back for the history window: the rows of a span from the daily files of the
// local dates it touches (one more on each side, for a zone's shift), never the whole folder.
#pragma once
#include <cstdint>

#include "history/probe_span.h"

// Reads into rows (emptied first) every row of [from, to) (UTC, FILETIME steps) that the files of
// folder hold, in time order. A line that does not read as a row (the header, a line cut short when
// the writer died in it, a line with no line end after it) is skipped. False when folder is null.
bool ReadProbeLogSpan(const wchar_t *folder, uint64_t from, uint64_t to, SpanRows &rows);

// The same from the log's own folder; no folder yet: no rows.
bool ReadProbeLog(uint64_t from, uint64_t to, SpanRows &rows);
