/*
 * Turns probes, moments and outages into separated text rows in the caller's buffer, and makes the
 * font the window draws them in. Span rows branch on their kind: a probe goes through the shared
 * probe formatter, while a moment is written here field by field. Outage rows and their header are
 * written apart, and their fields must stay in the same order.
 */
#include "history/history_rows.h"

#include "common/file_time.h"
#include "common/text_rules.h"
#include "probe/probe_log_files.h"
#include "probe/row_writer.h"
#include "probe/winsock_texts.h"

size_t FormatHistoryRow(char *out, size_t size, const ProbeRecord &record, char separator, RowUse use)
{
    char when[32];
    FormatLocalMoment(when, sizeof when, record.when);
    return FormatProbeRow(out, size, record, when, separator, use);
}

size_t FormatSpanRow(char *out, size_t size, const SpanRows &rows, size_t index, char separator, RowUse use)
{
    const ProbeLogRow row = rows.Row(index);
    if (row.kind == ProbeLogKind::Probe)
        return FormatHistoryRow(out, size, row.record, separator, use);
    char when[32];
    FormatLocalMoment(when, sizeof when, row.record.when);
    RowWriter writer(out, size, separator, use);
    // The blanks keep a moment on the probes' six columns, so its outcome lands in the fourth,
    // under theirs.
    const char *const fields[] = {when, "", "", ProbeLogOutcomeText(row), "", ""};
    for (const char *field : fields)
        writer.Field(field);
    return writer.Length();
}

size_t FormatOutageHeader(char *out, size_t size, char separator)
{
    RowWriter row(out, size, separator, RowUse::Cells);
    const char *const names[] = {"start", "end", "length", "failed probes", "first error"};
    for (const char *name : names)
        row.Field(name);
    return row.Length();
}

size_t FormatOutageRow(char *out, size_t size, const SpanOutage &outage, char separator, RowUse use)
{
    char start[32], end[32], length[32], failed[16], error[128];
    FormatLocalMoment(start, sizeof start, outage.start);
    // An end of 0 marks an outage still open; its length runs to the present, so it grows with
    // each formatting.
    if (outage.end != 0) {
        FormatLocalMoment(end, sizeof end, outage.end);
        FormatSpanLength(length, sizeof length, static_cast<int64_t>(outage.end - outage.start));
    } else {
        CopyField(end, "still down");
        FormatSpanLength(length, sizeof length, static_cast<int64_t>(FileTimeTicksNow() - outage.start));
    }
    FormatText(failed, sizeof failed, "%u", static_cast<unsigned>(outage.failed));
    // Code 0 has no number to show; a code without a known text is shown as its number alone, such
    // as "#12345".
    if (outage.firstCode == 0)
        CopyField(error, "no answer");
    else if (const char *text = WinsockErrorText(outage.firstCode))
        FormatText(error, sizeof error, "#%d %s", static_cast<int>(outage.firstCode), text);
    else
        FormatText(error, sizeof error, "#%d", static_cast<int>(outage.firstCode));
    RowWriter row(out, size, separator, use);
    const char *const fields[] = {start, end, length, failed, error};
    for (const char *field : fields)
        row.Field(field);
    return row.Length();
}

HFONT MakeHistoryFont(int dpi)
{
    LOGFONTA font = {};
    if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) == 0) {
        // Negative asks for a character height, not a cell height; the scaling below keeps the
        // sign.
        font.lfHeight = -11;
        CopyField(font.lfFaceName, "MS Shell Dlg");
    }
    // The stock font is made for the screen's dpi; a window on another monitor has its own.
    int screenDpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    // At a screen dpi of 96, -11 becomes -22 for a window at 192. With a divisor of 0 MulDiv would
    // return -1, a one-pixel font.
    if (screenDpi > 0)
        font.lfHeight = MulDiv(font.lfHeight, dpi, screenDpi);
    // Null on failure; MeasureForDpi then falls back to the stock font.
    return CreateFontIndirectA(&font);
}
