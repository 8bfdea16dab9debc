#include "report/tray_tip.h"

#include <cstring>

#include "common/text_rules.h"
#include "probe/winsock_texts.h"

namespace {

constexpr char kCutMark[] = "..";
constexpr size_t kCutMarkLength = sizeof kCutMark - 1;
constexpr char kFailedLead[] = "\nfailed";

// Copies text as a tip shows it into out: control characters as blanks (a tip line ends only where
// the tip means it to), whole when it has room, else cut to room ending in "..". out holds room+1.
size_t CopyFitted(char *out, const char *text, size_t room)
{
    size_t length = text != nullptr ? strlen(text) : 0;
    size_t shown = length <= room ? length : room;
    for (size_t i = 0; i < shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    if (shown < length && shown > kCutMarkLength)
        memcpy(out + shown - kCutMarkLength, kCutMark, kCutMarkLength);
    out[shown] = '\0';
    return shown;
}

}  // namespace

size_t FormatTrayTip(char *out, size_t size, const TrayTipFacts &facts)
{
    if (out == nullptr || size == 0)
        return 0;
    // Laid out for the record, then cut at the field: a smaller field holds the tip's beginning.
    const size_t most = kTrayTipMost;
    const char *state = facts.probing ? "Probing" : "Stopped";

    char time[kTrayTipMost + 1];
    CopyFitted(time, facts.onlineTime, kTrayTipMost);
    char rest[3 * (kTrayTipMost + 1)];
    size_t restLength = FormatText(rest, sizeof rest, "\n%s sent %d rcvd %d", time, static_cast<int>(facts.sent),
                                   static_cast<int>(facts.received));
    if (facts.probing && facts.downSince != nullptr && facts.downSince[0] != '\0') {
        char since[kTrayTipMost + 1];
        CopyFitted(since, facts.downSince, 8);  // a clock's "hh:mm:ss"
        char down[kTrayTipMost + 1];
        FormatText(down, sizeof down, "\ndown since %s", since);
        restLength = AppendText(rest, sizeof rest, down);
    }

    if (facts.probing) {
        char tail[2 * (kTrayTipMost + 1)];
        if (facts.failures > 0) {
            const char *text = facts.failureText != nullptr ? facts.failureText : "";
            size_t textLength = strlen(text);
            // The failure text gives way once the host is down to its least (or whole, when shorter).
            size_t hostLength = facts.host != nullptr ? strlen(facts.host) : 0;
            size_t hostKept = hostLength < kTrayTipHostLeast ? hostLength : kTrayTipHostLeast;
            size_t fixed = strlen(state) + (hostKept > 0 ? 1 : 0) + hostKept + restLength + strlen(kFailedLead) + 2;
            size_t room = fixed < most ? most - fixed : 0;
            char shown[kTrayTipMost + 1];
            CopyFitted(shown, text, room < textLength ? room : textLength);
            if (shown[0] != '\0')
                FormatText(tail, sizeof tail, "%s: %s", kFailedLead, shown);
            else
                CopyText(tail, sizeof tail, kFailedLead);
        } else {
            FormatText(tail, sizeof tail, "\nnext in %u s", static_cast<unsigned>(facts.secondsToNextProbe));
        }
        restLength = AppendText(rest, sizeof rest, tail);
    }

    // The host takes what the other lines leave.
    size_t fixed = strlen(state) + 1 + restLength;
    size_t room = fixed < most ? most - fixed : 0;
    char host[kTrayTipMost + 1];
    CopyFitted(host, facts.host, room);
    return FormatText(out, size < most + 1 ? size : most + 1, "%s%s%s%s", state, host[0] != '\0' ? " " : "", host,
                      rest);
}

size_t ShortFailureText(char *out, size_t size, const char *lastErrorCode)
{
    if (out == nullptr || size == 0)
        return 0;
    if (lastErrorCode == nullptr || lastErrorCode[0] == '\0')
        return CopyText(out, size, "");
    int32_t code = ParseLeadingInt(lastErrorCode);
    if (const char *text = WinsockErrorText(code))
        return CopyText(out, size, text);
    return FormatText(out, size, "error %d", static_cast<int>(code));
}
