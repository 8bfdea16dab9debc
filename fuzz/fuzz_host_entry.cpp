// The host box: the "+" rule that drops a leading "www", Go's test for a text naming no host, the
// comparisons without regard to case, and the host list as it is saved (each entry cut to 39, then
// ";", 511 in all) and read back.
#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"

namespace {

constexpr size_t kHostListSize = 512;

// The entry "+" adds, by another road; empty when nothing is added.
std::string ExpectedEntry(const std::string &text, bool &added)
{
    size_t first = text.find_first_not_of('.');
    added = first != std::string::npos;
    if (!added)
        return "";
    size_t dot = text.find('.', first);
    std::string piece = text.substr(first, dot == std::string::npos ? std::string::npos : dot - first);
    if (LowerAscii(piece) != "www")
        return text;
    added = dot != std::string::npos && dot + 1 < text.size();
    return added ? text.substr(dot + 1) : "";
}

void CheckEntryToAdd(const HeapText &typed, size_t entrySize)
{
    Field entry(entrySize);
    bool added = HostEntryToAdd(typed.c_str(), entry.data(), entry.size());
    CheckWritten(entry, entry.text().size());
    bool expectedAdded = false;
    std::string expected = ExpectedEntry(typed.text(), expectedAdded);
    FUZZ_CHECK(added == expectedAdded);
    FUZZ_CHECK(entry.text() == CutTo(expected, entrySize));
    // Go's rule: the text as typed names a host unless it is empty or only dots.
    FUZZ_CHECK(HostTextNamesNoHost(typed.c_str()) == (typed.text().find_first_not_of('.') == std::string::npos));
}

void CheckComparisons(const HeapText &a, const HeapText &b)
{
    std::string lowerA = LowerAscii(a.text());
    std::string lowerB = LowerAscii(b.text());
    FUZZ_CHECK(EqualsNoCase(a.c_str(), b.c_str()) == (lowerA == lowerB));
    FUZZ_CHECK(EqualsNoCase(a.c_str(), b.c_str()) == EqualsNoCase(b.c_str(), a.c_str()));
    FUZZ_CHECK(EqualsNoCase(a.c_str(), a.c_str()));
    FUZZ_CHECK(StartsWithNoCase(a.c_str(), b.c_str()) == (lowerA.compare(0, lowerB.size(), lowerB) == 0));
    FUZZ_CHECK(StartsWithNoCase(a.c_str(), ""));
}

// Saves the entries as the main window does at Go, then reads the list back as start-up does.
void CheckHostList(const std::vector<std::string> &entries)
{
    Field list(kHostListSize);
    CopyText(list.data(), list.size(), "");
    std::vector<std::string> saved;
    for (const std::string &entry : entries) {
        HeapText name(entry);
        std::string before = list.text();
        bool fitted = AppendHostListEntry(list.data(), list.size(), name.c_str());
        CheckWritten(list, list.text().size());
        std::string cut = entry.substr(0, kHostNameMost);
        if (!fitted) {
            FUZZ_CHECK(list.text() == before);
            FUZZ_CHECK(before.size() + cut.size() + 1 > kHostListSize - 1);
            break;
        }
        FUZZ_CHECK(list.text() == before + cut + ";");
        if (!cut.empty())
            saved.push_back(cut);
    }
    FUZZ_CHECK(list.text().size() <= kHostListSize - 1);

    HeapText stored(list.text());
    const char *cursor = stored.c_str();
    std::vector<std::string> reread;
    for (;;) {
        Field host(kHostListSize);
        if (!NextField(cursor, ';', host.data(), host.size()))
            break;
        FUZZ_CHECK(host.CanaryIntact());
        reread.push_back(host.text());
    }
    FUZZ_CHECK(reread == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t entrySize = in.ConsumeIntegralInRange<size_t>(0, 600);
    HeapText a(in.ConsumeRandomLengthString(1000));
    HeapText b(in.ConsumeRemainingBytesAsString());

    CheckEntryToAdd(a, entrySize);
    CheckEntryToAdd(b, entrySize);
    CheckComparisons(a, b);

    // The list's entries: the pieces between ";" with the empty ones kept, as a box could hold
    // them; a saved entry holds no ";", or it would come back as two.
    std::vector<std::string> entries;
    std::string piece;
    for (char c : b.text()) {
        if (c == ';') {
            entries.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    entries.push_back(piece);
    CheckHostList(entries);
    return 0;
}
