// The one-second tick of probing: the online clock and charge, the presses, the due probes.
#pragma once
#include <cstdint>

struct SchedulerState {
    uint32_t OnlineStartTick = 0;  // base of the online clock; 0 until the first tick of the run
    uint32_t NextProbeTick = 0;    // the millisecond reading at or after which a probe is due
    uint32_t LastTickReading = 0;  // the reading of the tick before, from which the due time is judged
    uint32_t ElapsedSeconds = 0;
    int JitterIndex = 0;  // the offset used at the next due probe; Go leaves it
    bool JitterAdd = true;
    float OnlineCharge = 0.0f;
};

extern SchedulerState Schedule;

// Offsets taken in turn, added and taken away in turn: the gaps repeat every 22 probes.
constexpr int32_t JitterTable[11] = {0, 1, 13, 3, 1, 5, 0, 15, 1, 10, 4};

// Runs for every WM_TIMER of the main window, from Go until Stop.
void ProbeTick();
