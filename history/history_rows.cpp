#include "history/history_rows.h"

#include "common/file_time.h"
#include "common/text_rules.h"

void FormatLocalWhen(char *out, size_t size, uint64_t when)
{
    SYSTEMTIME local;
    if (!LocalTimeFromTicks(when, local)) {
        CopyText(out, size, "");
        return;
    }
    FormatText(out, size, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
               local.wMinute, local.wSecond);
}

size_t FormatHistoryRow(char *out, size_t size, const ProbeRecord &record, char separator, RowUse use)
{
    char when[32];
    FormatLocalWhen(when, sizeof when, record.when);
    return FormatProbeRow(out, size, record, when, separator, use);
}
