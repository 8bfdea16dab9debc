// A FILETIME as one number: 100-nanosecond steps since 1601 (UTC), the unit of the probe records'
// times and of a file's time of last write. One place to join and split its two halves.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/seams.h"

constexpr uint64_t kFileTimeSecond = 10000000;  // steps in a second
constexpr uint64_t kFileTimeMillisecond = kFileTimeSecond / 1000;

inline uint64_t FileTimeTicks(const FILETIME &time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME FileTimeFromTicks(uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// The computer's clock now, read as every reading of it is (through the seam): the probe log, the
// history and the Time service see one clock.
inline uint64_t FileTimeTicksNow()
{
    FILETIME now;
    Platform.GetSystemTimeAsFileTime(&now);
    return FileTimeTicks(now);
}

// The time in the computer's time zone, with the zone's rule for that date (summer time or not as
// it was then, not as it is now); false when it cannot be told (beyond the year 30827).
inline bool LocalTimeFromTicks(uint64_t ticks, SYSTEMTIME &local)
{
    const FILETIME utc = FileTimeFromTicks(ticks);
    SYSTEMTIME universal;
    return FileTimeToSystemTime(&utc, &universal) && SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
}

// The other way: the moment a local time names, with the zone's rule for that date; false when it
// cannot be told. A time that summer time skips or tells twice gets one of the moments near it.
inline bool TicksFromLocalTime(const SYSTEMTIME &local, uint64_t &ticks)
{
    SYSTEMTIME universal;
    FILETIME utc;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) || !SystemTimeToFileTime(&universal, &utc))
        return false;
    ticks = FileTimeTicks(utc);
    return true;
}
