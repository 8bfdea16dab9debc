#include "common/local_time.h"

#include <windows.h>

#include "common/file_time.h"
#include "common/text_rules.h"

bool LocalDateOf(uint64_t when, int *year, int *month, int *day)
{
    SYSTEMTIME local;
    if (!LocalTimeFromTicks(when, local))
        return false;
    *year = local.wYear;
    *month = local.wMonth;
    *day = local.wDay;
    return true;
}

void FormatLocalMoment(char *out, size_t size, uint64_t when)
{
    SYSTEMTIME local;
    if (!LocalTimeFromTicks(when, local)) {
        CopyText(out, size, "");
        return;
    }
    FormatText(out, size, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
               local.wMinute, local.wSecond);
}

void FormatLocalClock(char *out, size_t size, uint64_t when)
{
    SYSTEMTIME local;
    if (!LocalTimeFromTicks(when, local)) {
        CopyText(out, size, "");
        return;
    }
    FormatText(out, size, "%02u:%02u:%02u", local.wHour, local.wMinute, local.wSecond);
}
