// Text rules shared by every subsystem. No Windows headers here: these build natively too,
// for the sanitizer and fuzzing builds.
#pragma once
#include <cstddef>
#include <cstdint>

// The one bounded formatter: writes at most size-1 characters and always terminates (size > 0).
// Returns the number of characters written (after any cut). On Windows it is the system C
// library's formatter, so its forms are those (a 64-bit number is "%I64u").
size_t FormatText(char *dst, size_t size, const char *format, ...)
#if defined(_WIN32) && defined(__GNUC__)
    __attribute__((format(ms_printf, 3, 4)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Copies src, cut to the field.
size_t CopyText(char *dst, size_t size, const char *src);
// Appends src to what dst already holds, cut to the field.
size_t AppendText(char *dst, size_t size, const char *src);

// Copies a fixed-size array field: CopyField(field, src) uses the field's own size.
template <size_t N> inline size_t CopyField(char (&dst)[N], const char *src) { return CopyText(dst, N, src); }

// Every control character but tab, carriage return and line feed, and DEL: text that came from
// outside (a server's reply, a host from the settings file) is shown and written with these as
// blanks, in every output alike: the window, the error log, the probe log, Probe History's list,
// Copy and Save. A control byte would draw as a box, or work on whatever reads the file: Ctrl+Z
// ends it for "type" and "copy", Escape starts a terminal's commands, a backspace hides what came
// before it.
bool IsControlCharacter(char c);
// text's control characters made blanks, in place.
void BlankControls(char *text);

// Lenient decimal integer: leading blanks, optional sign, digits up to the first other character;
// 0 when there are none. Values past 32 bits are held at INT32_MIN / INT32_MAX.
int32_t ParseLeadingInt(const char *text);

// Lenient decimal real: optional sign, digits, optional fraction and exponent; 0 when the text
// does not begin with a number. No "inf", "nan" or hexadecimal forms.
double ParseLeadingReal(const char *text);

// Splits text at sep with empty pieces skipped. Each call copies the next piece into out (cut to
// size) and returns true, or returns false when no piece is left. cursor starts at the text.
bool NextField(const char *&cursor, char sep, char *out, size_t size);

// Appends item and then sep to the list held in the field, only when both fit whole: a cut item
// would name another host or code. Returns false, with the list as it was, when they do not fit.
bool AppendWholeItem(char *list, size_t size, const char *item, char sep);

// Case-insensitive (ASCII) comparisons.
bool EqualsNoCase(const char *a, const char *b);
bool StartsWithNoCase(const char *text, const char *prefix);

// True when a host text names no host at all: empty, or nothing but dots. Neither "+" nor Go puts
// such a text in the host list.
bool HostTextNamesNoHost(const char *text);

// The host box's "+" rule: when the first dot-separated piece of text (leading dots skipped) is
// "www" in any case, the entry is what follows the dot ending that piece; otherwise the whole text.
// Returns false when the text gives no entry (empty, only dots, or "www" with nothing after it).
// Go never uses it: Go probes and keeps the host as typed.
bool HostEntryToAdd(const char *text, char *entry, size_t size);

// A host name is saved with at most this many characters, as "Host" and in "HostList".
constexpr size_t kHostNameMost = 39;
// Why an entry cannot join the host list: the list keeps a name with kHostNameMost characters and
// is saved with ";" after each name, so a longer name or one holding ";" would not come back whole.
enum class HostEntryFault { None, TooLong, HoldsSeparator };
HostEntryFault CheckHostEntry(const char *entry);

// Appends one entry of the host list for saving: the entry cut to kHostNameMost, then ";", when
// both fit the field whole. False, with the list as it was, when they do not.
bool AppendHostListEntry(char *list, size_t size, const char *entry);

// The main window's left edge: centred, plus 4, with the three lowest bits cleared.
int32_t CentredLeft(int32_t screenWidth, int32_t windowWidth);
