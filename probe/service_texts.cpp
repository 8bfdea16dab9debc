/*
 * Builds the name a probe looks up, turns a Time reply into seconds since 1970 and judges whether
 * that time may go on the clock. The caller passes the result of TimeReplySeconds to
 * ClockSettingRefusal, with ProgramBuiltAt as the lower bound. That bound comes from the
 * compiler's date, parsed at compile time by the code CompilerDateSeconds runs on a given text.
 */
#include "probe/service_texts.h"

#include <cstring>

#include "common/text_rules.h"

bool FormatResolveName(char *out, size_t size, const char *host, bool wwwPrefix)
{
    if (host == nullptr)
        host = "";
    const char *prefix = wwwPrefix ? "www." : "";
    if (strlen(prefix) + strlen(host) + 1 > size) {
        CopyText(out, size, "");
        return false;
    }
    FormatText(out, size, "%s%s", prefix, host);
    return true;
}

int64_t TimeReplySeconds(uint32_t secondsSince1900)
{
    const uint32_t from1900To1970 = 2208988800u;
    // The subtraction must stay 32 bits wide: a count of 0, just after the wrap, gives 2085978496,
    // where a 64-bit one would go negative.
    return static_cast<int64_t>(static_cast<uint32_t>(secondsSince1900 - from1900To1970));
}

const char *ClockSettingRefusal(int64_t received, int64_t reference, int64_t builtAt)
{
    const int64_t oneDay = 86400;
    const int64_t twentyYears = (20 * 365 + 5) * oneDay;
    if (received < builtAt)
        return "the time received is before this program was built.";
    // Exactly a day either way still passes.
    if (reference >= builtAt) {
        if (received - reference > oneDay || reference - received > oneDay)
            return "it would move the clock by more than a day.";
    } else if (received - builtAt > twentyYears) {
        return "it is more than 20 years after this program was built.";
    }
    return nullptr;
}

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
constexpr int64_t DaysSince1970(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Years are counted from March, so a leap day falls at the year's end: 1 March 1970 has
    // dayOfYear 0 and comes out as day 59.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr int64_t ParseCompilerDate(const char *date)
{
    const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (date == nullptr)
        return -1;
    // Finds a short text before the fixed positions below are read, so none lies past its NUL.
    for (int i = 0; i < 11; ++i)
        if (date[i] == '\0')
            return -1;
    if (date[11] != '\0' || date[3] != ' ' || date[6] != ' ')
        return -1;
    int64_t month = 0;
    for (int m = 0; m < 12 && month == 0; ++m)
        if (date[0] == months[3 * m] && date[1] == months[3 * m + 1] && date[2] == months[3 * m + 2])
            month = m + 1;
    // The day is blank-padded: "Jan  6 2024".
    if (month == 0 || !IsDigit(date[5]) || !(date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')))
        return -1;
    const int64_t day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
    int64_t year = 0;
    for (int i = 7; i < 11; ++i) {
        if (!IsDigit(date[i]))
            return -1;
        year = year * 10 + (date[i] - '0');
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day < 1 || day > monthDays[month - 1] || year < 1970)
        return -1;
    return DaysSince1970(year, month, day) * 86400;
}

// Taken when this file is compiled (the compiler follows SOURCE_DATE_EPOCH for reproducible builds).
constexpr char kCompilerDate[] = __DATE__;
constexpr int64_t kCompilerDateSeconds = ParseCompilerDate(kCompilerDate);

}  // namespace

int64_t CompilerDateSeconds(const char *date) { return ParseCompilerDate(date); }

// A failed parse (-1) also ends as 0, so the bound is never negative.
int64_t ProgramBuiltAt() { return kCompilerDateSeconds > 86400 ? kCompilerDateSeconds - 86400 : 0; }

const char *ProgramCompilerDate() { return kCompilerDate; }
