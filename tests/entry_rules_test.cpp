// The list and entry rules at their edges: joining whole items (error codes, host list), composing
// and splitting button entries, with inputs far longer than any field and numbers past 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "buttons/button_entry.h"
#include "common/text_rules.h"
#include "report/status_formats.h"

namespace {

// Joins items as the dialogs save their lists: each whole item and the separator, stopping at the
// first that does not fit.
std::string JoinWhole(const std::vector<std::string> &items, char sep, size_t size)
{
    // The field gets one element more than the size the functions are told, and that last 'Z' is a
    // guard: it changes only if something writes past the limit. The CopyText of "" then makes the
    // rest an empty string, which AppendWholeItem needs because it looks for a terminator before
    // it adds.
    std::vector<char> field(size + 1, 'Z');
    CopyText(field.data(), size, "");
    // Leaving at the first refusal matters: a shorter item later in the list might still fit, and
    // trying it would save a list with a gap in the middle.
    for (const std::string &item : items)
        if (!AppendWholeItem(field.data(), size, item.c_str(), sep))
            break;
    EXPECT_EQ(field[size], 'Z') << "wrote past the field";
    return std::string(field.data());
}

// Collects pieces until NextField returns false. NextField moves the cursor through the text, so
// the text must stay alive and unchanged during the loop. Each piece is copied into a string
// before the one buffer is filled again.
std::vector<std::string> Split(const std::string &text, char sep, size_t size)
{
    std::vector<std::string> pieces;
    const char *cursor = text.c_str();
    std::vector<char> piece(size + 1, 'Z');
    while (NextField(cursor, sep, piece.data(), size)) {
        EXPECT_EQ(piece[size], 'Z') << "wrote past the field";
        pieces.push_back(piece.data());
    }
    return pieces;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

}  // namespace

TEST(ListJoining, ErrorCodesAreSavedWholeEachFollowedByABlank)
{
    const size_t kJoined = 400;  // the dialog's 399-character scratch text
    struct Row {
        const char *label;
        std::vector<std::string> codes;
        std::string saved;
    } rows[] = {
        {"two codes", {"10060", "10061"}, "10060 10061 "},
        {"no codes", {}, ""},
        {"an empty item leaves its blank", {"10060", "", "11001"}, "10060  11001 "},
        {"a code and its blank fill the field exactly", {Repeat('7', 398)}, Repeat('7', 398) + " "},
        {"a code one longer has no room for its blank", {Repeat('7', 399)}, ""},
        {"a 10,000-character code is not cut into another", {"1", Repeat('8', 10000), "2"}, "1 "},
        {"the list stops at the first code that does not fit",
         {Repeat('1', 390), "123456789", "2"},
         Repeat('1', 390) + " "},
    };
    for (const Row &row : rows)
        EXPECT_EQ(JoinWhole(row.codes, ' ', kJoined), row.saved) << row.label;

    // What is saved splits back into the codes, as the dialog and the failure policy read them.
    EXPECT_EQ(Split("10060 10061 ", ' ', 256), (std::vector<std::string>{"10060", "10061"}));
    EXPECT_EQ(Split("  10060   11001  ", ' ', 256), (std::vector<std::string>{"10060", "11001"}));
    EXPECT_EQ(Split(Repeat('9', 10000) + " 5", ' ', 256), (std::vector<std::string>{Repeat('9', 255), "5"}))
        << "a piece longer than the field is cut and the next still follows";
}

TEST(ListJoining, AnItemThatDoesNotFitLeavesTheListAsItWas)
{
    // Eight bytes hold seven characters. "ab;" uses three, so "cde" and its separator bring it to
    // exactly seven, while "cdef" would need eight and must leave the text untouched.
    char list[8] = "ab;";
    EXPECT_FALSE(AppendWholeItem(list, sizeof list, "cdef", ';'));  // 3 + 4 + 1 > 7
    EXPECT_STREQ(list, "ab;");
    EXPECT_TRUE(AppendWholeItem(list, sizeof list, "cde", ';'));
    EXPECT_STREQ(list, "ab;cde;");
    // An empty item still costs its separator: 7 + 0 + 1 is 8, one more than the field can hold.
    EXPECT_FALSE(AppendWholeItem(list, sizeof list, "", ';')) << "not even a separator fits a full field";

    // With no terminator within the given size there is no end to append at, so the call must
    // refuse and leave all four bytes as they are.
    char unterminated[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(AppendWholeItem(unterminated, sizeof unterminated, "a", ';'));
    EXPECT_EQ(memcmp(unterminated, "xxxx", 4), 0);
    EXPECT_FALSE(AppendWholeItem(list, 0, "a", ';'));
    char empty[4] = "";
    // A null item counts as an empty one: it is accepted and adds just the separator.
    EXPECT_TRUE(AppendWholeItem(empty, sizeof empty, nullptr, ';'));
    EXPECT_STREQ(empty, ";");
}

TEST(ListJoining, HostListEntriesAreCutTo39AndTheListKeptTo511)
{
    const size_t kList = 512;
    struct Row {
        const char *label;
        std::vector<std::string> entries;
        std::string saved;
    } rows[] = {
        {"three hosts", {"example.com", "example.net", "example.org"}, "example.com;example.net;example.org;"},
        {"a long name is saved with 39 characters", {Repeat('h', 10000), "b.two"}, Repeat('h', 39) + ";b.two;"},
        {"twelve full names fill 480", std::vector<std::string>(12, Repeat('n', 39)),
         [] {
             std::string s;
             for (int i = 0; i < 12; ++i)
                 s += Repeat('n', 39) + ";";
             return s;
         }()},
        {"the thirteenth would pass 511", std::vector<std::string>(13, Repeat('n', 39)),
         [] {
             std::string s;
             for (int i = 0; i < 12; ++i)
                 s += Repeat('n', 39) + ";";
             return s;
         }()},
        {"a short one still fits after twelve full ones",
         [] {
             std::vector<std::string> v(12, Repeat('n', 39));
             v.push_back(Repeat('s', 30));
             return v;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 12; ++i)
                 s += Repeat('n', 39) + ";";
             return s + Repeat('s', 30) + ";";
         }()},
    };
    for (const Row &row : rows) {
        std::vector<char> list(kList + 1, 'Z');
        CopyText(list.data(), kList, "");
        for (const std::string &entry : row.entries)
            if (!AppendHostListEntry(list.data(), kList, entry.c_str()))
                break;
        EXPECT_EQ(std::string(list.data()), row.saved) << row.label;
        EXPECT_LE(strlen(list.data()), 511u) << row.label;
        EXPECT_EQ(list[kList], 'Z') << row.label;
    }
}

// FormatButtonEntry joins the three parts and cuts whatever passes the field's end, so a long
// title can push out the child text and the identifier altogether. Its result is the length
// stored, not the length the full text would have had.
TEST(ButtonEntryText, ComposedAsTitleChildTextAndIdentifier)
{
    const std::string title199 = Repeat('t', 199);
    const std::string child199 = Repeat('c', 199);
    struct Row {
        const char *label;
        std::string title, child;
        int32_t id;
        std::string entry;
    } rows[] = {
        {"plain", "Untitled - Notepad", "OK", 1, "Untitled - Notepad;OK;1"},
        {"no control found", "T", "C", 0, "T;C;0"},
        {"a negative identifier", "T", "C", -1, "T;C;-1"},
        {"the least identifier", "T", "C", INT32_MIN, "T;C;-2147483648"},
        {"empty texts", "", "", 7, ";;7"},
        // 199 + 1 + 199 = 399 fill the held entry: the second separator and the identifier are cut off.
        {"full title and child text", title199, child199, 12345, title199 + ";" + child199},
        {"a 10,000-character title", Repeat('t', 10000), "C", 5, Repeat('t', 399)},
    };
    for (const Row &row : rows) {
        // One of the two extra bytes is for the terminator, the other is the guard that the
        // formatter is not told about.
        char entry[kButtonEntryMost + 2];
        memset(entry, 'Z', sizeof entry);
        size_t length = FormatButtonEntry(entry, kButtonEntryMost + 1, row.title.c_str(), row.child.c_str(), row.id);
        EXPECT_EQ(std::string(entry), row.entry) << row.label;
        EXPECT_EQ(length, row.entry.size()) << row.label;
        EXPECT_EQ(entry[kButtonEntryMost + 1], 'Z') << row.label << ": wrote past the field";
    }
    // With size 0 there is no room even for a terminator, so the result is 0 and nothing may be
    // written.
    char none[1] = {'Z'};
    EXPECT_EQ(FormatButtonEntry(none, 0, "T", "C", 1), 0u);
    EXPECT_EQ(none[0], 'Z') << "a field of no size is not touched";
}

TEST(ButtonEntryText, ComposedWithinWhatItsReadersTakeTheIdentifierWhole)
{
    struct Row {
        const char *label;
        std::string title, child;
        int32_t id;
        std::string entry;
    } rows[] = {
        {"short texts as they are", "Untitled - Notepad", "OK", 1, "Untitled - Notepad;OK;1"},
        {"199 exactly", Repeat('t', 150), Repeat('c', 46), 1, Repeat('t', 150) + ";" + Repeat('c', 46) + ";1"},
        {"the child text is shortened first", Repeat('t', 150), Repeat('c', 100), 42,
         Repeat('t', 150) + ";" + Repeat('c', 45) + ";42"},
        {"then the title, the child keeping a character", Repeat('t', 199), Repeat('c', 199), 12345,
         Repeat('t', 191) + ";c;12345"},
        {"the longest identifier", Repeat('t', 199), Repeat('c', 199), INT32_MIN, Repeat('t', 185) + ";c;-2147483648"},
        {"an empty child text stays empty", Repeat('t', 10000), "", 7, Repeat('t', 196) + ";;7"},
        {"empty texts", "", "", 0, ";;0"},
    };
    for (const Row &row : rows) {
        char entry[kButtonEntryMost + 2];
        memset(entry, 'Z', sizeof entry);
        size_t length = ComposeButtonEntry(entry, kButtonEntryMost + 1, row.title.c_str(), row.child.c_str(), row.id);
        EXPECT_EQ(std::string(entry), row.entry) << row.label;
        EXPECT_EQ(length, row.entry.size()) << row.label;
        EXPECT_LE(length, kButtonEntryChars) << row.label;
        EXPECT_EQ(entry[kButtonEntryMost + 1], 'Z') << row.label << ": wrote past the field";
        // Read back with the readers' room, the identifier is the one composed.
        std::string stored = std::string(entry).substr(0, kButtonEntryChars);
        ButtonEntry back;
        if (!row.child.empty() && !row.title.empty()) {
            ASSERT_TRUE(SplitButtonEntry(stored.c_str(), back)) << row.label;
            EXPECT_EQ(back.commandParam, static_cast<uint32_t>(row.id) & 0xFFFFu) << row.label;
        }
    }
    char small[8];
    EXPECT_EQ(ComposeButtonEntry(small, sizeof small, "Title", "Child", 123456), 7u) << "a field too small is cut";
    EXPECT_STREQ(small, "Title;C");

    struct Fault {
        const char *title, *child;
        ButtonEntryFault fault;
    } faults[] = {
        {"Setup", "Next >", ButtonEntryFault::None},
        {"a;b", "OK", ButtonEntryFault::TitleHoldsSeparator},
        {"Setup", ";", ButtonEntryFault::ChildHoldsSeparator},
        {";", ";", ButtonEntryFault::TitleHoldsSeparator},
        {"", "", ButtonEntryFault::None},
    };
    for (const Fault &fault : faults)
        EXPECT_EQ(CheckButtonEntryTexts(fault.title, fault.child), fault.fault) << fault.title << " / " << fault.child;
}

TEST(ButtonEntryText, ReadBackAsThePressingPassReadsIt)
{
    struct Row {
        const char *label;
        std::string text;
        bool pressable;
        std::string title, child;
        uint32_t wParam;
    } rows[] = {
        {"a composed entry", "Untitled - Notepad;OK;1", true, "Untitled - Notepad", "OK", 1},
        {"2^32 is held at the 32-bit limit", "T;C;4294967296", true, "T", "C", 0xFFFF},
        {"below the 32-bit limit", "T;C;-2147483649", true, "T", "C", 0},
        {"the 16-bit wrap", "T;C;65536", true, "T", "C", 0},
        {"10,000 digits", "T;C;" + Repeat('9', 10000), true, "T", "C", 0xFFFF},
        {"a 10,000-character title is cut and the rest still read", Repeat('t', 10000) + ";C;5", true, Repeat('t', 199),
         "C", 5},
        {"a 10,000-character child text", "T;" + Repeat('c', 10000) + ";6", true, "T", Repeat('c', 199), 6},
        {"the identifier cut at 199 characters", "T;C;" + Repeat(' ', 198) + "42", true, "T", "C", 4},
        {"only separators between the pieces", ";;;T;;;C;;;8;;;", true, "T", "C", 8},
        {"a 10,000-character run of separators", Repeat(';', 10000), false, "", "", 0},
    };
    for (const Row &row : rows) {
        ButtonEntry entry;
        EXPECT_EQ(SplitButtonEntry(row.text.c_str(), entry), row.pressable) << row.label;
        EXPECT_EQ(std::string(entry.WindowTitle), row.title) << row.label;
        EXPECT_EQ(std::string(entry.ChildText), row.child) << row.label;
        EXPECT_EQ(entry.commandParam, row.wParam) << row.label;
    }

    char composed[kButtonEntryMost + 1];
    FormatButtonEntry(composed, sizeof composed, "Setup", "Next >", 0x3001);
    ButtonEntry entry;
    ASSERT_TRUE(SplitButtonEntry(composed, entry));
    EXPECT_STREQ(entry.WindowTitle, "Setup");
    EXPECT_STREQ(entry.ChildText, "Next >");
    EXPECT_EQ(entry.commandParam, 0x3001u);
}

TEST(BoundedFormat, LongInputsAreCutAtEveryFieldSize)
{
    const std::string huge = Repeat('x', 10000);
    for (size_t size : {1u, 2u, 39u, 40u, 199u, 200u, 399u, 400u, 511u, 512u}) {
        std::vector<char> field(size + 1, 'Z');
        EXPECT_EQ(FormatText(field.data(), size, "%s%d", huge.c_str(), 7), size - 1) << "size " << size;
        EXPECT_EQ(strlen(field.data()), size - 1) << "size " << size;
        EXPECT_EQ(field[size], 'Z') << "size " << size;

        std::fill(field.begin(), field.end(), 'Z');
        EXPECT_EQ(CopyText(field.data(), size, huge.c_str()), size - 1) << "size " << size;
        EXPECT_EQ(AppendText(field.data(), size, huge.c_str()), size - 1) << "size " << size;
        EXPECT_EQ(field[size], 'Z') << "size " << size;

        std::fill(field.begin(), field.end(), 'Z');
        EXPECT_EQ(FormatResultsText(field.data(), size, huge.c_str()), size - 1) << "size " << size;
        EXPECT_EQ(field[size], 'Z') << "size " << size;
        std::fill(field.begin(), field.end(), 'Z');
        EXPECT_EQ(FormatLogRecord(field.data(), size, huge.c_str(), huge.c_str(), huge.c_str()), size - 1)
            << "size " << size;
        EXPECT_EQ(field[size], 'Z') << "size " << size;
    }
    char none[1] = {'Z'};
    EXPECT_EQ(FormatText(none, 0, "%s", "x"), 0u);
    EXPECT_EQ(CopyText(none, 0, "x"), 0u);
    EXPECT_EQ(AppendText(none, 0, "x"), 0u);
    EXPECT_EQ(FormatResultsText(none, 0, "x"), 0u);
    EXPECT_EQ(none[0], 'Z') << "a field of no size is not touched";

    char small[10];
    FormatResultsText(small, sizeof small, "message");
    EXPECT_STREQ(small, "\r\nRotatin") << "a field smaller than the rotation line holds its beginning";
}
