/*
 * Builds a one-page HTML report of a stretch of the probe log and writes it to a file, either from
 * the window through a file picker or from the command line. Both ways meet in WriteHistoryReport,
 * which has MakeHistoryReport build the page in memory, converts it to UTF-8 and only then opens
 * the file. The page grows front to back in a single Page buffer, so the order of the calls is the
 * order of the HTML. The outages are worked out once and serve both the plot's marks and the
 * table.
 */
#include "history/history_report.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/error_boxes.h"
#include "common/file_picker.h"
#include "common/file_time.h"
#include "common/local_time.h"
#include "common/seams.h"
#include "common/wide_text.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "history/history_rows.h"
#include "history/plot_drawing.h"
#include "history/plot_scale.h"
#include "history/probe_log_reader.h"
#include "probe/probe_log_files.h"
#include "settings/settings_file.h"

// The page as it is made: bytes appended, never a std::string, whose library code would bring
// the exception machinery into the program.
class Page {
  public:
    // Appends the text as it stands, so it is for markup and the program's own words; text from
    // outside goes through Escaped. A null adds nothing.
    Page &operator<<(const char *text)
    {
        if (text != nullptr)
            bytes_.insert(bytes_.end(), text, text + strlen(text));
        return *this;
    }
    Page &operator<<(int64_t value)
    {
        char text[32];
        FormatText(text, sizeof text, "%lld", static_cast<long long>(value));
        return *this << text;
    }
    // An exact match for int: without it a literal 0 would fit the pointer and the 64-bit overload
    // equally well and not compile.
    Page &operator<<(int value) { return *this << static_cast<int64_t>(value); }
    // Text from outside (a host, the computer's name, the log's words), made safe.
    Page &Escaped(const char *text)
    {
        AppendEscapedHtml(bytes_, text);
        return *this;
    }
    // Gives the buffer itself, not a copy: AppendPlot ends it with a null to read it as a string,
    // and MakeHistoryReport moves it out.
    std::vector<char> &Bytes() { return bytes_; }

  private:
    std::vector<char> bytes_;
};

namespace {

// Sizes are in SVG units. The width is also the number of columns asked for, so one column is one
// unit wide and its index is its x.
constexpr int kPlotWidth = 720;
constexpr int kPlotHeight = 180;
constexpr int kStripHeight = 18;

// Made to be used as a temporary: its text lives until the end of the full expression, long enough
// for Escaped to copy it. A pointer kept beyond that statement would dangle.
struct LocalText {
    char text[32];
    explicit LocalText(uint64_t when) { FormatLocalMoment(text, sizeof text, when); }
};

// The fills are written out again in AppendLegend; a colour changed here must be changed there
// too, or the legend no longer explains the plot.
const char *GapFill(GapReason reason)
{
    switch (reason) {
    case GapReason::NoProbe: return "#e8e8e8";
    case GapReason::Asleep: return "#e2def0";
    case GapReason::Stopped: return "#eeece2";
    case GapReason::NotRunning: return "#dee2de";
    case GapReason::NoRecord:
    case GapReason::None:
    default: return "#f6f6f6";
    }
}

// The limits are inclusive and tried from the highest down: 9990 gets the first colour, 9989 the
// second, 9499 the last. The negative value is tested first, since it would otherwise fall through
// to the red of a bad day.
const char *DayFill(int32_t hundredths)
{
    if (hundredths < 0)
        return "#f6f6f6";
    if (hundredths >= 9990)
        return "#4caf50";
    if (hundredths >= 9900)
        return "#bed23c";
    if (hundredths >= 9500)
        return "#fabe14";
    return "#e53935";
}

// A temporary like LocalText, with the same limit on how long its text may be used.
struct AnsweredText {
    char text[32];
    explicit AnsweredText(const SpanAnswered &answered)
    {
        FormatAnswered(text, sizeof text, AnsweredHundredths(answered));
    }
};

// The plot as the window draws it: each column's least to greatest round trip as a band and the
// median as a line, the share failed as red from the foot up, a gap shaded by its reason, the
// outages marked over their time, and a strip of the days' availability above.
void AppendPlot(Page &out, const SpanRows &rows, const HistoryReportSpan &span, const std::vector<SpanOutage> &outages)
{
    const int64_t start = static_cast<int64_t>(span.start), end = static_cast<int64_t>(span.end);
    const std::vector<PlotColumn> columns = PlotColumnsOf(rows, start, end, kPlotWidth, GapLimit(span.intervalSeconds));
    PlotScale scale;
    scale.span.start = start;
    // An empty or reversed span is widened to one step, so the scale has some time to spread over
    // the width.
    scale.span.end = end > start ? end : start + 1;
    // The scale's top comes from the same columns that are drawn below, so the bands and the scale
    // agree.
    scale.top = RoundTripTop(GreatestOfColumns(columns));
    scale.left = 0;
    scale.width = kPlotWidth;
    // SVG's y grows downwards: the plot's foot is at 18 + 180 = 198, below the strip of days.
    scale.bottom = kStripHeight + kPlotHeight;
    scale.height = kPlotHeight;
    // The extra 20 units hold the times under the plot, whose baseline is at 18 + 180 + 14 = 212
    // of 218.
    const int height = kStripHeight + kPlotHeight + 20;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kPlotWidth << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << kPlotWidth << " " << height
        << "\" role=\"img\" aria-label=\"round trips and failures\">\n";
    out << "<rect x=\"0\" y=\"" << kStripHeight << "\" width=\"" << kPlotWidth << "\" height=\"" << kPlotHeight
        << "\" fill=\"#ffffff\" stroke=\"#d7d7d7\"/>\n";
    for (const PlotDay &day : PlotDaysOf(rows, start, end)) {
        // Two ends can fall on the same x; the width is then drawn as 1, so that a very short day
        // still shows.
        const int x0 = scale.X(static_cast<uint64_t>(day.start)), x1 = scale.X(static_cast<uint64_t>(day.end));
        out << "<rect x=\"" << x0 << "\" y=\"0\" width=\"" << (x1 > x0 ? x1 - x0 : 1) << "\" height=\""
            << kStripHeight - 2 << "\" fill=\"" << DayFill(AnsweredHundredths(day.answered))
            << "\" stroke=\"#ffffff\"/>\n";
        // The figure is written only where it has room. Over seven days a whole day is about 102
        // units wide and gets one; over 31 days it is about 23 and shows its colour alone.
        if (x1 - x0 >= 60)
            out << "<text x=\"" << x0 + 3 << "\" y=\"12\" font-size=\"11\">" << AnsweredText(day.answered).text
                << "</text>\n";
    }
    // The median's path is gathered aside while the columns are drawn and written after them,
    // because SVG paints later elements over earlier ones and the bands would cover the line.
    Page median;
    bool anyMedian = false;
    for (size_t x = 0; x < columns.size(); ++x) {
        const PlotColumn &column = columns[x];
        const int left = static_cast<int>(x);
        // A column without probes shows its gap, if it has one, and is left here. This also keeps
        // the division by column.probes below from meeting a zero.
        if (column.probes == 0) {
            if (column.gap != GapReason::None)
                out << "<rect x=\"" << left << "\" y=\"" << kStripHeight << "\" width=\"1\" height=\"" << kPlotHeight
                    << "\" fill=\"" << GapFill(column.gap) << "\"/>\n";
            continue;
        }
        // A column whose probes all failed has no round trip to draw and adds no point to the
        // median; its red share is still drawn below.
        if (column.connected > 0 && column.greatest >= 0) {
            // The greatest round trip has the smaller y, so it is the band's top. When least and
            // greatest meet, the band is drawn 1 high rather than vanishing.
            const int top = scale.Y(column.greatest), bottom = scale.Y(column.least);
            out << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"1\" height=\""
                << (bottom - top > 0 ? bottom - top : 1) << "\" fill=\"#a8c8ee\"/>\n";
            // The first point moves the pen and later ones draw to it, as in "M0 150 L1 148".
            // After columns without a point the line runs straight across to the next one.
            median << (anyMedian ? " L" : "M") << left << " " << scale.Y(column.median);
            anyMedian = true;
        }
        if (column.failures > 0) {
            // The product is taken in 64 bits so that a large count cannot overflow it, and the
            // share is rounded down. With 1 failure in 4 probes it is 180 * 1 / 4 = 45 units,
            // drawn from y = 198 - 45 = 153 to the foot.
            const int failed = static_cast<int>(static_cast<int64_t>(kPlotHeight) * column.failures / column.probes);
            out << "<rect x=\"" << left << "\" y=\"" << scale.bottom - failed << "\" width=\"1\" height=\"" << failed
                << "\" fill=\"#d20000\"/>\n";
        }
    }
    if (anyMedian) {
        // The buffer carries no terminator of its own, and operator<< reads up to a null.
        median.Bytes().push_back('\0');
        out << "<path d=\"" << median.Bytes().data() << "\" fill=\"none\" stroke=\"#005abe\" stroke-width=\"1\"/>\n";
    }
    // Drawn after the columns so that the marks lie on top of them. An end of 0 means the outage
    // still lasts, and its mark runs to the end of the span.
    for (const SpanOutage &outage : outages) {
        const int x0 = scale.X(outage.start), x1 = scale.X(outage.end != 0 ? outage.end : span.end);
        out << "<rect x=\"" << x0 << "\" y=\"" << kStripHeight << "\" width=\"" << (x1 > x0 ? x1 - x0 : 1)
            << "\" height=\"4\" fill=\"#f09600\"/>\n";
    }
    char top[16];
    FormatRoundTrip(top, sizeof top, scale.top);
    out << "<text x=\"3\" y=\"" << kStripHeight + 12 << "\" font-size=\"11\">" << top << " ms</text>\n";
    out << "<text x=\"0\" y=\"" << kStripHeight + kPlotHeight + 14 << "\" font-size=\"11\">";
    out.Escaped(LocalText(span.start).text) << "</text>\n";
    out << "<text x=\"" << kPlotWidth << "\" y=\"" << kStripHeight + kPlotHeight + 14
        << "\" font-size=\"11\" text-anchor=\"end\">";
    out.Escaped(LocalText(span.end).text) << "</text>\n</svg>\n";
}

// The colours repeat those of AppendPlot and GapFill as literals and must be kept equal to them by
// hand.
void AppendLegend(Page &out)
{
    struct Key {
        const char *fill;
        const char *text;
    } const keys[] = {
        {"#a8c8ee", "least to greatest round trip"},
        {"#005abe", "median"},
        {"#d20000", "share failed"},
        {"#f09600", "outage"},
        {"#e2def0", "asleep"},
        {"#eeece2", "stopped"},
        {"#dee2de", "the program was not running"},
        {"#e8e8e8", "no probe"},
        {"#f6f6f6", "nothing recorded"},
    };
    out << "<p class=\"legend\">";
    for (const Key &key : keys)
        out << "<span><i style=\"background:" << key.fill << "\"></i>" << key.text << "</span> ";
    out << "</p>\n";
}

}  // namespace

// Works through the text once, character by character, so the ampersands of the entities it writes
// are not escaped again: "a<b" becomes "a&lt;b". Quotes are replaced as well, so the result can
// also stand inside an attribute. A null counts as empty text.
void AppendEscapedHtml(std::vector<char> &out, const char *text)
{
    for (const char *c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        const char *entity = *c == '&' ? "&amp;"
            : *c == '<'                ? "&lt;"
            : *c == '>'                ? "&gt;"
            : *c == '"'                ? "&quot;"
            : *c == '\''               ? "&#39;"
                                       : nullptr;
        if (entity != nullptr)
            out.insert(out.end(), entity, entity + strlen(entity));
        else
            out.push_back(IsControlCharacter(*c) ? ' ' : *c);
    }
}

std::vector<char> MakeHistoryReport(const SpanRows &rows, const HistoryReportSpan &span, const char *computer,
                                    const char *madeAt)
{
    // Found once and handed to the plot as well, so its marks and the table below tell of the same
    // outages.
    const std::vector<SpanOutage> outages = OutagesOf(rows, span.start, span.end, span.outageAfter);
    char zone[64];
    FormatZoneOf(zone, sizeof zone, span.start, span.end);
    char figures[300];
    FormatSpanFigures(figures, sizeof figures, SpanFiguresOf(rows, span.start, span.end));
    Page out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>TetherPro32 report: ";
    out.Escaped(computer) << "</title>\n";
    out << "<style>\n"
           "body{font-family:Arial,Helvetica,sans-serif;font-size:13px;color:#000;margin:16px;max-width:760px}\n"
           "h1{font-size:18px;margin:0 0 4px}h2{font-size:14px;margin:14px 0 4px}\n"
           "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 6px;text-align:left}\n"
           "th{background:#f0f0f0}.legend span{margin-right:10px;white-space:nowrap}\n"
           ".legend i{display:inline-block;width:10px;height:10px;margin-right:3px;border:1px solid #999}\n"
           ".days td{text-align:center}pre{font-family:inherit;margin:0}\n"
           "@media print{body{margin:0}h2{break-after:avoid}tr{break-inside:avoid}}\n"
           "</style>\n</head>\n<body>\n<h1>TetherPro32 report</h1>\n<p>Computer: ";
    out.Escaped(computer) << "<br>\nFrom ";
    out.Escaped(LocalText(span.start).text) << " to ";
    out.Escaped(LocalText(span.end).text) << " local time (";
    out.Escaped(zone) << ")";
    if (span.spanName != nullptr && span.spanName[0] != '\0')
        out.Escaped(", ").Escaped(span.spanName);
    // The hosts the span's probes asked, each once, in the order they first came.
    std::vector<uint32_t> hosts;
    // The end of the span is exclusive. Hosts are compared by their number in rows, and the name
    // is looked up only for output. The list stops at 20, which also keeps the search through it
    // short for each row.
    for (size_t index = 0; index < rows.Count(); ++index) {
        const SpanRow &row = rows.At(index);
        if (row.kind == ProbeLogKind::Probe && row.when >= span.start && row.when < span.end &&
            std::find(hosts.begin(), hosts.end(), row.host) == hosts.end() && hosts.size() < 20)
            hosts.push_back(row.host);
    }
    if (!hosts.empty()) {
        out << "<br>\nHosts probed: ";
        for (size_t index = 0; index < hosts.size(); ++index)
            out.Escaped(index > 0 ? ", " : "").Escaped(rows.Host(hosts[index]));
    }
    out << "<br>\nMade by TetherPro32 v3.1 at ";
    out.Escaped(madeAt) << "</p>\n<h2>Figures</h2>\n<pre>";
    out.Escaped(figures) << "</pre>\n<h2>Availability by day</h2>\n<table class=\"days\"><tr>";
    const std::vector<PlotDay> days =
        PlotDaysOf(rows, static_cast<int64_t>(span.start), static_cast<int64_t>(span.end));
    for (const PlotDay &day : days) {
        // Eleven bytes hold the ten characters of a date such as 2027-01-03 and the terminator, so
        // the copy is cut before the time of day.
        char date[11];
        CopyField(date, LocalText(static_cast<uint64_t>(day.start)).text);  // the date alone
        out << "<th>";
        out.Escaped(date) << "</th>";
    }
    out << "</tr><tr>";
    // A second pass over the same days: the first filled the heading row, and this one must keep
    // its order for the cells to stand under their dates.
    for (const PlotDay &day : days) {
        out << "<td style=\"background:" << DayFill(AnsweredHundredths(day.answered)) << "\">";
        out.Escaped(AnsweredText(day.answered).text) << "</td>";
    }
    out << "</tr></table>\n<h2>Round trips and failures</h2>\n";
    AppendPlot(out, rows, span, outages);
    AppendLegend(out);
    out << "<h2>Outages</h2>\n";
    if (outages.empty()) {
        out << "<p>No outage in this span.</p>\n";
    } else {
        out << "<table><tr><th>Start</th><th>End</th><th>Length</th><th>Failed probes</th><th>First error</th>"
               "<th>Where it broke</th></tr>\n";
        // Goes from the last outage to the first. The index runs one ahead of the element because
        // an unsigned index could not drop below 0 to end the loop.
        for (size_t index = outages.size(); index > 0; --index) {
            char row[kHistoryRowMost];
            // The row is made by the formatter the list uses and split at its tabs again, so the
            // headings above must keep the order of FormatOutageRow's fields.
            FormatOutageRow(row, sizeof row, outages[index - 1], '\t', RowUse::Shown);
            out << "<tr>";
            const char *cursor = row;
            char field[kHistoryRowMost];
            while (NextField(cursor, '\t', field, sizeof field)) {
                out << "<td>";
                out.Escaped(field) << "</td>";
            }
            out << "</tr>\n";
        }
        out << "</table>\n";
    }
    out << "</body>\n</html>\n";
    // Bytes() returns a reference, so without the move the whole page would be copied. The Page is
    // not used afterwards.
    return std::move(out.Bytes());
}

bool WriteHistoryReport(const wchar_t *path, const SpanRows &rows, const HistoryReportSpan &span)
{
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof computer;
    if (!GetComputerNameA(computer, &size))
        CopyField(computer, "this computer");
    char madeAt[32];
    FormatLocalMoment(madeAt, sizeof madeAt, FileTimeTicksNow());
    // The page is complete before the file is opened, as opening it empties a file already there.
    // The conversion goes through UTF-16, measuring each step first; explicit lengths keep a
    // terminating null out of the file.
    const std::vector<char> page = MakeHistoryReport(rows, span, computer, madeAt);
    // The page's texts are in the program's code page; the file says UTF-8.
    const int wide = MultiByteToWideChar(CP_ACP, 0, page.data(), static_cast<int>(page.size()), nullptr, 0);
    std::vector<wchar_t> widened(static_cast<size_t>(wide > 0 ? wide : 1));
    MultiByteToWideChar(CP_ACP, 0, page.data(), static_cast<int>(page.size()), widened.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, widened.data(), wide, nullptr, 0, nullptr, nullptr);
    std::vector<char> utf8(static_cast<size_t>(bytes > 0 ? bytes : 1));
    WideCharToMultiByte(CP_UTF8, 0, widened.data(), wide, utf8.data(), bytes, nullptr, nullptr);
    unique_hfile file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    // A write that succeeds but falls short of the full length counts as a failure.
    return WriteFile(file.get(), utf8.data(), static_cast<DWORD>(bytes), &written, nullptr) &&
        written == static_cast<DWORD>(bytes);
}

void SaveHistoryReport(HWND owner, const SpanRows &rows, const HistoryReportSpan &span, const char *caption)
{
    // Static, so the picker next proposes the path chosen last. The picker reads its proposal from
    // this buffer and writes the choice back into it.
    static wchar_t saved[MAX_PATH] = L"tetherpro32-report.html";
    // Pairs of label and pattern, each ended by a null; the literal's own terminator is the second
    // null that ends the list.
    static const wchar_t filter[] = L"Web pages (*.html)\0*.html\0All files (*.*)\0*.*\0";
    // The current folder stays: the error log and the IP file are written there.
    OPENFILENAMEW record =
        FilePickerRecordW(owner, filter, saved, MAX_PATH, L"Save report",
                          OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, L"html");
    if (Platform.GetSaveFileNameW(&record) != TRUE)
        return;
    saved[MAX_PATH - 1] = L'\0';
    if (WriteHistoryReport(saved, rows, span))
        return;
    // Read before the calls below, which could replace the error code.
    const DWORD error = GetLastError();
    // Leaves two bytes for each character of the path, as a double-byte code page may need. The 64
    // more in message hold the sentence around it.
    char named[MAX_PATH * 2];
    WideToAnsi(saved, named, sizeof named);
    char message[MAX_PATH * 2 + 64];
    FormatText(message, sizeof message, "The report could not be saved to %s.", named);
    ShowSystemErrorBox(owner, caption, message, error, MB_ICONEXCLAMATION);
}

// The span's name is checked before the log is read, so an unknown one returns 2 without touching
// the file. Case does not matter: "7D" is "7d".
int WriteReportFromCommandLine(const wchar_t *path, const wchar_t *span)
{
    HistorySpan chosen = HistorySpan::Day;
    if (span != nullptr && span[0] != L'\0') {
        if (_wcsicmp(span, L"1h") == 0)
            chosen = HistorySpan::Hour;
        else if (_wcsicmp(span, L"24h") == 0)
            chosen = HistorySpan::Day;
        else if (_wcsicmp(span, L"7d") == 0)
            chosen = HistorySpan::Week;
        else if (_wcsicmp(span, L"31d") == 0)
            chosen = HistorySpan::Month;
        else
            return 2;
    }
    const uint64_t now = FileTimeTicksNow();
    const PlotSpan plot = PlotSpanAt(static_cast<int64_t>(now), HistorySpanLength(chosen));
    HistoryReportSpan report;
    report.start = static_cast<uint64_t>(plot.start);
    report.end = static_cast<uint64_t>(plot.end);
    const int after = ReadSettingNumber(Keys::OutageAfter);
    // A setting below 1 could not count failures, so 3 takes its place, the same as the struct's
    // default.
    report.outageAfter = after < 1 ? 3u : static_cast<uint32_t>(after);
    report.intervalSeconds = ReadSettingNumber(Keys::Interval);
    report.spanName = HistorySpanText(chosen);
    SpanRows rows;
    ReadProbeLog(report.start, report.end, rows);
    return WriteHistoryReport(path, rows, report) ? 0 : 1;
}
