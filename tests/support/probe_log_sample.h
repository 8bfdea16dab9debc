// Test support: a sample probe log of several days, written into this prefix's log folder
// (%LOCALAPPDATA%\TetherPro32\history) by the program's own writer, for the history window's
// screenshots and for the tests that read days of files back.
#pragma once
#include <cstddef>
#include <cstdint>

struct SampleProbeLog {
    size_t rows = 0;     // rows written, probes and moments
    size_t outages = 0;  // outages in them: runs of at least three failed probes
};

// Empties the log's folder of its day files, then writes days of probes (the local dates up to the
// one of end, from its midnight) ending at end (UTC, a FILETIME's 100 ns steps), one every
// intervalSeconds while the program runs: a slow link whose
// round trip grows in the evenings, an outage of a few minutes every day and a long one on the
// second day, a lookup failing now and then, a night asleep on most days, and an afternoon with
// the program not running (Stop, Exit and a start). Rows are dated as they would have been
// written, so each lands in the file of its local date.
SampleProbeLog WriteSampleProbeLog(int days, uint64_t end, int intervalSeconds = 20);
