/*
 * Turns probes, moments and outages into rows of separated fields, for the list on screen and for
 * export, and supplies the history's font. Fields pass through a RowWriter, which gets the
 * separator and the use the row is meant for. Export rows show each local time with its UTC time
 * beside it: probe rows have it inserted into the finished list row, while outage rows are built
 * with it. The order of fields must agree between each row function and its header function, since
 * nothing else ties a value to its column.
 */
#include "history/history_rows.h"

#include <cstring>

#include "common/file_time.h"
#include "common/local_time.h"
#include "common/text_rules.h"
#include "probe/row_writer.h"
#include "probe/winsock_texts.h"

size_t FormatHistoryRow(char *out, size_t size, const ProbeRecord &record, char separator, RowUse use)
{
    char when[32];
    FormatLocalMoment(when, sizeof when, record.when);
    return FormatProbeRow(out, size, record, when, separator, use);
}

// A probe and a moment such as a start or a sleep share the columns of one list, so both forms
// must have the same number of fields.
size_t FormatSpanRow(char *out, size_t size, const SpanRows &rows, size_t index, char separator, RowUse use)
{
    const ProbeLogRow row = rows.Row(index);
    if (row.kind == ProbeLogKind::Probe)
        return FormatHistoryRow(out, size, row.record, separator, use);
    char when[32];
    FormatLocalMoment(when, sizeof when, row.record.when);
    RowWriter writer(out, size, separator, use);
    // Six fields as a probe's row has, the unused ones empty, so that the outcome still falls in
    // the fourth column.
    const char *const fields[] = {when, "", "", ProbeLogOutcomeText(row), "", ""};
    for (const char *field : fields)
        writer.Field(field);
    return writer.Length();
}

namespace {

// Gives the code with its text where one is known and the bare number otherwise, as in "#12345". A
// code of 0 means that no error came back at all.
void OutageErrorText(char *out, size_t size, int32_t code)
{
    if (code == 0)
        CopyText(out, size, "no answer");
    else if (const char *text = WinsockErrorText(code))
        FormatText(out, size, "#%d %s", static_cast<int>(code), text);
    else
        FormatText(out, size, "#%d", static_cast<int>(code));
}

// An outage's fields as the list and the export both tell them: its local start and end ("still
// down" while it is), its length, its failed probes and its first error.
struct OutageTexts {
    // Holds the texts themselves, so an OutageTexts must outlive the row built from its pointers;
    // both callers keep it as a local.
    char start[32], end[32], length[32], failed[16], error[128], where[64];
    explicit OutageTexts(const SpanOutage &outage)
    {
        FormatLocalMoment(start, sizeof start, outage.start);
        if (outage.end != 0) {
            FormatLocalMoment(end, sizeof end, outage.end);
            FormatSpanLength(length, sizeof length, static_cast<int64_t>(outage.end - outage.start));
        } else {
            CopyField(end, "still down");
            // While the outage lasts its length is measured up to now, so the same outage
            // formatted later gives a longer one.
            FormatSpanLength(length, sizeof length, static_cast<int64_t>(FileTimeTicksNow() - outage.start));
        }
        FormatText(failed, sizeof failed, "%u", static_cast<unsigned>(outage.failed));
        OutageErrorText(error, sizeof error, outage.firstCode);
        CopyField(where, outage.where);
    }
};

}  // namespace

size_t FormatOutageRow(char *out, size_t size, const SpanOutage &outage, char separator, RowUse use)
{
    const OutageTexts texts(outage);
    RowWriter row(out, size, separator, use);
    // The report's outage table splits this row under headings of its own, in this order; a field
    // added or moved here must be changed there too.
    const char *const fields[] = {texts.start, texts.end, texts.length, texts.failed, texts.error, texts.where};
    for (const char *field : fields)
        row.Field(field);
    return row.Length();
}

namespace {

// "2027-01-03 07:48:59": the moment in UTC, as the local column writes its own.
void FormatUtcMoment(char *out, size_t size, uint64_t when)
{
    SYSTEMTIME utc;
    const FILETIME time = FileTimeFromTicks(when);
    // A moment of 0 gives empty text. The end of an outage that still lasts relies on it: its UTC
    // cell stays blank beside "still down".
    if (when == 0 || !FileTimeToSystemTime(&time, &utc)) {
        CopyText(out, size, "");
        return;
    }
    FormatText(out, size, "%04u-%02u-%02u %02u:%02u:%02u", utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
               utc.wSecond);
}

// The zone's offset from UTC at a moment, in minutes; by the zone's rule for that date.
bool OffsetAt(uint64_t when, int &minutes)
{
    SYSTEMTIME local;
    FILETIME clock;
    // The local clock reading is turned back into ticks as if it were UTC, so its distance from
    // the true moment is the zone's offset.
    if (!LocalTimeFromTicks(when, local) || !SystemTimeToFileTime(&local, &clock))
        return false;
    // Signed, because west of Greenwich the local clock is behind and the difference is negative.
    const int64_t difference = static_cast<int64_t>(FileTimeTicks(clock)) - static_cast<int64_t>(when);
    // To the minute: the local time read back has lost the moment's milliseconds and below.
    const int64_t minute = 60 * static_cast<int64_t>(kFileTimeSecond);
    // Division drops the remainder, so half a minute is added first, away from zero. At UTC+01:00
    // with 0.4 s lost the difference is 3599.6 s; plain division would give 59 minutes, but with
    // 30 s added it gives 60.
    minutes = static_cast<int>((difference + (difference >= 0 ? minute / 2 : -minute / 2)) / minute);
    return true;
}

size_t FormatOffset(char *out, size_t size, int minutes)
{
    // The sign is written by itself, so hours and minutes are taken from the positive value: -210
    // becomes "UTC-03:30".
    const int whole = minutes < 0 ? -minutes : minutes;
    return FormatText(out, size, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+', whole / 60, whole % 60);
}

// The first field of a row is its time, never quoted (digits, dashes, colons, a blank): the UTC
// field goes in after it.
size_t WithUtcField(char *out, size_t size, size_t length, uint64_t when, char separator)
{
    const char *first = static_cast<const char *>(memchr(out, separator, length));
    if (first == nullptr)
        return length;
    char utc[32];
    FormatUtcMoment(utc, sizeof utc, when);
    // The rest of the row, from its first separator on, is copied aside because it is written back
    // into the same buffer further along. "T,host" becomes "T,U,host", where U is the UTC time.
    char rest[kHistoryExportRowMost];
    CopyText(rest, sizeof rest, first);
    const size_t at = static_cast<size_t>(first - out);
    return at + FormatText(out + at, size - at, "%c%s%s", separator, utc, rest);
}

}  // namespace

size_t FormatZoneOf(char *out, size_t size, uint64_t start, uint64_t end)
{
    int first = 0, last = 0;
    // The end is exclusive, so the last tick inside the span is asked. A span that ends just as
    // the clocks change would otherwise name an offset none of its rows has.
    const bool atStart = OffsetAt(start, first), atEnd = OffsetAt(end > start ? end - 1 : start, last);
    if (!atStart && !atEnd)
        return CopyText(out, size, "UTC");
    // One offset is enough when both ends agree or when only one of them could be found; then that
    // one is used.
    if (!atStart || !atEnd || first == last)
        return FormatOffset(out, size, atStart ? first : last);
    size_t length = FormatOffset(out, size, first);
    length += CopyText(out + length, size - length, " to ");
    return length + FormatOffset(out + length, size - length, last);
}

size_t FormatProbeExportHeader(char *out, size_t size, char separator, const char *zone)
{
    char local[64];
    FormatText(local, sizeof local, "time (local, %s)", zone);
    RowWriter row(out, size, separator, RowUse::Cells);
    // Seven names for the six fields of FormatSpanRow and the UTC time that FormatSpanExportRow
    // puts in after the first.
    const char *const names[] = {local, "time (UTC)", "host", "service", "outcome", "code", "round trip (ms)"};
    for (const char *name : names)
        row.Field(name);
    return row.Length();
}

size_t FormatSpanExportRow(char *out, size_t size, const SpanRows &rows, size_t index, char separator)
{
    const size_t length = FormatSpanRow(out, size, rows, index, separator, RowUse::Cells);
    // Added to the finished row, so probes and moments get their UTC time in the same way.
    return WithUtcField(out, size, length, rows.At(index).when, separator);
}

size_t FormatOutageExportHeader(char *out, size_t size, char separator, const char *zone)
{
    char start[64], end[64];
    FormatText(start, sizeof start, "start (local, %s)", zone);
    FormatText(end, sizeof end, "end (local, %s)", zone);
    RowWriter row(out, size, separator, RowUse::Cells);
    // Must match the fields of FormatOutageExportRow one for one.
    const char *const names[] = {start,    "start (UTC)",   end,           "end (UTC)",
                                 "length", "failed probes", "first error", "where it broke"};
    for (const char *name : names)
        row.Field(name);
    return row.Length();
}

size_t FormatOutageExportRow(char *out, size_t size, const SpanOutage &outage, char separator)
{
    // Built field by field rather than through WithUtcField, which can add a time after the first
    // field only; an outage has two.
    const OutageTexts texts(outage);
    char startUtc[32], endUtc[32];
    FormatUtcMoment(startUtc, sizeof startUtc, outage.start);
    FormatUtcMoment(endUtc, sizeof endUtc, outage.end);
    RowWriter row(out, size, separator, RowUse::Cells);
    const char *const fields[] = {texts.start,  startUtc,     texts.end,   endUtc,
                                  texts.length, texts.failed, texts.error, texts.where};
    for (const char *field : fields)
        row.Field(field);
    return row.Length();
}

HFONT MakeHistoryFont(int dpi)
{
    LOGFONTA font = {};
    // If the stock font cannot be read, a plain dialog font stands in and is scaled below like the
    // other.
    if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) == 0) {
        font.lfHeight = -11;
        CopyField(font.lfFaceName, "MS Shell Dlg");
    }
    // The stock font is made for the screen's dpi; a window on another monitor has its own.
    int screenDpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    // Scales from the screen's dpi to the window's: a height of -11 at 96 becomes -22 at 192. The
    // sign is kept, as a negative height asks for the height of the characters rather than of the
    // line.
    if (screenDpi > 0)
        font.lfHeight = MulDiv(font.lfHeight, dpi, screenDpi);
    return CreateFontIndirectA(&font);
}
