// The system's own words for an error code, for the messages that name a refusal.
#pragma once
#include <windows.h>

#include <cstddef>

// The text FormatMessageA gives for error, without its line end; "system error N." when the system
// has none. Always terminated within size.
void DescribeSystemError(DWORD error, char *text, size_t size);
