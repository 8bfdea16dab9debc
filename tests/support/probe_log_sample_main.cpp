// Writes the sample probe log (tests/support/probe_log_sample.h) into this prefix's log folder,
// ending now, for the history window's screenshots. Usage: probe_log_sample.exe [DAYS]  (7 if none)
#include <cstdio>
#include <cstdlib>

#include "common/file_time.h"
#include "tests/support/probe_log_sample.h"

int main(int argc, char **argv)
{
    int days = argc > 1 ? atoi(argv[1]) : 7;
    SampleProbeLog sample = WriteSampleProbeLog(days, FileTimeTicksNow());
    printf("%u rows, %u outages\n", static_cast<unsigned>(sample.rows), static_cast<unsigned>(sample.outages));
    return sample.rows > 0 ? 0 : 1;
}
