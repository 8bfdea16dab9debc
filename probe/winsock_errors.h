// The description of a Winsock error code that begins every probe error message.
#pragma once
#include <cstdint>

// Describes code with the text of the main window's host box (at most 49 characters) and records
// its decimal text as Probe.LastErrorCode. The text returned is replaced by the next call, so a
// caller formats it into its own message at once.
const char *DescribeWinsockError(int32_t code);
