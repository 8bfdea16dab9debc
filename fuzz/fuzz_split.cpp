// Splitting a list at its separator (the error codes at blanks, the host list at ";") and joining
// it back with whole items only, into fields of every size.
#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"

namespace {

// Splits into a field of the given size: every piece is what the other road gives, cut to the
// field, and there are as many.
void CheckSplitting(const HeapText &text, char sep, size_t pieceSize, const std::vector<std::string> &expected)
{
    const char *cursor = text.c_str();
    std::string joined;
    size_t count = 0;
    for (;;) {
        Field piece(pieceSize);
        bool more = NextField(cursor, sep, piece.data(), piece.size());
        FUZZ_CHECK(piece.CanaryIntact());
        FUZZ_CHECK(pieceSize == 0 || piece.Terminated());
        if (!more) {
            FUZZ_CHECK(piece.text().empty());
            FUZZ_CHECK(*cursor == '\0');
            break;
        }
        FUZZ_CHECK(count < expected.size());
        FUZZ_CHECK(piece.text().find(sep) == std::string::npos);
        FUZZ_CHECK(piece.text() == CutTo(expected[count], pieceSize));
        FUZZ_CHECK(pieceSize <= 1 || !piece.text().empty());
        joined += piece.text();
        ++count;
    }
    FUZZ_CHECK(count == expected.size());
    // With room for the whole text, the pieces are the text less its separators.
    if (pieceSize > text.text().size()) {
        std::string stripped;
        for (char c : text.text())
            if (c != sep)
                stripped += c;
        FUZZ_CHECK(joined == stripped);
    }

    // Counting without a field gives the same pieces.
    cursor = text.c_str();
    size_t counted = 0;
    while (NextField(cursor, sep, nullptr, 0))
        ++counted;
    FUZZ_CHECK(counted == expected.size());
}

// Joins the pieces, each followed by the separator, while they fit whole; the list then splits
// back into the pieces kept.
void CheckJoining(const std::vector<std::string> &pieces, char sep, size_t listSize)
{
    Field list(listSize);
    CopyText(list.data(), list.size(), "");
    size_t kept = 0;
    for (const std::string &piece : pieces) {
        HeapText item(piece);
        std::string before = list.text();
        bool fitted = AppendWholeItem(list.data(), list.size(), item.c_str(), sep);
        CheckWritten(list, list.text().size());
        if (!fitted) {
            FUZZ_CHECK(list.text() == before);
            FUZZ_CHECK(listSize == 0 || before.size() + piece.size() + 1 > listSize - 1);
            break;
        }
        FUZZ_CHECK(list.text() == before + piece + sep);
        ++kept;
    }
    HeapText joined(list.text());
    std::vector<std::string> back = PiecesOf(joined.text(), sep);
    FUZZ_CHECK(back == std::vector<std::string>(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(kept)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char kSeparators[] = {' ', ';', ',', '.'};
    char sep = kSeparators[in.ConsumeIntegralInRange<size_t>(0, sizeof kSeparators - 1)];
    size_t pieceSize = in.ConsumeIntegralInRange<size_t>(0, 600);
    size_t listSize = in.ConsumeIntegralInRange<size_t>(0, 600);
    HeapText text(in.ConsumeRemainingBytesAsString());

    std::vector<std::string> expected = PiecesOf(text.text(), sep);
    CheckSplitting(text, sep, pieceSize, expected);
    CheckJoining(expected, sep, listSize);
    return 0;
}
