/*
 * Holds the log rows of a span within a bound and works out from them the plot's columns, the
 * figures, the share answered and the outages. Rows come in through Add, which stores each host's
 * text once and keeps only its number in the row; past the bound the oldest rows go and are
 * counted by minute. The lookups by time are binary searches through FirstAt, so rows added out of
 * order need Sort before a time is looked up or a figure taken. Trace hops are kept apart from the
 * rows and meet them in OutagesOf, matched by time.
 */
#include "history/probe_span.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/text_rules.h"
#include "probe/link_notices.h"

namespace {

// The grain in which rows let go are counted: CountCut and DropBefore must divide by the same one.
constexpr uint64_t kMinute = 60 * static_cast<uint64_t>(kSpanSecond);

// FNV-1a: a host's place in the table of slots.
uint32_t HashOfHost(const char *host, size_t length)
{
    uint32_t hash = 2166136261u;
    // The cast to unsigned char keeps a byte above 127 from being sign-extended, which would
    // change the upper bits of the hash.
    for (size_t index = 0; index < length; ++index)
        hash = (hash ^ static_cast<unsigned char>(host[index])) * 16777619u;
    return hash;
}

int32_t MedianOfSorted(const std::vector<int32_t> &sorted)
{
    size_t count = sorted.size();
    if (count == 0)
        return -1;
    // With 10 and 13 in the middle the sum is 23 and the median (23 + 1) / 2 = 12; the sum is 64
    // bits wide so that two large values cannot overflow.
    if (count % 2 == 1)
        return sorted[count / 2];
    // The mean of the middle two, rounded half up.
    int64_t sum = static_cast<int64_t>(sorted[count / 2 - 1]) + sorted[count / 2];
    return static_cast<int32_t>((sum + 1) / 2);
}

// The nearest rank: the least value with at least percent of the values at or below it.
int32_t PercentileOfSorted(const std::vector<int32_t> &sorted, unsigned percent)
{
    size_t count = sorted.size();
    if (count == 0)
        return -1;
    // Adding 99 rounds the rank up: 20 values at 95 percent give 1999 / 100 = 19, the 19th value
    // at index 18; 10 values give rank 10, the greatest.
    size_t rank = (static_cast<uint64_t>(count) * percent + 99) / 100;
    return sorted[rank > 0 ? rank - 1 : 0];
}

void FormatTenths(char *out, size_t size, int32_t tenths)
{
    // A negative value stands for none, as MedianOfSorted and PercentileOfSorted return it for an
    // empty list.
    if (tenths < 0)
        CopyText(out, size, "-");
    else
        FormatRoundTrip(out, size, tenths);
}

// Why there are no probes between row a and the next row b.
GapReason ReasonBetween(const SpanRow &a, const SpanRow &b, int64_t gapLimit)
{
    // The order of the tests decides: sleep goes before the rest, and Started in b before Stop in
    // a, so a Stop followed by a Started reads as not running. These reasons hold however short
    // the pause is; only two rows without such a kind are measured against the limit.
    if (a.kind == ProbeLogKind::Sleep || b.kind == ProbeLogKind::Wake)
        return GapReason::Asleep;
    if (b.kind == ProbeLogKind::Started)
        return GapReason::NotRunning;
    if (a.kind == ProbeLogKind::Stop || a.kind == ProbeLogKind::Started)
        return GapReason::Stopped;
    // The times are unsigned, so b must not be earlier than a.
    if (static_cast<int64_t>(b.when - a.when) > gapLimit)
        return GapReason::NoProbe;
    return GapReason::None;
}

// Why there are no probes after the last row, up to the span's end.
GapReason ReasonAfter(const SpanRow &last, int64_t length, int64_t gapLimit)
{
    // There is no next row to explain the silence, so the last row's kind alone tells; otherwise
    // the time left to the span's end must exceed the limit.
    if (last.kind == ProbeLogKind::Sleep)
        return GapReason::Asleep;
    if (last.kind == ProbeLogKind::Stop || last.kind == ProbeLogKind::Started)
        return GapReason::Stopped;
    return length > gapLimit ? GapReason::NoProbe : GapReason::None;
}

void MarkGap(std::vector<PlotColumn> &columns, int from, int to, GapReason reason)
{
    if (reason == GapReason::None)
        return;
    // Both ends are included after the cut to the plot. Callers may pass from greater than to, as
    // for two rows in the same or neighbouring columns, and then nothing is marked.
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(columns.size()) - 1);
    // A column with probes is never shaded, and the first reason given to a column stays.
    for (int x = from; x <= to; ++x)
        if (columns[x].probes == 0 && columns[x].gap == GapReason::None)
            columns[x].gap = reason;
}

void CloseColumn(PlotColumn &column, std::vector<int32_t> &trips)
{
    // A column whose probes brought no round trip keeps the figures it began with.
    if (trips.empty())
        return;
    std::sort(trips.begin(), trips.end());
    column.least = trips.front();
    column.greatest = trips.back();
    column.median = MedianOfSorted(trips);
    // The same list serves the next column, so what is left in it would be mixed into that one's
    // median.
    trips.clear();
}

// The rows at or after start, and before end.
size_t FirstAt(const SpanRows &rows, uint64_t start)
{
    // A binary search, right only while the rows are in time order. Gives Count() when no row is
    // at or after start, so that the callers' loops end at once.
    const SpanRow *data = rows.Data();
    return static_cast<size_t>(std::lower_bound(data, data + rows.Count(), start,
                                                [](const SpanRow &row, uint64_t when) { return row.when < when; }) -
                               data);
}

}  // namespace

int64_t HistorySpanLength(HistorySpan span)
{
    // A value outside the enum falls to the hour, as it does in HistorySpanText and HistorySpanOf.
    switch (span) {
    case HistorySpan::Day: return 86400 * kSpanSecond;
    case HistorySpan::Week: return 7 * 86400 * kSpanSecond;
    case HistorySpan::Month: return 31 * 86400 * kSpanSecond;
    case HistorySpan::Hour:
    default: return 3600 * kSpanSecond;
    }
}

const char *HistorySpanText(HistorySpan span)
{
    static const char *const kTexts[kHistorySpanCount] = {"the last hour", "the last 24 hours", "the last 7 days",
                                                          "the last 31 days"};
    int index = static_cast<int>(span);
    return index >= 0 && index < kHistorySpanCount ? kTexts[index] : kTexts[0];
}

HistorySpan HistorySpanOf(int kept)
{
    // The number is checked before the cast, so one that names no span cannot become an enum value
    // that indexes past the texts.
    return kept >= 0 && kept < kHistorySpanCount ? static_cast<HistorySpan>(kept) : HistorySpan::Hour;
}

void SpanRows::Clear()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // of a long span. The bound most_ stays as it was.
    std::vector<SpanRow>().swap(rows_);
    std::vector<RouteTrace>().swap(traces_);
    std::vector<char>().swap(hostText_);
    std::vector<uint32_t>().swap(hostOffsets_);
    std::vector<uint32_t>().swap(hostSlots_);
    cutMinutes_.clear();
    cut_ = 0;
    keptFrom_ = 0;
    lastHost_ = 0;
    sorted_ = true;
}

void SpanRows::MakeHostSlots(size_t count)
{
    // The table is a power of two, so that the mask can stand for a remainder, and at least twice
    // the count: 9 hosts give 32 slots. At least half the slots are then free, which ends every
    // search for a host.
    size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    // 0 marks a free slot, so a slot holds the host's index plus one.
    hostSlots_.assign(slots, 0);
    const size_t mask = slots - 1;
    for (size_t index = 0; index < hostOffsets_.size(); ++index) {
        const char *host = &hostText_[hostOffsets_[index]];
        size_t slot = HashOfHost(host, strlen(host)) & mask;
        // A taken slot sends the host on to the next one, round the end of the table; HostIndex
        // must step in the same way to find it.
        while (hostSlots_[slot] != 0)
            slot = (slot + 1) & mask;
        hostSlots_[slot] = static_cast<uint32_t>(index + 1);
    }
}

// A host is found at once, however many there are: the work of a read grows with its rows alone.
uint32_t SpanRows::HostIndex(const char *host)
{
    // Hosts come in turns of a few: the last one found first.
    if (lastHost_ < hostOffsets_.size() && strcmp(&hostText_[hostOffsets_[lastHost_]], host) == 0)
        return lastHost_;
    const size_t length = strlen(host);
    // The table is grown before the search, with the new host counted in, because growing it later
    // would make the slot found below stale. With 8 hosts in 16 slots a ninth asks for 18, so the
    // table is rebuilt at 32.
    if (hostSlots_.size() < 2 * (hostOffsets_.size() + 1))
        MakeHostSlots(hostOffsets_.size() + 1);
    const size_t mask = hostSlots_.size() - 1;
    size_t slot = HashOfHost(host, length) & mask;
    // Ends at the host or at a free slot; the free slot is where the new host is then entered.
    for (; hostSlots_[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t index = hostSlots_[slot] - 1;
        if (strcmp(&hostText_[hostOffsets_[index]], host) == 0)
            return lastHost_ = index;
    }
    // Hosts are no more than the rows held and those taken since the last trim (CompactHosts), and
    // their text at most 80 bytes a row: both far inside 32 bits.
    hostOffsets_.push_back(static_cast<uint32_t>(hostText_.size()));
    // The terminating zero is copied too, since the hosts lie end to end and are read back as C
    // strings.
    hostText_.insert(hostText_.end(), host, host + length + 1);
    // After the push the count is the new host's index plus one, the form the slots hold.
    hostSlots_[slot] = static_cast<uint32_t>(hostOffsets_.size());
    return lastHost_ = static_cast<uint32_t>(hostOffsets_.size() - 1);
}

void SpanRows::CompactHosts()
{
    constexpr uint32_t kUnused = UINT32_MAX;
    // Maps each old host number to its new one, given in the order the rows first use them. A host
    // no row uses gets none, and its text is left behind.
    std::vector<uint32_t> renamed(hostOffsets_.size(), kUnused);
    std::vector<char> text;
    std::vector<uint32_t> offsets;
    for (SpanRow &row : rows_) {
        if (row.host >= renamed.size())
            continue;
        if (renamed[row.host] == kUnused) {
            const char *host = &hostText_[hostOffsets_[row.host]];
            renamed[row.host] = static_cast<uint32_t>(offsets.size());
            offsets.push_back(static_cast<uint32_t>(text.size()));
            text.insert(text.end(), host, host + strlen(host) + 1);
        }
        row.host = renamed[row.host];
    }
    hostText_.swap(text);
    hostOffsets_.swap(offsets);
    // The numbers have changed, so the host remembered and the slots, which hold old numbers,
    // would lead to wrong texts; both are made anew.
    lastHost_ = 0;
    MakeHostSlots(hostOffsets_.size());
}

void SpanRows::CountCut(uint64_t when)
{
    // cut_ is kept equal to the sum of the minutes' counts, so the two change together here and in
    // DropBefore.
    ++cutMinutes_[when / kMinute];
    ++cut_;
}

void SpanRows::Trim(size_t keep)
{
    if (rows_.size() <= keep)
        return;
    // Rows at 10, 20, 20, 20, 30 and 40 with keep 4 have an excess of 2: the moment is 20, one row
    // lies before it, and so the 10 and the first 20 go. The rows need not be in order for this.
    const size_t excess = rows_.size() - keep;
    // The moment the newest `keep` rows begin at: the rows before it go, and of the rows at it as
    // many as make up the number, the first ones; the others keep their order.
    std::vector<uint64_t> times(rows_.size());
    // The selection shuffles what it works on, so it is given a copy of the times and the rows
    // keep their order.
    for (size_t index = 0; index < rows_.size(); ++index)
        times[index] = rows_[index].when;
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(excess), times.end());
    const uint64_t from = times[excess];
    std::vector<uint64_t>().swap(times);
    size_t before = 0;
    for (const SpanRow &row : rows_)
        before += row.when < from;
    size_t atFrom = excess - before;  // rows at that moment that go too
    size_t kept = 0;
    for (size_t index = 0; index < rows_.size(); ++index) {
        const SpanRow &row = rows_[index];
        if (row.when < from || (row.when == from && atFrom > 0)) {
            if (row.when == from)
                --atFrom;
            CountCut(row.when);
            continue;
        }
        // Rows are moved down in place; kept never runs ahead of index, so no row is overwritten
        // before it is read.
        rows_[kept++] = row;
    }
    rows_.resize(kept);
    // From here on Add turns away and counts a row older than this moment; one exactly at it is
    // still taken.
    keptFrom_ = from;
    // Hosts of rows let go go too, so that they are never more than the rows held and those to come
    // before the next trim.
    if (hostOffsets_.size() > rows_.size())
        CompactHosts();
}

void SpanRows::Add(const ProbeLogRow &row)
{
    SpanRow kept;
    kept.when = row.record.when;
    kept.kind = row.kind;
    kept.roundTrip = row.record.roundTrip;
    kept.code = row.record.code;
    kept.service = row.record.service;
    kept.outcome = row.record.outcome;
    // The test on cut_ matters: while nothing has been let go there is room for an older row, and
    // files may bring rows out of order.
    if (cut_ > 0 && kept.when < keptFrom_) {
        CountCut(kept.when);  // older than every row held: it would go at once
        return;
    }
    char host[sizeof row.record.host];
    CopyField(host, row.record.host);
    kept.host = HostIndex(host);
    // Rows with equal times count as ordered. Once cleared, the flag stays so until Sort or Clear.
    if (!rows_.empty() && rows_.back().when > kept.when)
        sorted_ = false;
    // With a bound of 1000 the trim comes at 1251 rows and takes 251 away, so between trims more
    // rows than the bound may be held; Sort brings the number down.
    rows_.push_back(kept);
    // A quarter more before the oldest go: the trim's work comes once in so many rows.
    if (rows_.size() >= most_ + most_ / 4 + 1)
        Trim(most_);
}

void SpanRows::Sort()
{
    // The sort is stable, so rows of the same moment stay in the order they were added, which the
    // reasons for gaps and the outages depend on.
    if (!sorted_)
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const SpanRow &a, const SpanRow &b) { return a.when < b.when; });
    sorted_ = true;
    Trim(most_);
}

ProbeLogRow SpanRows::Row(size_t index) const
{
    // The index is not checked: it must be below Count().
    const SpanRow &kept = rows_[index];
    ProbeLogRow row;
    row.kind = kept.kind;
    row.record.when = kept.when;
    row.record.roundTrip = kept.roundTrip;
    row.record.code = kept.code;
    row.record.service = kept.service;
    row.record.outcome = kept.outcome;
    CopyField(row.record.host, Host(kept.host));
    return row;
}

const char *SpanRows::Host(uint32_t host) const
{
    // A number no host has gives an empty text instead of a read past the offsets.
    return host < hostOffsets_.size() ? &hostText_[hostOffsets_[host]] : "";
}

size_t SpanRows::RowsAt(uint64_t when, ProbeLogKind kind) const
{
    constexpr uint64_t kMillisecond = 10000;
    // Rows older than the oldest kept may have been let go, so their number cannot be told;
    // SIZE_MAX says so, and a caller must not take it for a count.
    if (cut_ > 0 && when < keptFrom_)
        return SIZE_MAX;
    // Times match when they fall in the same whole millisecond: 123456789 looks from 123450000 up
    // to, but not including, 123460000.
    const uint64_t from = when - when % kMillisecond;
    size_t count = 0;
    for (size_t index = FirstAt(*this, from); index < rows_.size() && rows_[index].when < from + kMillisecond; ++index)
        if (rows_[index].kind == kind)
            ++count;
    return count;
}

void SpanRows::DropBefore(uint64_t start)
{
    // Needs the rows in time order, as everything ahead of the row found is erased unseen.
    size_t first = FirstAt(*this, start);
    if (first > 0)
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
    // No row let go is later than keptFrom_, so a start beyond it leaves none of them in the span.
    if (cut_ > 0 && start > keptFrom_) {
        cutMinutes_.clear();  // every row let go was older than the oldest held
        cut_ = 0;
    }
    // The minutes wholly before start; the one start falls in stays counted.
    while (!cutMinutes_.empty() && cutMinutes_.begin()->first < start / kMinute) {
        cut_ -= cutMinutes_.begin()->second;
        cutMinutes_.erase(cutMinutes_.begin());
    }
    // With nothing cut within the span any more, Add again takes rows of any time.
    if (cut_ == 0)
        keptFrom_ = 0;
    // The hosts are tidied only when they far outnumber the rows, over 1224 of them for 100 rows,
    // so that a window moving on a little at a time does not rebuild the table at each step.
    if (hostOffsets_.size() > 2 * rows_.size() + 1024)
        CompactHosts();
}

void SpanRows::DropFrom(uint64_t end)
{
    // Erases the row at end itself too, as spans leave their end out. The rows must be in order;
    // the counts of rows cut are left alone.
    const size_t last = FirstAt(*this, end);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(last), rows_.end());
}

const char *GapReasonText(GapReason reason)
{
    switch (reason) {
    case GapReason::NoProbe: return "no probe";
    case GapReason::Asleep: return "asleep";
    case GapReason::Stopped: return "stopped";
    case GapReason::NotRunning: return "the program was not running";
    case GapReason::NoRecord: return "nothing recorded";
    case GapReason::None:
    default: return "";
    }
}

std::vector<PlotColumn> PlotColumnsOf(const SpanRows &rows, int64_t start, int64_t end, int width, int64_t gapLimit)
{
    std::vector<PlotColumn> columns;
    if (width <= 0 || end <= start)
        return columns;
    columns.resize(static_cast<size_t>(width));
    const int64_t length = end - start;
    // For a time in [start, end) the result is 0 to width - 1: halfway through an hour drawn 600
    // wide gives 300. The product is made before the division, in 64 bits, to keep the precision.
    auto columnOf = [&](uint64_t when) {
        int64_t offset = static_cast<int64_t>(when) - start;
        return static_cast<int>(offset * width / length);
    };
    // One list of round trips serves the columns in turn. Time order brings a column's rows
    // together, so a column can be closed as soon as a row falls in another.
    std::vector<int32_t> trips;
    int current = -1;
    const size_t first = FirstAt(rows, static_cast<uint64_t>(start));
    size_t last = first;  // one past the last row before end
    for (size_t index = first; index < rows.Count() && static_cast<int64_t>(rows.At(index).when) < end; ++index) {
        last = index + 1;
        const SpanRow &row = rows.At(index);
        // A probe that was stopped is neither an answer nor a loss, but last has already moved
        // past it, so it still bounds the gaps below.
        if (row.kind != ProbeLogKind::Probe || row.outcome == ProbeOutcome::Stopped)
            continue;
        int x = columnOf(row.when);
        if (x != current) {
            if (current >= 0)
                CloseColumn(columns[current], trips);
            current = x;
        }
        PlotColumn &column = columns[x];
        ++column.probes;
        if (row.outcome == ProbeOutcome::Connected) {
            ++column.connected;
            // A connected probe without a round trip counts as answered and stays out of the
            // median.
            if (row.roundTrip >= 0)
                trips.push_back(row.roundTrip);
        } else {
            ++column.failures;
        }
    }
    if (current >= 0)
        CloseColumn(columns[current], trips);

    if (first == last) {
        MarkGap(columns, 0, width - 1, GapReason::NoRecord);
        return columns;
    }
    const SpanRow &firstRow = rows.At(first);
    // What came before the first row is unknown, so only a wait longer than the limit is marked,
    // and a first row that is a wake tells that the time before it was sleep.
    if (static_cast<int64_t>(firstRow.when) - start > gapLimit)
        MarkGap(columns, 0, columnOf(firstRow.when) - 1,
                firstRow.kind == ProbeLogKind::Wake ? GapReason::Asleep : GapReason::NoRecord);
    for (size_t index = first + 1; index < last; ++index) {
        const SpanRow &a = rows.At(index - 1);
        const SpanRow &b = rows.At(index);
        // Only the columns strictly between the two rows are marked: rows in columns 10 and 14
        // mark 11 to 13.
        MarkGap(columns, columnOf(a.when) + 1, columnOf(b.when) - 1, ReasonBetween(a, b, gapLimit));
    }
    const SpanRow &lastRow = rows.At(last - 1);
    MarkGap(columns, columnOf(lastRow.when) + 1, width - 1,
            ReasonAfter(lastRow, end - static_cast<int64_t>(lastRow.when), gapLimit));
    return columns;
}

int32_t GreatestOfColumns(const std::vector<PlotColumn> &columns)
{
    // Without a round trip in the columns the result is 0, for which RoundTripTop still gives a
    // usable scale.
    int32_t greatest = 0;
    for (const PlotColumn &column : columns)
        greatest = std::max(greatest, column.greatest);
    return greatest;
}

SpanFigures SpanFiguresOf(const SpanRows &rows, uint64_t start, uint64_t end)
{
    SpanFigures figures;
    std::vector<int32_t> trips;
    for (size_t index = FirstAt(rows, start); index < rows.Count() && rows.At(index).when < end; ++index) {
        const SpanRow &row = rows.At(index);
        // The same choice of rows as in AnsweredOf and PlotColumnsOf; it must change in all three
        // together, or the figures, the day strip and the plot would disagree.
        if (row.kind != ProbeLogKind::Probe || row.outcome == ProbeOutcome::Stopped)
            continue;
        ++figures.probes;
        if (row.outcome != ProbeOutcome::Connected)
            ++figures.failures;
        else if (row.roundTrip >= 0)
            trips.push_back(row.roundTrip);
    }
    // Half the divisor is added to round to the nearest tenth: 3 failures of 70 give (3000 + 35) /
    // 70 = 43, written as 4.3 %.
    if (figures.probes > 0)
        figures.lossTenths = static_cast<int32_t>(
            (static_cast<uint64_t>(figures.failures) * 1000 + figures.probes / 2) / figures.probes);
    figures.answeredHundredths = AnsweredHundredths({figures.probes, figures.failures});
    // The four figures need at least one round trip; otherwise they keep the values they began
    // with.
    if (!trips.empty()) {
        std::sort(trips.begin(), trips.end());
        figures.least = trips.front();
        figures.greatest = trips.back();
        figures.median = MedianOfSorted(trips);
        figures.percentile95 = PercentileOfSorted(trips, 95);
    }
    return figures;
}

size_t FormatSpanFigures(char *out, size_t size, const SpanFigures &figures)
{
    char loss[16] = "-";
    if (figures.lossTenths >= 0)
        FormatText(loss, sizeof loss, "%d.%d %%", static_cast<int>(figures.lossTenths / 10),
                   static_cast<int>(figures.lossTenths % 10));
    char answered[16];
    FormatAnswered(answered, sizeof answered, figures.answeredHundredths);
    char least[16], median[16], high[16], greatest[16];
    FormatTenths(least, sizeof least, figures.least);
    FormatTenths(median, sizeof median, figures.median);
    FormatTenths(high, sizeof high, figures.percentile95);
    FormatTenths(greatest, sizeof greatest, figures.greatest);
    return FormatText(out, size,
                      "Probes %u    Failures %u    Loss %s    Answered %s\r\nRound trip (ms): least %s    median %s    "
                      "95th percentile %s    greatest %s",
                      static_cast<unsigned>(figures.probes), static_cast<unsigned>(figures.failures), loss, answered,
                      least, median, high, greatest);
}

SpanAnswered AnsweredOf(const SpanRows &rows, uint64_t start, uint64_t end)
{
    // Counts without gathering the round trips, so asking for many short stretches such as days
    // needs no sorting.
    SpanAnswered answered;
    for (size_t index = FirstAt(rows, start); index < rows.Count() && rows.At(index).when < end; ++index) {
        const SpanRow &row = rows.At(index);
        if (row.kind != ProbeLogKind::Probe || row.outcome == ProbeOutcome::Stopped)
            continue;
        ++answered.probes;
        if (row.outcome != ProbeOutcome::Connected)
            ++answered.failures;
    }
    return answered;
}

int32_t AnsweredHundredths(const SpanAnswered &answered)
{
    // -1 tells no probes apart from 0, which means that none was answered; FormatAnswered writes
    // it as a dash.
    if (answered.probes == 0)
        return -1;
    const uint64_t connected = answered.probes - answered.failures;
    // Rounded down on purpose of the reader: 1 failure in 20001 probes gives 9999, so 10000 comes
    // only when none failed.
    return static_cast<int32_t>(connected * 10000 / answered.probes);
}

size_t FormatAnswered(char *out, size_t size, int32_t hundredths)
{
    if (hundredths < 0)
        return FormatText(out, size, "-");
    if (hundredths == 10000)
        return FormatText(out, size, "100 %%");
    // The hundredths are padded to two digits: 905 is written as 9.05 %, not 9.5 %.
    return FormatText(out, size, "%d.%02d %%", static_cast<int>(hundredths / 100), static_cast<int>(hundredths % 100));
}

void SpanRows::AddHop(uint64_t when, const RouteHop &hop)
{
    // Hops are joined into one trace by an equal time. The search starts at the newest trace,
    // where the next hop of a trace being read is found at once.
    for (size_t back = traces_.size(); back > 0; --back)
        if (traces_[back - 1].when == when) {
            AddHopToTrace(traces_[back - 1], hop);
            return;
        }
    RouteTrace trace;
    trace.when = when;
    AddHopToTrace(trace, hop);
    traces_.push_back(trace);
}

namespace {

// The trace made while the outage lasted (it begins as the outage is told, after its first probe).
void FindWhereItBroke(SpanOutage &outage, const std::vector<RouteTrace> &traces)
{
    // Takes the first trace in the order they were added whose time lies within the outage, both
    // ends included; an end of 0 means it is still open. Without one, where is left untouched.
    for (const RouteTrace &trace : traces)
        if (trace.when >= outage.start && (outage.end == 0 || trace.when <= outage.end)) {
            FormatWhereItBrokeShort(outage.where, sizeof outage.where, trace);
            return;
        }
}

}  // namespace

std::vector<SpanOutage> OutagesOf(const SpanRows &rows, uint64_t start, uint64_t end, uint32_t after)
{
    std::vector<SpanOutage> outages;
    // The tracker starts fresh at the span's first row, so failures before start have no part in
    // what it tells.
    OutageTracker tracker(after);
    for (size_t index = FirstAt(rows, start); index < rows.Count() && rows.At(index).when < end; ++index) {
        const SpanRow &row = rows.At(index);
        if (row.kind != ProbeLogKind::Probe) {
            // A row that is not a probe, such as a sleep or a stop, breaks off a running outage:
            // it ends at that row's time and is marked broken, as no answer was seen to end it.
            if (tracker.Break(row.when) && !outages.empty()) {
                outages.back().end = row.when;
                outages.back().broken = true;
            }
            continue;
        }
        ProbeRecord probe;
        probe.when = row.when;
        probe.outcome = row.outcome;
        probe.code = row.code;
        OutageTracker::Change change = tracker.Add(probe);
        if (change == OutageTracker::Change::Began) {
            SpanOutage outage;
            // The start comes from the tracker and not from this row, which may be a later failure
            // than the first.
            outage.start = tracker.Since();
            outage.firstCode = tracker.FirstCode();
            outages.push_back(outage);
        }
        if (outages.empty())
            continue;
        // Updated with each probe while the outage lasts, so the count is right even when the rows
        // run out before it ends.
        if (tracker.Down())
            outages.back().failed = tracker.Failed();
        else if (change == OutageTracker::Change::Ended)
            outages.back().end = tracker.EndedAt();
    }
    // Done last, because the end of an outage must be known before a trace can be matched to it.
    if (!rows.Traces().empty())
        for (SpanOutage &outage : outages)
            FindWhereItBroke(outage, rows.Traces());
    return outages;
}

// A length below zero is told as zero; cast to unsigned as it stands it would become an enormous
// one.
size_t FormatSpanLength(char *out, size_t size, int64_t ticks)
{
    // The link notices' own words for a length: the list and the balloon tell one length alike.
    return FormatOutageLength(out, size, ticks > 0 ? static_cast<uint64_t>(ticks) : 0);
}
