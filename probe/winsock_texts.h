// The Winsock 1.1 error codes in words, and the description that begins every network error
// message. No Windows headers here: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

struct WinsockErrorEntry {
    int32_t code;
    const char *text;
};

constexpr size_t kWinsockErrorCount = 50;
extern const WinsockErrorEntry WinsockErrorTable[kWinsockErrorCount];

// The table's text for code, or nullptr when the table has no entry for it.
const char *WinsockErrorText(int32_t code);

// "Winsock code #%d %s %s" with the code, its text and the host text, or "UnDoc'd Winsock code
// #%d" for a code the table does not know (the host text is then not used).
size_t FormatWinsockDescription(char *out, size_t size, int32_t code, const char *hostText);
