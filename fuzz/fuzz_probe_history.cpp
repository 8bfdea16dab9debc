// The probe history's rules: the rows of the list and the saved file (fields never written past, cut
// as a field holds them, and read back whole by a CSV or tab reader), the ring past its wrap and the
// span's figures over any series of outcomes and round trips; and the probe log's lines, read back
// as written and any bytes read without a read past the line.
#include "fuzz/fuzz_support.h"

#include <memory>

#include "common/text_rules.h"
#include "history/probe_span.h"
#include "probe/probe_history.h"
#include "probe/probe_log.h"

namespace {

// The fields of one CSV row, quotes undone: the row rule by another road.
std::vector<std::string> CsvFields(const std::string &row)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        char c = row[i];
        if (quoted) {
            if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::string> TabFields(const std::string &row)
{
    std::vector<std::string> fields(1);
    for (char c : row) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::string Blanked(std::string text)
{
    for (char &c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// Every control character but tab, CR and LF, and DEL, a blank: in every row, CSV or tabs.
std::string ControlsBlanked(std::string text)
{
    for (char &c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F)
            c = ' ';
    }
    return text;
}

// A field as a spreadsheet must take it: text, never a formula.
std::string AsText(const std::string &field)
{
    return !field.empty() && std::string("=+-@\t\r").find(field[0]) != std::string::npos ? "'" + field : field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t fieldSize = in.ConsumeIntegralInRange<size_t>(0, 400);
    bool csv = in.ConsumeBool();
    const RowUse use = in.ConsumeBool() ? RowUse::Cells : RowUse::Shown;
    ProbeRecord record;
    record.service = in.ConsumeIntegral<uint8_t>();
    record.outcome = static_cast<ProbeOutcome>(in.ConsumeIntegralInRange<uint8_t>(0, 7));
    record.code = in.ConsumeIntegral<int32_t>();
    record.roundTrip = in.ConsumeIntegral<int32_t>();
    std::string time = CText(in.ConsumeRandomLengthString(40));
    std::string hostBytes = in.ConsumeRandomLengthString(120);
    CopyField(record.host, hostBytes.c_str());
    const std::string host = record.host;
    const char separator = csv ? ',' : '\t';

    char whole[1024];
    size_t length = FormatProbeRow(whole, sizeof whole, record, time.c_str(), separator, use);
    FUZZ_CHECK(length == strlen(whole));
    Field cut(fieldSize);
    size_t cutLength = FormatProbeRow(cut.data(), cut.size(), record, time.c_str(), separator, use);
    CheckWritten(cut, cutLength);
    FUZZ_CHECK(cut.text() == CutTo(whole, fieldSize));

    char code[16] = "";
    if (record.code != 0)
        snprintf(code, sizeof code, "%d", static_cast<int>(record.code));
    char roundTrip[16];
    FormatRoundTrip(roundTrip, sizeof roundTrip, record.roundTrip);
    if (record.roundTrip < 0)
        FUZZ_CHECK(roundTrip[0] == '\0');
    std::vector<std::string> expected = {
        time, host, ProbeServiceName(record.service), ProbeOutcomeText(record.outcome), code, roundTrip};
    for (std::string &field : expected)
        field = ControlsBlanked(use == RowUse::Cells ? AsText(field) : field);
    if (csv) {
        FUZZ_CHECK(CsvFields(whole) == expected);
    } else {
        for (std::string &field : expected)
            field = Blanked(field);
        FUZZ_CHECK(TabFields(whole) == expected);
        FUZZ_CHECK(strpbrk(whole, "\r\n") == nullptr);
    }

    // A series: the ring keeps at most its size, newest first; the span's figures over the same
    // probes agree with themselves.
    auto history = std::make_unique<ProbeHistory>();
    SpanRows span;
    history->Clear(1);
    size_t count = in.ConsumeIntegralInRange<size_t>(0, 2 * kProbeHistorySize);
    uint32_t probes = 0, failures = 0;
    for (size_t i = 0; i < count; ++i) {
        ProbeRecord next;
        next.when = i;
        next.outcome = static_cast<ProbeOutcome>(in.ConsumeIntegralInRange<uint8_t>(0, 6));
        next.roundTrip = in.ConsumeIntegralInRange<int32_t>(-1, 1000000);
        history->Add(next);
        ProbeLogRow logged;
        logged.record = next;
        span.Add(logged);
        if (next.outcome != ProbeOutcome::Stopped) {
            ++probes;
            failures += next.outcome != ProbeOutcome::Connected;
        }
    }
    FUZZ_CHECK(history->Count() == (count < kProbeHistorySize ? count : kProbeHistorySize));
    FUZZ_CHECK(history->Added() == count);
    if (count > 0)
        FUZZ_CHECK(history->Newest(0).when == count - 1);
    const SpanFigures figures = SpanFiguresOf(span, 0, count);
    FUZZ_CHECK(figures.probes == probes && figures.failures == failures);
    FUZZ_CHECK(figures.lossTenths >= (probes > 0 ? 0 : -1) && figures.lossTenths <= 1000);
    if (figures.least >= 0)
        FUZZ_CHECK(figures.least <= figures.median && figures.median <= figures.percentile95 &&
                   figures.percentile95 <= figures.greatest);
    char line[300];
    FUZZ_CHECK(FormatSpanFigures(line, sizeof line, figures) == strlen(line));

    // The log: a row written is read back as it was (a host that itself begins with the guard's '
    // before a formula's first character cannot be told from a guarded one).
    ProbeLogRow row;
    row.kind = static_cast<ProbeLogKind>(in.ConsumeIntegralInRange<uint8_t>(0, 5));
    row.record = record;
    row.record.when = in.ConsumeIntegralInRange<uint64_t>(0, 2650467743999999999ULL);  // to 9999-12-31
    row.record.service = static_cast<uint8_t>(record.service % 7);
    row.record.outcome = static_cast<ProbeOutcome>(static_cast<uint8_t>(record.outcome) % 7);
    if (row.record.roundTrip < -1)
        row.record.roundTrip = -1;
    char logLine[400];
    size_t logLength = FormatProbeLogLine(logLine, sizeof logLine, row, "2026-12-26 06:03:10");
    ProbeLogRow read;
    if (!(host.size() > 1 && host[0] == '\'' && strchr("=+-@\t\r", host[1]) != nullptr)) {
        FUZZ_CHECK(ParseProbeLogLine(logLine, logLength, &read));
        FUZZ_CHECK(read.kind == row.kind && read.record.when / 10000 == row.record.when / 10000);
        if (row.kind == ProbeLogKind::Probe)
            FUZZ_CHECK(read.record.host == ControlsBlanked(row.record.host) && read.record.code == row.record.code &&
                       read.record.roundTrip == row.record.roundTrip && read.record.outcome == row.record.outcome);
    }
    std::string bytes = in.ConsumeRemainingBytesAsString();
    std::vector<char> exact(bytes.begin(), bytes.end());
    if (ParseProbeLogLine(exact.data(), exact.size(), &read))
        FUZZ_CHECK(read.record.host[sizeof read.record.host - 1] == '\0');
    // A trace's hop row: never one the probe rows' reader takes, and written back as it was read.
    uint64_t when = 0;
    RouteHop hop;
    if (ParseRouteHopLine(exact.data(), exact.size(), &when, &hop)) {
        FUZZ_CHECK(!ParseProbeLogLine(exact.data(), exact.size(), &read));
        FUZZ_CHECK(hop.address[sizeof hop.address - 1] == '\0' && hop.number >= 1 && hop.number <= kRouteHopsMost);
        ProbeLogRow again;
        again.kind = ProbeLogKind::Hop;
        again.record.when = when;
        again.hop = hop;
        char hopLine[300];
        const size_t hopLength = FormatProbeLogLine(hopLine, sizeof hopLine, again, "2026-12-26 06:03:10");
        uint64_t whenAgain = 0;
        RouteHop hopAgain;
        FUZZ_CHECK(ParseRouteHopLine(hopLine, hopLength, &whenAgain, &hopAgain));
        FUZZ_CHECK(whenAgain == when && hopAgain.number == hop.number && hopAgain.roundTrip == hop.roundTrip &&
                   hopAgain.host == hop.host && strcmp(hopAgain.address, hop.address) == 0);
    }
    return 0;
}
