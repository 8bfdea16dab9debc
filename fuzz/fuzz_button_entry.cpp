// One entry of the button list: splitting "%s;%s;%d" as the pressing pass reads it, and composing
// it as the button list dialog does, then reading the composed entry back.
#include "fuzz/fuzz_support.h"

#include <memory>

#include "buttons/button_entry.h"
#include "common/text_rules.h"

namespace {

// A ButtonEntry alone in a heap block of its own size.
std::unique_ptr<ButtonEntry> Split(const char *text, bool &pressable)
{
    std::unique_ptr<ButtonEntry> entry(new ButtonEntry);
    memset(entry.get(), 0x5A, sizeof *entry);
    pressable = SplitButtonEntry(text, *entry);
    return entry;
}

bool FieldHolds(const char (&field)[kButtonEntryChars + 1], const std::string &expected)
{
    if (memchr(field, '\0', sizeof field) == nullptr)
        return false;
    return std::string(field) == expected;
}

void CheckSplitting(const HeapText &text)
{
    bool pressable = false;
    std::unique_ptr<ButtonEntry> entry = Split(text.c_str(), pressable);
    std::vector<std::string> pieces = PiecesOf(text.text(), ';');
    const size_t room = kButtonEntryChars + 1;
    FUZZ_CHECK(pressable == (pieces.size() >= 3));
    FUZZ_CHECK(entry->hasControlId == (pieces.size() >= 3));
    FUZZ_CHECK(FieldHolds(entry->WindowTitle, pieces.size() > 0 ? CutTo(pieces[0], room) : ""));
    FUZZ_CHECK(FieldHolds(entry->ChildText, pieces.size() > 1 ? CutTo(pieces[1], room) : ""));
    if (pieces.size() >= 3) {
        HeapText controlId(CutTo(pieces[2], room));
        FUZZ_CHECK(entry->commandParam == (static_cast<uint32_t>(ParseLeadingInt(controlId.c_str())) & 0xFFFFu));
    } else {
        FUZZ_CHECK(entry->commandParam == 0);
    }
    FUZZ_CHECK(entry->commandParam <= 0xFFFFu);
}

void CheckComposing(const HeapText &title, const HeapText &child, int32_t controlId, size_t entrySize)
{
    Field entry(entrySize);
    size_t length = FormatButtonEntry(entry.data(), entry.size(), title.c_str(), child.c_str(), controlId);
    CheckWritten(entry, length);
    std::string whole = title.text() + ";" + child.text() + ";" + std::to_string(controlId);
    FUZZ_CHECK(entry.text() == CutTo(whole, entrySize));

    // An entry that the pressing pass reads whole, of a title and child text that hold no ";",
    // comes back as it was composed.
    bool plain = !title.text().empty() && !child.text().empty() && title.text().find(';') == std::string::npos &&
        child.text().find(';') == std::string::npos;
    if (!plain || whole.size() > kButtonEntryChars || entry.text() != whole)
        return;
    HeapText stored(entry.text());
    bool pressable = false;
    std::unique_ptr<ButtonEntry> back = Split(stored.c_str(), pressable);
    FUZZ_CHECK(pressable);
    FUZZ_CHECK(std::string(back->WindowTitle) == title.text());
    FUZZ_CHECK(std::string(back->ChildText) == child.text());
    FUZZ_CHECK(back->commandParam == (static_cast<uint32_t>(controlId) & 0xFFFFu));
}

// The dialog's entry: within the readers' room, the identifier whole, each text a beginning of
// what was given and not emptied; read back, it gives the identifier composed.
void CheckComposingWithin(const HeapText &title, const HeapText &child, int32_t controlId)
{
    Field entry(kButtonEntryMost + 1);
    size_t length = ComposeButtonEntry(entry.data(), entry.size(), title.c_str(), child.c_str(), controlId);
    CheckWritten(entry, length);
    FUZZ_CHECK(length <= kButtonEntryChars);
    std::string id = ";" + std::to_string(controlId);
    std::string text = entry.text();
    FUZZ_CHECK(text.size() >= id.size() && text.compare(text.size() - id.size(), id.size(), id) == 0);
    std::string texts = text.substr(0, text.size() - id.size());
    if (title.text().find(';') != std::string::npos || child.text().find(';') != std::string::npos)
        return;  // refused by the dialog; the pieces cannot be told apart here
    size_t separator = texts.find(';');
    FUZZ_CHECK(separator != std::string::npos);
    std::string keptTitle = texts.substr(0, separator);
    std::string keptChild = texts.substr(separator + 1);
    FUZZ_CHECK(title.text().compare(0, keptTitle.size(), keptTitle) == 0);
    FUZZ_CHECK(child.text().compare(0, keptChild.size(), keptChild) == 0);
    FUZZ_CHECK(keptTitle.empty() == title.text().empty());
    FUZZ_CHECK(keptChild.empty() == child.text().empty());
    // The title is shortened only once the child text is down to its last character.
    if (keptTitle.size() < title.text().size())
        FUZZ_CHECK(keptChild.size() <= 1);
    if (!keptTitle.empty() && !keptChild.empty()) {
        HeapText stored(text);
        bool pressable = false;
        std::unique_ptr<ButtonEntry> back = Split(stored.c_str(), pressable);
        FUZZ_CHECK(pressable);
        FUZZ_CHECK(back->commandParam == (static_cast<uint32_t>(controlId) & 0xFFFFu));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    int32_t controlId = in.ConsumeIntegral<int32_t>();
    size_t entrySize = in.ConsumeIntegralInRange<size_t>(0, kButtonEntryMost + 101);
    HeapText title(in.ConsumeRandomLengthString(300));
    HeapText child(in.ConsumeRandomLengthString(300));
    HeapText text(in.ConsumeRemainingBytesAsString());

    CheckSplitting(text);
    CheckComposing(title, child, controlId, entrySize);
    // The dialog's own field: room for 399 characters.
    CheckComposing(title, child, controlId, kButtonEntryMost + 1);
    CheckComposingWithin(title, child, controlId);
    // Split also serves whatever the title and child text hold.
    CheckSplitting(title);
    return 0;
}
