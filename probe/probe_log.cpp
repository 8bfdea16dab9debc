/*
 * Turns probes and moments into CSV lines and reads them back, converts between calendar dates and
 * FILETIME ticks for that, and finds outages in a series of probes. Writing and reading mirror
 * each other: the column order, the outcome words and the cells left empty on one side are what
 * the other side expects, so a change to one needs the same change in the other. The row parser
 * fills a local copy and hands it over only once every field has passed. The outage tracker is
 * separate from the CSV code: a small state machine fed one probe at a time, in the order they
 * happened.
 */
#include "probe/probe_log.h"

#include <cstring>

#include "common/text_rules.h"
#include "probe/row_writer.h"
#include "probe/service_table.h"

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr size_t kFields = 7;

// Indexed by the value of ProbeLogKind, and ParseProbeLogLine casts the index back to the kind, so
// the order here must follow the enum. Slot 0 is a filler that the parser's search skips.
const char *const kMomentTexts[] = {"", "started", "go", "stop", "sleep", "wake"};

struct Date {
    int year, month, day;
};

// Days since 1601-01-01 and back, in the proleptic Gregorian calendar (H. Hinnant's civil-days
// rule, moved to the FILETIME epoch).
constexpr int64_t kEpochDays = 584694;  // days from 0000-03-01 to 1601-01-01

// Counts in years that begin on 1 March, so that a leap day is the last day of its year and moves
// no month after it. For 1601-01-01, y is 1600, era 4, yearOfEra 0 and dayOfYear 306; 4 * 146097 +
// 306 - 584694 gives day 0. The date is not checked here; callers with outside input use ValidDate
// first.
int64_t DaysFromCivil(int year, int month, int day)
{
    int64_t y = year - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too, where plain division would round towards zero; yearOfEra
    // then stays within 0 to 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yearOfEra = y - era * 400;
    // March is month 0 here and February month 11. (153 * m + 2) / 5 is the number of days before
    // month m: 31 for April (m = 1), 61 for May (m = 2).
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - kEpochDays;
}

// The inverse of DaysFromCivil: it finds the 400-year era, the year in it, then the March-based
// month and day. Day 0 becomes dayOfEra 306, yearOfEra 0 and mp 10, which is January 1 of 1600 +
// 1.
Date CivilFromDays(int64_t days)
{
    days += kEpochDays;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the era's last day
    // only: for 146096 the sum is 145999, giving year 399, where without it 146000 / 365 would
    // give 400.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they get the year back that
    // DaysFromCivil took off.
    int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

bool ValidDate(int year, int month, int day)
{
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays. The lower limit of 1601 keeps day numbers from
    // going negative, which ParseTicks needs for its unsigned arithmetic.
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table allows 29 days in February, so only the 29th needs the leap rule: 2000-02-29
    // passes, 1900-02-29 does not.
    return month != 2 || day <= 28 || leap;
}

// Exactly count digits at text, as a number.
bool Digits(const char *text, size_t count, int *value)
{
    int number = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    *value = number;
    return true;
}

// "YYYY-MM-DD hh:mm:ss.mmm", all of it, as FormatFileTimeTicks writes it.
bool ParseTicks(const char *text, uint64_t *ticks)
{
    // The length comes first: the fixed offsets below are inside the text only because it has
    // exactly 23 characters.
    if (strlen(text) != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.')
        return false;
    int year, month, day, hour, minute, second, milli;
    if (!Digits(text, 4, &year) || !Digits(text + 5, 2, &month) || !Digits(text + 8, 2, &day) ||
        !Digits(text + 11, 2, &hour) || !Digits(text + 14, 2, &minute) || !Digits(text + 17, 2, &second) ||
        !Digits(text + 20, 3, &milli))
        return false;
    // A leap second written as 60 is refused. The milliseconds need no check, since three digits
    // cannot exceed 999.
    if (!ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return false;
    // The latest date allowed, in the year 9999, comes to about 2.65e18 ticks, well within 64
    // bits.
    uint64_t seconds = static_cast<uint64_t>(DaysFromCivil(year, month, day)) * 86400u +
        static_cast<uint64_t>(hour * 3600 + minute * 60 + second);
    *ticks = seconds * kTicksPerSecond + static_cast<uint64_t>(milli) * 10000u;
    return true;
}

// "YYYY-MM-DD hh:mm:ss" with nothing after it.
bool LocalTimeText(const char *text)
{
    if (strlen(text) != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return false;
    int parts[6];
    return Digits(text, 4, &parts[0]) && Digits(text + 5, 2, &parts[1]) && Digits(text + 8, 2, &parts[2]) &&
        Digits(text + 11, 2, &parts[3]) && Digits(text + 14, 2, &parts[4]) && Digits(text + 17, 2, &parts[5]);
}

// A whole decimal number, optionally negative; nothing else.
bool WholeNumber(const char *text, int64_t lowest, int64_t highest, int64_t *value)
{
    const char *c = text;
    bool negative = *c == '-';
    if (negative)
        ++c;
    // Refuses both an empty text and a lone minus sign.
    if (*c == '\0')
        return false;
    int64_t number = 0;
    for (; *c != '\0'; ++c) {
        // The size is tested before the multiplication, so number stays near 1e12 at most and
        // cannot overflow however many digits follow; the range check below then decides.
        if (*c < '0' || *c > '9' || number > 100000000000LL)
            return false;
        number = number * 10 + (*c - '0');
    }
    if (negative)
        number = -number;
    if (number < lowest || number > highest)
        return false;
    *value = number;
    return true;
}

// "12.3" as tenths; "" as -1.
bool RoundTripTenths(const char *text, int32_t *tenths)
{
    if (*text == '\0') {
        *tenths = -1;
        return true;
    }
    const char *point = strchr(text, '.');
    // Exactly one digit must follow the first point, so "12", "12.", "12.34" and "1.2.3" are all
    // refused.
    if (point == nullptr || strlen(point) != 2 || point[1] < '0' || point[1] > '9')
        return false;
    char whole[16];
    size_t length = static_cast<size_t>(point - text);
    if (length == 0 || length >= sizeof whole)
        return false;
    memcpy(whole, text, length);
    whole[length] = '\0';
    int64_t milliseconds;
    if (!WholeNumber(whole, 0, INT32_MAX / 10, &milliseconds))
        return false;
    // "12.3" gives 12 * 10 + 3 = 123. At the top of the range "214748364.7" is exactly INT32_MAX,
    // and a last digit of 8 or 9 is caught by the next check.
    int64_t value = milliseconds * 10 + (point[1] - '0');
    if (value > INT32_MAX)
        return false;
    *tenths = static_cast<int32_t>(value);
    return true;
}

// Splits a CSV line as RowWriter writes it: fields quoted when they hold a comma, a quote or a line
// break, quotes doubled inside. False for a quote left open or too many or too few fields.
bool SplitFields(const char *line, size_t length, char (*fields)[96], size_t count)
{
    size_t field = 0, at = 0, i = 0;
    bool quoted = false, wasQuoted = false;
    fields[0][0] = '\0';
    while (i < length) {
        char c = line[i++];
        // The fields are C strings, so an embedded zero byte would silently cut one short.
        if (c == '\0')
            return false;
        if (quoted) {
            if (c == '"') {
                // Of a doubled quote one is skipped and the other falls through to be stored, so
                // "a ""b""" in quotes reads as a "b". A single quote closes the field.
                if (i < length && line[i] == '"') {
                    ++i;
                } else {
                    quoted = false;
                    continue;
                }
            }
        } else if (c == '"' && at == 0 && !wasQuoted) {
            quoted = wasQuoted = true;
            continue;
        } else if (c == ',') {
            if (++field >= count)
                return false;
            fields[field][0] = '\0';
            at = 0;
            wasQuoted = false;
            continue;
        } else if (wasQuoted || c == '"') {
            return false;  // text after a closing quote, or a stray quote
        }
        // Leaves room for the terminator: a field holds up to 95 characters, and a longer one
        // fails the line instead of being cut.
        if (at + 1 >= sizeof fields[0])
            return false;
        fields[field][at++] = c;
        fields[field][at] = '\0';
    }
    return !quoted && field + 1 == count;
}

}  // namespace

// Hops are handled before the table, as their word depends on the hop itself. A kind beyond the
// table gives "?" instead of reading past its end.
const char *ProbeLogOutcomeText(const ProbeLogRow &row)
{
    if (row.kind == ProbeLogKind::Probe)
        return ProbeOutcomeText(row.record.outcome);
    if (row.kind == ProbeLogKind::Hop)
        return row.hop.host ? "host" : "hop";
    size_t index = static_cast<size_t>(row.kind);
    return index < sizeof kMomentTexts / sizeof kMomentTexts[0] ? kMomentTexts[index] : "?";
}

// BeginsWithProbeLogHeader compares files with this very text, so changing a column name makes
// files written earlier no longer count as the log's own.
size_t FormatProbeLogHeader(char *out, size_t size)
{
    RowWriter row(out, size, ',', RowUse::Cells);
    const char *const names[] = {"start (UTC)", "start (local)", "host",           "service",
                                 "outcome",     "code",          "round trip (ms)"};
    for (const char *name : names)
        row.Field(name);
    return row.Length();
}

size_t FormatProbeLogLine(char *out, size_t size, const ProbeLogRow &row, const char *localText)
{
    // A hop has its own line format, made by the route trace code; ParseProbeLogLine reads back
    // only probes and moments.
    if (row.kind == ProbeLogKind::Hop)
        return FormatRouteHopLine(out, size, row.record.when, localText, row.hop);
    char utc[32];
    FormatFileTimeTicks(utc, sizeof utc, row.record.when);
    bool probe = row.kind == ProbeLogKind::Probe;
    char host[sizeof row.record.host] = "";
    char code[16] = "";
    char roundTrip[16] = "";
    if (probe) {
        // The whole array is copied and its last byte forced to zero, so the text ends even if the
        // record's host fills its array.
        memcpy(host, row.record.host, sizeof host);
        host[sizeof host - 1] = '\0';
        // Code 0 is written as an empty cell, and ParseProbeLogLine reads an empty cell as 0.
        if (row.record.code != 0)
            FormatText(code, sizeof code, "%d", static_cast<int>(row.record.code));
        FormatRoundTrip(roundTrip, sizeof roundTrip, row.record.roundTrip);
    }
    // The order of these calls is the column order that ParseProbeLogLine relies on by index, from
    // 0 for the UTC time to 6 for the round trip.
    RowWriter line(out, size, ',', RowUse::Cells);
    line.Field(utc);
    line.Field(localText);
    line.Field(host);
    line.Field(probe ? ProbeServiceName(row.record.service) : "");
    line.Field(ProbeLogOutcomeText(row));
    line.Field(code);
    line.Field(roundTrip);
    return line.Length();
}

// Splits the line, takes off the formula guard, then tries the outcome column as a moment and,
// failing that, as a probe.
bool ParseProbeLogLine(const char *line, size_t length, ProbeLogRow *row)
{
    if (line == nullptr || row == nullptr)
        return false;
    static_assert(sizeof ProbeRecord{}.host < 96, "a host fits a field");
    char fields[kFields][96];
    if (!SplitFields(line, length, fields, kFields))
        return false;
    // The formula guard's ' goes: no field the log writes begins with one of its own.
    for (auto &field : fields)
        if (field[0] == '\'' && StartsAsFormula(field + 1))
            memmove(field, field + 1, strlen(field));
    // Filled field by field and copied to *row only at the end, so a refused line leaves the
    // caller's row as it was.
    ProbeLogRow read;
    if (!ParseTicks(fields[0], &read.record.when) || !LocalTimeText(fields[1]))
        return false;
    const char *outcome = fields[4];
    bool found = false;
    for (size_t kind = 1; kind < sizeof kMomentTexts / sizeof kMomentTexts[0]; ++kind)
        if (strcmp(outcome, kMomentTexts[kind]) == 0) {
            read.kind = static_cast<ProbeLogKind>(kind);
            found = true;
        }
    // The copy to *row stands last in the && chain, so it happens only when the four other cells
    // are empty.
    if (found)  // a moment has nothing but its time
        return fields[2][0] == '\0' && fields[3][0] == '\0' && fields[5][0] == '\0' && fields[6][0] == '\0' &&
            (*row = read, true);
    // Looks the outcome up by its text, up to and including Stopped; an outcome with a higher
    // value would be written but not read back.
    for (uint8_t value = 0; value <= static_cast<uint8_t>(ProbeOutcome::Stopped) && !found; ++value)
        if (strcmp(outcome, ProbeOutcomeText(static_cast<ProbeOutcome>(value))) == 0) {
            read.record.outcome = static_cast<ProbeOutcome>(value);
            found = true;
        }
    if (!found)
        return false;
    found = false;
    // The log holds the service's name, not its index, so reordering the table does no harm, but
    // renaming a service makes its old rows unreadable.
    for (size_t index = 0; index < static_cast<size_t>(kServiceCount) && !found; ++index)
        if (strcmp(fields[3], ProbeServiceName(static_cast<uint8_t>(index))) == 0) {
            read.record.service = static_cast<uint8_t>(index);
            found = true;
        }
    if (!found)
        return false;
    const char *host = fields[2];
    if (strlen(host) >= sizeof read.record.host)
        return false;
    CopyField(read.record.host, host);
    int64_t code = 0;
    // The limits make the cast below lossless; an empty cell leaves code at 0.
    if (fields[5][0] != '\0' && !WholeNumber(fields[5], INT32_MIN, INT32_MAX, &code))
        return false;
    read.record.code = static_cast<int32_t>(code);
    if (!RoundTripTenths(fields[6], &read.record.roundTrip))
        return false;
    *row = read;
    return true;
}

bool SplitProbeLogFields(const char *line, size_t length, char (*fields)[96], size_t count)
{
    if (line == nullptr || !SplitFields(line, length, fields, count))
        return false;
    // Moves the text one place left over the guard. strlen of the field with its guard equals the
    // length of the rest plus its terminator, so the end moves along too.
    for (size_t index = 0; index < count; ++index)
        if (fields[index][0] == '\'' && StartsAsFormula(fields[index] + 1))
            memmove(fields[index], fields[index] + 1, strlen(fields[index]));
    return true;
}

bool ParseFileTimeTicks(const char *text, uint64_t *ticks) { return ParseTicks(text, ticks); }

bool IsLocalTimeText(const char *text) { return LocalTimeText(text); }

// Digits below a millisecond are dropped, not rounded: 12345678 ticks give "1601-01-01
// 00:00:01.234". ParseFileTimeTicks thus gives back the time to the millisecond.
size_t FormatFileTimeTicks(char *out, size_t size, uint64_t ticks)
{
    Date date = CivilFromDays(static_cast<int64_t>(ticks / kTicksPerDay));
    uint64_t inDay = ticks % kTicksPerDay;
    unsigned seconds = static_cast<unsigned>(inDay / kTicksPerSecond);
    unsigned milli = static_cast<unsigned>((inDay % kTicksPerSecond) / 10000u);
    return FormatText(out, size, "%04d-%02d-%02d %02u:%02u:%02u.%03u", date.year, date.month, date.day, seconds / 3600,
                      seconds / 60 % 60, seconds % 60, milli);
}

size_t FormatProbeLogFileName(char *out, size_t size, int year, int month, int day)
{
    return FormatText(out, size, "%04d-%02d-%02d.csv", year, month, day);
}

bool ParseProbeLogFileName(const char *name, int *year, int *month, int *day)
{
    // Fourteen characters are ten of date and four of extension; the extension may be in either
    // case.
    if (name == nullptr || strlen(name) != 14 || name[4] != '-' || name[7] != '-' || !EqualsNoCase(name + 10, ".csv"))
        return false;
    int y, m, d;
    if (!Digits(name, 4, &y) || !Digits(name + 5, 2, &m) || !Digits(name + 8, 2, &d) || !ValidDate(y, m, d))
        return false;
    *year = y;
    *month = m;
    *day = d;
    return true;
}

int64_t DayNumberOf(int year, int month, int day) { return DaysFromCivil(year, month, day); }

// Since 0 means that no history is kept, doubtful text must never end up as 0; it gives the
// default instead. " 90 " gives 90, "36501" gives 31.
int32_t KeptHistoryDays(const char *text)
{
    if (text == nullptr)
        return kHistoryDaysDefault;
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    // Five characters hold the largest value allowed and fit digits with its terminator. The minus
    // sign is refused here because WholeNumber would take "-0" as 0.
    if (length == 0 || length > 5 || *text == '-')
        return kHistoryDaysDefault;
    char digits[8];
    memcpy(digits, text, length);
    digits[length] = '\0';
    int64_t days = 0;
    if (!WholeNumber(digits, 0, kHistoryDaysMost, &days))
        return kHistoryDaysDefault;
    return static_cast<int32_t>(days);
}

bool ProbeLogDayKept(int64_t fileDay, int64_t firstDayKept, int32_t daysKept)
{
    return daysKept > 0 && fileDay >= firstDayKept;
}

// With a threshold of 3, the third failure in a row returns Began, a fourth None, and the next
// connect Ended. Since() still gives the first failure's time, not the third's.
OutageTracker::Change OutageTracker::Add(const ProbeRecord &probe)
{
    if (probe.outcome == ProbeOutcome::Stopped)
        return Change::None;
    if (probe.outcome == ProbeOutcome::Connected) {
        inRow_ = false;
        if (!down_)
            return Change::None;
        down_ = false;
        endedAt_ = probe.when;
        return Change::Ended;  // the outage's figures stay to be told
    }
    // A new row of failures replaces the figures of the one before; until then those stay
    // readable, even after the outage has ended.
    if (!inRow_) {
        inRow_ = true;
        failed_ = 0;
        since_ = probe.when;
        firstCode_ = probe.code;
        endedAt_ = 0;
    }
    ++failed_;
    // Tests for "less than" and not for equality, so a threshold lowered in mid-row takes effect
    // at the next failure. down_ keeps Began from being returned twice for one outage.
    if (down_ || failed_ < after_)
        return Change::None;
    down_ = true;
    return Change::Began;
}

// Clearing inRow_ makes the next failure start counting from 1 again, even when no outage was
// open.
bool OutageTracker::Break(uint64_t when)
{
    bool wasDown = down_;
    if (wasDown)
        endedAt_ = when;
    down_ = false;
    inRow_ = false;
    return wasDown;
}
