// The names a version record gives its program, read from records as resource compilers write them
// and from records made to mislead. Built natively too, where AddressSanitizer sees every byte read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/version_record.h"

namespace {

using Bytes = std::string;

// An ASCII text as the record holds it: UTF-16, little-endian, with its terminator.
Bytes Units(const std::string &text, bool terminated = true)
{
    Bytes units;
    for (char c : text)
        units += {c, '\0'};
    if (terminated)
        units += {'\0', '\0'};
    return units;
}

void PutUnit(Bytes &bytes, size_t at, size_t unit)
{
    bytes[at] = static_cast<char>(unit & 0xFF);
    bytes[at + 1] = static_cast<char>((unit >> 8) & 0xFF);
}

void Pad(Bytes &bytes)
{
    while (bytes.size() % 4 != 0)
        bytes += '\0';
}

// One node: its lengths and kind, its key, its value and its children, each at a 32-bit boundary.
// Every node here begins at such a boundary of the record, so its own boundaries are the record's.
Bytes Node(const std::string &key, unsigned type, const Bytes &value, size_t valueLength,
           const std::vector<Bytes> &children = {})
{
    Bytes node(6, '\0');
    node += Units(key);
    Pad(node);
    node += value;
    for (const Bytes &child : children) {
        Pad(node);
        node += child;
    }
    PutUnit(node, 0, node.size());
    PutUnit(node, 2, valueLength);
    PutUnit(node, 4, type);
    return node;
}

// A text value, its length counted in units, as rc and windres count it.
Bytes Text(const std::string &key, const std::string &value) { return Node(key, 1, Units(value), value.size() + 1); }

Bytes FixedInfo()
{
    Bytes fixed(52, '\0');
    PutUnit(fixed, 0, 0x04BD);  // the signature 0xFEEF04BD
    PutUnit(fixed, 2, 0xFEEF);
    return fixed;
}

Bytes StringFileInfo(const std::vector<Bytes> &tables) { return Node("StringFileInfo", 1, "", 0, tables); }
Bytes Table(const std::vector<Bytes> &texts) { return Node("040904E4", 1, "", 0, texts); }
Bytes VarFileInfo() { return Node("VarFileInfo", 1, "", 0, {Node("Translation", 0, Bytes("\x09\x04\xE4\x04", 4), 4)}); }
Bytes Record(const std::vector<Bytes> &blocks) { return Node("VS_VERSION_INFO", 0, FixedInfo(), 52, blocks); }

// The program's own names, in the record's order, among the other texts.
std::vector<Bytes> OurTexts()
{
    return {Text("CompanyName", "TetherPro32 developers"),
            Text("FileDescription", "TetherPro32 connection keep-alive"),
            Text("FileVersion", "3.1.0.0"),
            Text("InternalName", "TetherPro32"),
            Text("OriginalFilename", "TetherPro32.exe"),
            Text("ProductName", "TetherPro32"),
            Text("ProductVersion", "3.1")};
}

Bytes OurRecord() { return Record({StringFileInfo({Table(OurTexts())}), VarFileInfo()}); }

std::string Ascii(const uint16_t *units)
{
    std::string text;
    for (size_t i = 0; i < kMostProgramNameUnits && units[i] != 0; ++i)
        text += units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
    return text;
}

std::string Spelled(const ProgramNames &names)
{
    return Ascii(names.originalFilename) + "|" + Ascii(names.internalName) + "|" + Ascii(names.productName);
}

// The block in a heap block of exactly its size, so that a read past it is seen where it can be.
bool Read(const Bytes &bytes, ProgramNames &names)
{
    std::vector<unsigned char> block(bytes.begin(), bytes.end());
    return ReadProgramNames(block.empty() ? nullptr : block.data(), block.size(), names);
}

const char kOurNames[] = "TetherPro32.exe|TetherPro32|TetherPro32";

TEST(VersionRecord, ReadsTheProgramNamesFromRecordsAsCompilersWriteThem)
{
    std::vector<Bytes> reordered = OurTexts();
    std::swap(reordered.front(), reordered.back());
    std::swap(reordered[3], reordered[5]);
    Bytes valueInBytes = Text("ProductName", "TetherPro32");
    PutUnit(valueInBytes, 2, Units("TetherPro32").size());  // some writers count a text's bytes
    const std::string longest(kMostProgramNameUnits - 1, 'x');
    const struct Row {
        const char *label;
        Bytes record;
        std::string read;  // the three names, or "||" for none read
    } rows[] = {
        {"the program's own record", OurRecord(), kOurNames},
        {"the texts in another order", Record({StringFileInfo({Table(reordered)})}), kOurNames},
        {"the variable block first", Record({VarFileInfo(), StringFileInfo({Table(OurTexts())})}), kOurNames},
        {"a text's length in bytes",
         Record({StringFileInfo({Table(
             {Text("OriginalFilename", "TetherPro32.exe"), Text("InternalName", "TetherPro32"), valueInBytes})})}),
         kOurNames},
        {"a text without its terminator at its node's end",
         Record(
             {StringFileInfo({Table({Text("OriginalFilename", "TetherPro32.exe"), Text("InternalName", "TetherPro32"),
                                     Node("ProductName", 1, Units("TetherPro32", false), 11)})})}),
         kOurNames},
        {"names as long as a field keeps",
         Record({StringFileInfo({Table(
             {Text("OriginalFilename", longest), Text("InternalName", longest), Text("ProductName", longest)})})}),
         longest + "|" + longest + "|" + longest},
        {"a name longer than a field keeps",
         Record({StringFileInfo({Table({Text("OriginalFilename", longest + "x"), Text("InternalName", "TetherPro32"),
                                        Text("ProductName", "TetherPro32")})})}),
         "||"},
        {"no string block", Record({VarFileInfo()}), "||"},
        {"a string block with no table", Record({StringFileInfo({})}), "||"},
        {"a name missing",
         Record({StringFileInfo(
             {Table({Text("OriginalFilename", "TetherPro32.exe"), Text("ProductName", "TetherPro32")})})}),
         "||"},
        {"a name empty",
         Record({StringFileInfo({Table({Text("OriginalFilename", "TetherPro32.exe"), Text("InternalName", ""),
                                        Text("ProductName", "TetherPro32")})})}),
         "||"},
        {"the names in a second table only",
         Record({StringFileInfo({Table({Text("Comments", "none")}), Table(OurTexts())})}), "||"},
        {"a record of another root", Node("VS_VERSION_INFX", 0, FixedInfo(), 52, {StringFileInfo({Table(OurTexts())})}),
         "||"},
        {"nothing", "", "||"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ProgramNames names;
        EXPECT_EQ(Read(row.record, names), row.read != "||");
        EXPECT_EQ(Spelled(names), row.read);
    }
}

TEST(VersionRecord, AMisleadingRecordIsReadWithinItsBlockOrNotAtAll)
{
    const Bytes good = OurRecord();
    const size_t stringsAt = 6 + Units("VS_VERSION_INFO").size() + 2 + 52;  // the key, its padding, the fixed info
    ASSERT_EQ(stringsAt % 4, 0u);
    ASSERT_EQ(good.compare(stringsAt + 6, Units("StringFileInfo").size(), Units("StringFileInfo")), 0);
    struct Row {
        const char *label;
        size_t at;     // the unit changed
        size_t value;  // its new value
    } rows[] = {
        {"a root longer than the block", 0, good.size() + 4},
        {"a root shorter than its head", 0, 4},
        {"a child of no length, which would be met again and again", stringsAt, 0},
        {"a child that runs past its parent", stringsAt, good.size()},
        {"a value that runs past its node", 2, 0xFFFF},
        {"a child that ends inside its key", stringsAt, 6 + 10},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Bytes record = good;
        PutUnit(record, row.at, row.value);
        ProgramNames names;
        EXPECT_FALSE(Read(record, names));
        EXPECT_EQ(Spelled(names), "||");
    }

    // Every cut of the record, its root's length told the cut: the names are read whole or not at all.
    for (size_t size = 0; size < good.size(); ++size) {
        Bytes cut = good.substr(0, size);
        if (size >= 2)
            PutUnit(cut, 0, size);
        ProgramNames names;
        if (Read(cut, names))
            EXPECT_EQ(Spelled(names), kOurNames) << "cut at " << size;
        else
            EXPECT_EQ(Spelled(names), "||") << "cut at " << size;
    }
}

TEST(VersionRecord, TwoRecordsNameTheSameProgramOnlyWhenAllThreeNamesAgree)
{
    auto withName = [](const char *key, const std::string &value) {
        std::vector<Bytes> texts = {Text("OriginalFilename", "TetherPro32.exe"), Text("InternalName", "TetherPro32"),
                                    Text("ProductName", "TetherPro32")};
        for (Bytes &text : texts)
            if (text.compare(6, Units(key).size(), Units(key)) == 0)
                text = Text(key, value);
        return Record({StringFileInfo({Table(texts)})});
    };
    ProgramNames ours;
    ASSERT_TRUE(Read(OurRecord(), ours));
    const struct Row {
        const char *label;
        Bytes record;
        bool same;
    } rows[] = {
        {"the same names", withName("ProductName", "TetherPro32"), true},
        {"another file name", withName("OriginalFilename", "ClassBorrower.exe"), false},
        {"the file name in another case", withName("OriginalFilename", "tetherpro32.exe"), false},
        {"another internal name", withName("InternalName", "ClassBorrower"), false},
        {"another product", withName("ProductName", "TetherPro33"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ProgramNames theirs;
        ASSERT_TRUE(Read(row.record, theirs));
        EXPECT_EQ(SameProgramNames(ours, theirs), row.same);
        EXPECT_EQ(SameProgramNames(theirs, ours), row.same);
    }
    EXPECT_FALSE(SameProgramNames(ProgramNames{}, ProgramNames{})) << "no names name no program";
}

}  // namespace
