/*
 * Bounded text handling on plain char buffers: formatting, copying, lenient number parsing,
 * splitting and joining of lists, and the rules for host entries, plus one window position sum.
 * CopyText is the base of the copying: AppendText and the host functions end in it, so cutting and
 * termination are decided in one place. A saved host list is built by AppendHostListEntry, which
 * cuts the name and leaves the fit test to AppendWholeItem. The functions keep no state between
 * calls; NextField's position lives in the caller's cursor.
 */
#include "common/text_rules.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

size_t FormatText(char *dst, size_t size, const char *format, ...)
{
    if (dst == nullptr || size == 0)
        return 0;
    va_list args;
    va_start(args, format);
#if defined(_WIN32)
    // The system library's formatter, not the C99 one the compiler's library would link in
    // (tens of kilobytes). It answers -1 when the text is cut, and leaves a full field
    // unterminated.
    int n = _vsnprintf(dst, size, format, args);
    va_end(args);
    // Needed before the strlen below: with size 4 and the text "abcdef" the formatter fills all
    // four bytes, this overwrites the last, and 3 is returned.
    dst[size - 1] = '\0';
    if (n < 0 || static_cast<size_t>(n) >= size)
        return strlen(dst);
    return static_cast<size_t>(n);
#else
    int n = vsnprintf(dst, size, format, args);
    va_end(args);
    if (n < 0) {
        dst[0] = '\0';
        return 0;
    }
    dst[size - 1] = '\0';
    // vsnprintf returns the length the whole text would have had, so a cut result is brought down
    // to what the field really holds.
    return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
#endif
}

size_t CopyText(char *dst, size_t size, const char *src)
{
    if (dst == nullptr || size == 0)
        return 0;
    size_t n = 0;
    if (src != nullptr)
        while (n + 1 < size && src[n] != '\0') {
            dst[n] = src[n];
            ++n;
        }
    dst[n] = '\0';
    return n;
}

size_t AppendText(char *dst, size_t size, const char *src)
{
    if (dst == nullptr || size == 0)
        return 0;
    // The bounded search keeps a field without a terminator from being read past its end.
    size_t used = strnlen(dst, size);
    if (used >= size) {  // not terminated within the field: cut it there
        dst[size - 1] = '\0';
        return size - 1;
    }
    return used + CopyText(dst + used, size - used, src);
}

bool IsControlCharacter(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below 0x20, so
    // accented letters would be blanked without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F;
}

void BlankControls(char *text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
        if (IsControlCharacter(*text))
            *text = ' ';
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t ParseLeadingInt(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    int64_t value = 0;
    // The negative limit is 2147483648, one more than INT32_MAX, so both it and the running value
    // need 64 bits. Holding the value at the limit after each digit also keeps the next
    // multiplication by ten far from overflow.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit)
            value = limit;  // held at the limit; the remaining digits change nothing
    }
    return static_cast<int32_t>(negative ? -value : value);
}

double ParseLeadingReal(const char *text)
{
    if (text == nullptr)
        return 0.0;
    const char *p = text;
    while (IsBlank(*p))
        ++p;
    const char *start = p;
    if (*p == '+' || *p == '-')
        ++p;
    size_t digits = 0;
    while (IsDigit(*p)) {
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so ".5" and "5." are numbers while "." and
    // "-" are not.
    if (digits == 0)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        // The exponent is looked at through a second pointer and taken only if a digit follows:
        // "5e+" stays 5, and "5e+2" gives 500.
        const char *q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (IsDigit(*q)) {
            while (IsDigit(*q))
                ++q;
            p = q;
        }
    }
    // The conversion gets only the validated number, so it cannot wander into "inf", "nan" or hex forms.
    // It gets all of it: cutting a long number short would cut its integer digits or its exponent.
    size_t length = static_cast<size_t>(p - start);
    char local[64];
    char *number = length < sizeof local ? local : static_cast<char *>(malloc(length + 1));
    if (number == nullptr)
        return 0.0;
    memcpy(number, start, length);
    number[length] = '\0';
    // atof is strtod without the end pointer; the system library's own, as for FormatText.
    double value = atof(number);
    if (number != local)
        free(number);
    return value;
}

// The cursor stops on the separator that ended the piece, and the next call skips it. With ';' the
// text ";a;;b" gives "a", then "b", then false. A null out steps over a piece without copying it.
bool NextField(const char *&cursor, char sep, char *out, size_t size)
{
    if (out != nullptr && size > 0)
        out[0] = '\0';
    if (cursor == nullptr)
        return false;
    while (*cursor == sep)
        ++cursor;
    if (*cursor == '\0')
        return false;
    size_t n = 0;
    // The cursor runs to the end of the piece even when out is full, so the cut-off rest isn't
    // returned as a piece of its own.
    for (; *cursor != '\0' && *cursor != sep; ++cursor)
        if (out != nullptr && n + 1 < size)
            out[n++] = *cursor;
    if (out != nullptr && size > 0)
        out[n] = '\0';
    return true;
}

bool AppendWholeItem(char *list, size_t size, const char *item, char sep)
{
    if (list == nullptr || size == 0)
        return false;
    if (item == nullptr)
        item = "";
    size_t used = strnlen(list, size);
    if (used >= size)
        return false;  // not terminated within the field: nothing more fits
    size_t length = strlen(item);
    // used is below size here, so the subtraction can't wrap. With size 8 and 3 characters held, 4
    // are free beside the terminator: an item of 3 and its separator fit, an item of 4 is refused.
    if (length + 1 > size - 1 - used)
        return false;
    memcpy(list + used, item, length);
    list[used + length] = sep;
    list[used + length + 1] = '\0';
    return true;
}

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    return *a == *b;
}

bool StartsWithNoCase(const char *text, const char *prefix)
{
    if (text == nullptr || prefix == nullptr)
        return false;
    // The end of text is tested first, so a text shorter than the prefix fails without being read
    // past its end. An empty prefix matches every text.
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text == '\0' || LowerAscii(*text) != LowerAscii(*prefix))
            return false;
    return true;
}

bool HostTextNamesNoHost(const char *text)
{
    if (text == nullptr)
        return true;
    while (*text == '.')
        ++text;
    return *text == '\0';
}

bool HostEntryToAdd(const char *text, char *entry, size_t size)
{
    // Emptied first so that every false return leaves no entry behind; entry must therefore not
    // share memory with text, which is read afterwards.
    CopyText(entry, size, "");
    if (HostTextNamesNoHost(text))
        return false;
    const char *piece = text;
    while (*piece == '.')
        ++piece;
    const char *end = strchr(piece, '.');
    size_t pieceLength = end ? static_cast<size_t>(end - piece) : strlen(piece);
    if (pieceLength == 3 && StartsWithNoCase(piece, "www")) {
        if (end == nullptr || end[1] == '\0')
            return false;  // "www" or "www." names no host
        CopyText(entry, size, end + 1);
        return true;
    }
    CopyText(entry, size, text);
    return true;
}

HostEntryFault CheckHostEntry(const char *entry)
{
    if (entry == nullptr)
        return HostEntryFault::None;
    // Tested before the length, so an entry that is both too long and holds ";" is reported as
    // HoldsSeparator.
    if (strchr(entry, ';') != nullptr)
        return HostEntryFault::HoldsSeparator;
    return strlen(entry) > kHostNameMost ? HostEntryFault::TooLong : HostEntryFault::None;
}

bool AppendHostListEntry(char *list, size_t size, const char *entry)
{
    char name[kHostNameMost + 1];
    CopyField(name, entry);
    return AppendWholeItem(list, size, name, ';');
}

int32_t CentredLeft(int32_t screenWidth, int32_t windowWidth)
{
    // Adding 4 before the low bits are cleared rounds to the nearest multiple of 8: a screen of
    // 1024 and a window of 301 give 361, then 365, then 360. A window wider than the screen gives
    // a negative edge.
    int64_t x = (static_cast<int64_t>(screenWidth) - windowWidth) / 2 + 4;
    return static_cast<int32_t>(x & ~static_cast<int64_t>(7));
}
