// What probing takes from the settings file at start-up and from the main window's fields at Go.
#pragma once
#include <cstdint>

// The shortest interval between probes, in seconds: a shorter one is taken as this.
constexpr int32_t kShortestInterval = 20;

struct ProbeSettings {
    int32_t Interval = kShortestInterval;  // seconds, never below kShortestInterval
    int32_t GoMin = 0;                     // below 1: minimise at once
    int32_t Alarm = 0;                     // 0: off
    int32_t StopValue = 0;                 // 0: off
    int32_t AutoStart = 0;
    int32_t AutoStop = 0;
    float HourlyRate = 0.0f;
    float RatePerSecond = 0.0f;
    int32_t LogErrors = 1;
    int32_t StopErrorCount = 3;
    int32_t RotateHosts = 1;
    int32_t HistoryDays = 31;  // days back the probe log's files are kept; 0: none kept, none written
    // Failed probes in a row that make an outage, told as the link going down; at least 1.
    int32_t OutageAfter = 3;
};
