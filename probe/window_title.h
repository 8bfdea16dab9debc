// The main window's title as the core makes it at every status report. No Windows headers: this
// builds natively too.
#pragma once
#include <cstddef>

// "%s online for %s; @IP %s": the program's title, the time online and the local address.
size_t FormatWindowTitle(char *out, size_t size, const char *program, const char *onlineTime, const char *address);
