#include "probe/route_trace.h"

#include <cstring>

#include "common/text_rules.h"
#include "probe/probe_history.h"
#include "probe/probe_log.h"
#include "probe/row_writer.h"

namespace {

constexpr size_t kHopFields = 7;
constexpr char kTraceService[] = "trace";
constexpr char kHopOutcome[] = "hop";
constexpr char kHostOutcome[] = "host";

// Dotted IPv4 and nothing else: the one kind of address a hop's row holds.
bool DottedAddress(const char *text)
{
    int parts = 0, digits = 0, value = 0;
    for (const char *c = text;; ++c) {
        if (*c >= '0' && *c <= '9') {
            value = value * 10 + (*c - '0');
            if (++digits > 3 || value > 255)
                return false;
        } else if (*c == '.' || *c == '\0') {
            if (digits == 0)
                return false;
            ++parts;
            digits = value = 0;
            if (*c == '\0')
                return parts == 4;
            if (parts == 4)
                return false;
        } else {
            return false;
        }
    }
}

// Why a trace was not made, in words that follow "cannot be traced: ". named: the words before
// have named the host already, so they do not say it again.
size_t FormatRefusal(char *out, size_t size, const RouteTrace &trace, bool named)
{
    const char *host = trace.host[0] != '\0' && !named ? trace.host : "the name";
    if (trace.end == RouteEnd::NoIcmp)
        return CopyText(out, size, "this account may not send ICMP echo");
    if (trace.end == RouteEnd::Unresolved)
        return FormatText(out, size, "%s no longer resolves", host);
    return FormatText(out, size, "the system's ICMP calls failed (error %u)", static_cast<unsigned>(trace.error));
}

}  // namespace

bool RouteGoesOn(const RouteTrace &trace)
{
    if (trace.end != RouteEnd::Made || trace.count >= kRouteHopsMost)
        return false;
    if (trace.count > 0 && trace.hops[trace.count - 1].host)
        return false;
    if (trace.count < kRouteSilentHopsMost)
        return true;
    for (size_t back = 1; back <= kRouteSilentHopsMost; ++back)
        if (trace.hops[trace.count - back].address[0] != '\0')
            return true;
    return false;
}

size_t FormatWhereItBroke(char *out, size_t size, const RouteTrace &trace)
{
    if (trace.end != RouteEnd::Made) {
        char why[160];
        FormatRefusal(why, sizeof why, trace, false);
        return FormatText(out, size, "the route cannot be traced: %s", why);
    }
    const RouteHop *lastAnswered = nullptr;
    for (size_t index = 0; index < trace.count; ++index) {
        if (trace.hops[index].host)
            return CopyText(out, size, "the host itself does not answer, the path to it does");
        if (trace.hops[index].address[0] != '\0')
            lastAnswered = &trace.hops[index];
    }
    if (lastAnswered == nullptr)
        return CopyText(out, size, "no hop answers: the link itself is down");
    return FormatText(out, size, "no answer past %s, hop %u", lastAnswered->address,
                      static_cast<unsigned>(lastAnswered->number));
}

size_t FormatWhereItBrokeShort(char *out, size_t size, const RouteTrace &trace)
{
    if (trace.end != RouteEnd::Made)
        return CopyText(out, size, "");
    const RouteHop *lastAnswered = nullptr;
    for (size_t index = 0; index < trace.count; ++index) {
        if (trace.hops[index].host)
            return CopyText(out, size, "host silent, path up");
        if (trace.hops[index].address[0] != '\0')
            lastAnswered = &trace.hops[index];
    }
    if (lastAnswered == nullptr)
        return CopyText(out, size, "no hop answers");
    return FormatText(out, size, "past %s, hop %u", lastAnswered->address, static_cast<unsigned>(lastAnswered->number));
}

size_t FormatWhereItBrokeRecord(char *out, size_t size, const RouteTrace &trace)
{
    char where[200];
    if (trace.end != RouteEnd::Made) {
        FormatRefusal(where, sizeof where, trace, true);
        return FormatText(out, size, "The route to %s cannot be traced: %s",
                          trace.host[0] != '\0' ? trace.host : "the host", where);
    }
    FormatWhereItBroke(where, sizeof where, trace);
    return FormatText(out, size, "Where it broke: %s (the route to %s)", where,
                      trace.host[0] != '\0' ? trace.host : "the host");
}

size_t FormatWhereItBrokeBalloon(char *out, size_t size, const char *balloon, const RouteTrace &trace)
{
    char where[200];
    FormatWhereItBroke(where, sizeof where, trace);
    if (where[0] >= 'a' && where[0] <= 'z')
        where[0] = static_cast<char>(where[0] - 'a' + 'A');
    const char *before = balloon != nullptr ? balloon : "";
    return FormatText(out, size, "%s%s%s.", before, before[0] != '\0' ? " " : "", where);
}

size_t FormatRouteHopLine(char *out, size_t size, uint64_t when, const char *localText, const RouteHop &hop)
{
    char utc[32];
    FormatFileTimeTicks(utc, sizeof utc, when);
    char number[8];
    FormatText(number, sizeof number, "%u", static_cast<unsigned>(hop.number));
    char roundTrip[16] = "";
    FormatRoundTrip(roundTrip, sizeof roundTrip, hop.roundTrip);
    char address[sizeof hop.address];
    CopyField(address, hop.address);
    RowWriter line(out, size, ',', RowUse::Cells);
    line.Field(utc);
    line.Field(localText);
    line.Field(address);
    line.Field(kTraceService);
    line.Field(hop.host ? kHostOutcome : kHopOutcome);
    line.Field(number);
    line.Field(roundTrip);
    return line.Length();
}

bool ParseRouteHopLine(const char *line, size_t length, uint64_t *when, RouteHop *hop)
{
    if (when == nullptr || hop == nullptr)
        return false;
    char fields[kHopFields][96];
    if (!SplitProbeLogFields(line, length, fields, kHopFields) || strcmp(fields[3], kTraceService) != 0)
        return false;
    RouteHop read;
    uint64_t start = 0;
    if (!ParseFileTimeTicks(fields[0], &start) || !IsLocalTimeText(fields[1]))
        return false;
    read.host = strcmp(fields[4], kHostOutcome) == 0;
    if (!read.host && strcmp(fields[4], kHopOutcome) != 0)
        return false;
    if (fields[2][0] != '\0' && !DottedAddress(fields[2]))
        return false;
    if (read.host && fields[2][0] == '\0')
        return false;  // the host's echo comes from its address
    CopyField(read.address, fields[2]);
    const char *digits = fields[5];
    size_t count = strlen(digits);
    if (count == 0 || count > 2 || strspn(digits, "0123456789") != count)
        return false;
    const int number = ParseLeadingInt(digits);
    if (number < 1 || number > kRouteHopsMost)
        return false;
    read.number = static_cast<uint8_t>(number);
    // The round trip as the probe rows write theirs: "12.3", or empty for a silent hop.
    const char *trip = fields[6];
    if (trip[0] == '\0') {
        read.roundTrip = -1;
    } else {
        const char *point = strchr(trip, '.');
        size_t whole = point != nullptr ? static_cast<size_t>(point - trip) : 0;
        if (point == nullptr || whole == 0 || whole > 6 || strspn(trip, "0123456789") != whole || strlen(point) != 2 ||
            point[1] < '0' || point[1] > '9')
            return false;
        read.roundTrip = ParseLeadingInt(trip) * 10 + (point[1] - '0');
    }
    if ((read.address[0] == '\0') != (read.roundTrip < 0))
        return false;  // an answer has both, a silent hop neither
    *when = start;
    *hop = read;
    return true;
}

void AddHopToTrace(RouteTrace &trace, const RouteHop &hop)
{
    if (trace.count >= kRouteHopsMost)
        return;
    trace.hops[trace.count++] = hop;
}
