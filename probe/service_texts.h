// Text and number rules of the probe services. No Windows headers here: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

// The name a probe looks up: the host text, or "www." and the host text for a service that looks
// up the www. name (WWW). False,
// with out emptied, when the whole name does not fit the field: a cut name would be another host.
bool FormatResolveName(char *out, size_t size, const char *host, bool wwwPrefix);

// Seconds since 1970-01-01 00:00 UTC for a Time reply's count of seconds since 1900. The count
// wraps in 2036; taken modulo 2^32 as an unsigned number, the result stays right from 1970 until
// 2106, across that wrap.
int64_t TimeReplySeconds(uint32_t secondsSince1900);

// A Time reply is not authenticated, so its time is set on the clock only when it is believable.
// Returns why it must not be set ("the time received is before this program was built.", "it would
// move the clock by more than a day.", "it is more than 20 years after this program was built."),
// or nullptr when it may be. received, reference and builtAt are seconds since 1970 UTC; reference
// is the computer's clock as it stood when the program started, carried forward by the time since,
// so that the replies of a run together move the clock by a day at most, however many there are.
// The day's limit holds only while that clock is not itself before builtAt: a clock that lost its
// setting (a flat battery) is put right from any time up to 20 years after the build.
const char *ClockSettingRefusal(int64_t received, int64_t reference, int64_t builtAt);

// Seconds since 1970 UTC of midnight at the start of a compiler date ("Mmm dd yyyy", as __DATE__
// gives it); -1 for a text not of that form.
int64_t CompilerDateSeconds(const char *date);

// The earliest time this program may set: the day before its build date, since the compiler's
// date is its own local day, which can begin up to 14 hours before that day begins in UTC. 0 when
// the build date is unknown.
int64_t ProgramBuiltAt();
// The compiler date ProgramBuiltAt is taken from ("Mmm dd yyyy"), as the file that keeps it was
// compiled.
const char *ProgramCompilerDate();
