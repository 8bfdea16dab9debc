// Text and number rules of the probe services. No Windows headers here: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

// The name a probe looks up: the host text, or "www." and the host text for the WWW port. False,
// with out emptied, when the whole name does not fit the field: a cut name would be another host.
bool FormatResolveName(char *out, size_t size, const char *host, bool wwwPrefix);

// Seconds since 1970-01-01 00:00 UTC for a Time reply's count of seconds since 1900. The count
// wraps in 2036; taken modulo 2^32 as an unsigned number, the result stays right from 1970 until
// 2106, across that wrap.
int64_t TimeReplySeconds(uint32_t secondsSince1900);
