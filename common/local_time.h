// A moment (UTC, a FILETIME's 100 ns steps) as the computer's local time shows it, with the time
// zone's rule for that moment's date (summer time or not as it was then): the probe log's day files
// and columns, the history's rows, the tray's and the notices' clocks.
#pragma once
#include <cstddef>
#include <cstdint>

// The local date a moment falls on. False beyond what the system can tell.
bool LocalDateOf(uint64_t when, int *year, int *month, int *day);
// "YYYY-MM-DD hh:mm:ss" of a moment in local time; empty when it cannot be told.
void FormatLocalMoment(char *out, size_t size, uint64_t when);
// "hh:mm:ss" of a moment in local time; empty when it cannot be told.
void FormatLocalClock(char *out, size_t size, uint64_t when);
