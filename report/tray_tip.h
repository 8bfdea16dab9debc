// The notification-area icon's tip: what the program is doing, told within the 127 characters the
// icon record holds. No Windows headers here: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

// The characters of a tip, its terminator not counted: the icon record's szTip holds 128 (the
// record of the shell of Windows 2000 and after).
constexpr size_t kTrayTipMost = 127;

// What the tip tells.
struct TrayTipFacts {
    bool probing = false;
    const char *host = "";        // the host box's text
    const char *onlineTime = "";  // the time on line as the window shows it
    int32_t sent = 0;
    int32_t received = 0;
    int32_t failures = 0;          // failed lookups and connects in a row: the failure is told
    const char *failureText = "";  // the last failure in a few words (ShortFailureText)
    uint32_t secondsToNextProbe = 0;
    const char *downSince = "";  // while the link is down: the local "hh:mm:ss" it went down at
};

// Three lines, the last only while probing:
//   "Probing host" or "Stopped host"
//   "<time> sent <n> rcvd <n>"
//   "next in <n> s", or "failed: <text>" while failures are counting
// and, while probing with the link down, "down since <hh:mm:ss>" before the last.
// The host gives way first: it is cut, ending in "..", to the room the other lines leave. When that
// room falls below kTrayTipHostLeast, the failure text is cut instead so the host keeps that much.
// Control characters show as blanks. Laid out for the record and cut at the field: writes at most
// size-1 characters (at most kTrayTipMost) and returns the number written.
constexpr size_t kTrayTipHostLeast = 8;
size_t FormatTrayTip(char *out, size_t size, const TrayTipFacts &facts);

// The last failure in a few words, from the decimal text of the last Winsock error code: the
// error table's text, "error <code>" for a code the table does not know, empty for no code.
size_t ShortFailureText(char *out, size_t size, const char *lastErrorCode);
