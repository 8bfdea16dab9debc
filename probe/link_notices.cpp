#include "probe/link_notices.h"

#include <cstring>

#include "common/text_rules.h"
#include "probe/winsock_texts.h"

namespace {
// FILETIME units of 100 ns.
constexpr uint64_t kTicksPerSecond = 10000000;
}  // namespace

size_t FormatOutageLength(char *out, size_t size, uint64_t ticks)
{
    const uint64_t seconds = ticks / kTicksPerSecond;
    // A FILETIME's whole range is under 2^32 days, so every unit fits the formatter's %u.
    const unsigned days = static_cast<unsigned>(seconds / 86400), hours = static_cast<unsigned>(seconds / 3600 % 24),
                   minutes = static_cast<unsigned>(seconds / 60 % 60), rest = static_cast<unsigned>(seconds % 60);
    // The largest unit that is not 0 leads; the next smaller follows unless it is 0.
    struct Units {
        unsigned lead;
        const char *leadUnit;
        unsigned next;
        const char *nextUnit;
    } units = days > 0 ? Units{days, "d", hours, "h"}
        : hours > 0    ? Units{hours, "h", minutes, "min"}
        : minutes > 0  ? Units{minutes, "min", rest, "s"}
                       : Units{rest, "s", 0, ""};
    if (units.next == 0)
        return FormatText(out, size, "%u %s", units.lead, units.leadUnit);
    return FormatText(out, size, "%u %s %u %s", units.lead, units.leadUnit, units.next, units.nextUnit);
}

size_t FormatOutageCause(char *out, size_t size, const ProbeRecord &firstFailure)
{
    // The trimming below indexes out directly, so it needs a real buffer.
    if (out == nullptr || size == 0)
        return 0;
    // Code 0 carries no Winsock error to describe, as when a probe is closed unanswered, so the
    // outcome supplies the words.
    if (firstFailure.code == 0)
        return CopyText(out, size, ProbeOutcomeText(firstFailure.outcome));
    size_t length = FormatWinsockDescription(out, size, firstFailure.code, firstFailure.host);
    while (length > 0 && out[length - 1] == ' ')  // no host to name
        out[--length] = '\0';
    return length;
}

// A null clock or cause leaves its place empty, so a null cause ends the text in "()".
size_t FormatLinkDownNotice(char *out, size_t size, const char *sinceClock, uint32_t failed, const char *cause)
{
    return FormatText(out, size, "Link down since %s: %u %s failed (%s)", sinceClock != nullptr ? sinceClock : "",
                      static_cast<unsigned>(failed), failed == 1 ? "probe" : "probes", cause != nullptr ? cause : "");
}

size_t FormatLinkBackNotice(char *out, size_t size, const char *backClock, uint64_t lengthTicks)
{
    char length[40];
    FormatOutageLength(length, sizeof length, lengthTicks);
    return FormatText(out, size, "Link back at %s after %s", backClock != nullptr ? backClock : "", length);
}

size_t FormatLinkDownBalloon(char *out, size_t size, const char *sinceMinute, const char *host, uint64_t silentTicks,
                             uint32_t failed)
{
    const char *since = sinceMinute != nullptr ? sinceMinute : "";
    const char *who = host != nullptr && host[0] != '\0' ? host : "the host";
    const unsigned probes = static_cast<unsigned>(failed);
    const char *unit = failed == 1 ? "probe" : "probes";
    if (silentTicks < kTicksPerSecond)
        return FormatText(out, size, "Link down since %s: %s did not answer (%u %s).", since, who, probes, unit);
    char silent[40];
    FormatOutageLength(silent, sizeof silent, silentTicks);
    return FormatText(out, size, "Link down since %s: %s has not answered for %s (%u %s).", since, who, silent, probes,
                      unit);
}

size_t FormatLinkBackBalloon(char *out, size_t size, const char *backClock, uint64_t lengthTicks)
{
    char length[40];
    FormatOutageLength(length, sizeof length, lengthTicks);
    return FormatText(out, size, "Link back at %s, after %s down.", backClock != nullptr ? backClock : "", length);
}
