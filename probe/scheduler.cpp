#include "probe/scheduler.h"

void ProbeTick()
{
    // The tick's work arrives with the scheduler: the clock, the charge, the due probes.
}
