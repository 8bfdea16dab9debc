// The text rules: bounded formatting, lenient numbers, splitting, the host "+" rule, centring.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_rules.h"
#include "probe/window_title.h"
#include "report/status_formats.h"

// Feeds tables of inputs to small text functions and compares their results exactly, edges
// included. Those that write text take a field and its size, and are checked for cutting inside
// that size, for the terminator and for the length or yes/no they return. The number parsers never
// fail: unreadable text gives 0 and integers too large stop at the limit. The host and path rules
// answer with a flag or a reason, which the message formatter for the IP file turns into words.
// The tests share no state and can run in any order.
TEST(BoundedFormat, CutsAtTheFieldAndAlwaysTerminates)
{
    char field[8];
    memset(field, 'X', sizeof field);
    EXPECT_EQ(FormatText(field, 6, "%s", "abcdefghij"), 5u);
    EXPECT_STREQ(field, "abcde");
    EXPECT_EQ(field[6], 'X') << "wrote past the size given";

    // Around the edge of the field: one short of it, exactly filling it, one past it.
    struct Row {
        // The size passed is 6, so five characters fit beside the terminator: "abcde" fills the
        // field exactly and "abcdef" loses its last letter. The return value counts what was kept,
        // not what was wanted as snprintf does.
        const char *text;
        size_t written;
        const char *kept;
    } edges[] = {{"abcd", 4, "abcd"}, {"abcde", 5, "abcde"}, {"abcdef", 5, "abcde"}};
    for (const Row &row : edges) {
        // Refilled for each row, so a terminator left by the row before can't stand in for one
        // this call failed to write.
        memset(field, 'X', sizeof field);
        EXPECT_EQ(FormatText(field, 6, "%s", row.text), row.written) << row.text;
        EXPECT_STREQ(field, row.kept) << row.text;
    }
    // The forms the program writes: a 64-bit count of seconds, a charge, a padded clock field.
#if defined(_WIN32)
    constexpr const char kForms[] = "%I64u|$%3.2f|%1.2d";
#else
    // Only the 64-bit conversion differs between the platforms' runtimes; the other two forms must
    // stay the same in both branches.
    constexpr const char kForms[] = "%llu|$%3.2f|%1.2d";
#endif
    char wide[40];
    // 1 << 40 doesn't fit 32 bits, so a conversion that reads too few bytes shows at once. 12.375
    // is exact in binary and lies halfway, yet rounding to even and rounding away from zero both
    // give 12.38. The precision in %1.2d pads 7 to "07".
    FormatText(wide, sizeof wide, kForms, static_cast<unsigned long long>(1ULL << 40), 12.375, 7);
    EXPECT_STREQ(wide, "1099511627776|$12.38|07");

    EXPECT_EQ(CopyText(field, 4, "hello"), 3u);
    EXPECT_STREQ(field, "hel");
    // The size is that of the whole field, not of the room left: three characters are there
    // already, so 6 bytes leave room for "wo". The result, 5, is the length of the whole text.
    EXPECT_EQ(AppendText(field, 6, "world"), 5u);
    EXPECT_STREQ(field, "helwo");
    // A null source counts as empty text and still clears what the field held.
    EXPECT_EQ(CopyText(field, sizeof field, nullptr), 0u);
    EXPECT_STREQ(field, "");
}

TEST(LenientNumbers, IntegersAsTheFieldsAreParsed)
{
    struct Row {
        const char *text;
        int32_t expected;
    } rows[] = {
        {"60", 60},
        {"25x", 25},
        {"  7", 7},
        {"\t-12", -12},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" - 3", 0},
        {"12abc", 12},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"99999999999999999999999999", INT32_MAX},
        {"70000", 70000},
        {"007", 7},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ParseLeadingInt(row.text), row.expected) << "text \"" << row.text << "\"";
    EXPECT_EQ(ParseLeadingInt(nullptr), 0);
    EXPECT_EQ(ParseLeadingInt(std::string(10000, '9').c_str()), INT32_MAX);
}

TEST(LenientNumbers, RealsAsTheRateIsParsed)
{
    struct Row {
        const char *text;
        double expected;
    } rows[] = {
        {"3.6", 3.6},  {"1.50", 1.5}, {"0", 0.0},    {"-1", -1.0}, {"letters", 0.0}, {"", 0.0},
        {".5", 0.5},   {"5.", 5.0},   {"2e1", 20.0}, {"2e", 2.0},  {"inf", 0.0},     {"nan", 0.0},
        {"0x10", 0.0}, {" 4x", 4.0},  {".", 0.0},    {"+.", 0.0},
    };
    for (const Row &row : rows)
        EXPECT_DOUBLE_EQ(ParseLeadingReal(row.text), row.expected) << "text \"" << row.text << "\"";
    EXPECT_DOUBLE_EQ(ParseLeadingReal(std::string(10000, '1').c_str()) > 1e60 ? 1.0 : 0.0, 1.0);
    // A number longer than 63 characters keeps its integer digits and its exponent.
    EXPECT_DOUBLE_EQ(ParseLeadingReal(("1" + std::string(80, '0')).c_str()), 1e80);
    EXPECT_DOUBLE_EQ(ParseLeadingReal(("1." + std::string(70, '0') + "e5").c_str()), 1e5);
    EXPECT_DOUBLE_EQ(ParseLeadingReal(("0." + std::string(70, '0') + "1").c_str()), 1e-71);
}

TEST(FieldSplitting, EmptyPiecesAreSkipped)
{
    struct Row {
        const char *text;
        const char *pieces;  // joined with '|'
    } rows[] = {
        {"a;;b;", "a|b"},
        {"a;b", "a|b"},
        {";;", ""},
        {"", ""},
        {";x", "x"},
        {"one", "one"},
        {"t;c;12;extra", "t|c|12|extra"},
    };
    for (const Row &row : rows) {
        std::string joined;
        const char *cursor = row.text;
        char piece[16];
        while (NextField(cursor, ';', piece, sizeof piece))
            joined += (joined.empty() ? "" : "|") + std::string(piece);
        EXPECT_EQ(joined, row.pieces) << "text \"" << row.text << "\"";
    }
    const char *cursor = "abcdefghij;k";
    char small[4];
    ASSERT_TRUE(NextField(cursor, ';', small, sizeof small));
    EXPECT_STREQ(small, "abc") << "a long piece is cut to the field";
    ASSERT_TRUE(NextField(cursor, ';', small, sizeof small));
    EXPECT_STREQ(small, "k") << "and the next piece still starts after the separator";
}

TEST(HostEntry, WwwIsStrippedOnlyAsAWholeFirstPiece)
{
    struct Row {
        const char *typed;
        bool added;
        const char *entry;
    } rows[] = {
        {"www.alpha.beta", true, "alpha.beta"},
        {"WWW.alpha.beta", true, "alpha.beta"},
        {"wWw.alpha.beta", true, "alpha.beta"},
        {".www.alpha.beta", true, "alpha.beta"},
        {"wwwx.alpha", true, "wwwx.alpha"},
        {"www..x", true, ".x"},
        {"alpha.www.beta", true, "alpha.www.beta"},
        {".alpha", true, ".alpha"},
        {"", false, ""},
        {"...", false, ""},
        {"www", false, ""},
        {"www.", false, ""},
    };
    for (const Row &row : rows) {
        char entry[64];
        EXPECT_EQ(HostEntryToAdd(row.typed, entry, sizeof entry), row.added) << "typed \"" << row.typed << "\"";
        EXPECT_STREQ(entry, row.entry) << "typed \"" << row.typed << "\"";
    }
}

// Go keeps the host as typed: "www" and "www." are hosts to it, where "+" finds no entry in them.
TEST(HostEntry, OnlyAnEmptyTextOrDotsNameNoHost)
{
    struct Row {
        const char *typed;
        bool none;
    } rows[] = {
        {"", true},      {".", true},   {"...", true}, {nullptr, true}, {"www", false},
        {"www.", false}, {".x", false}, {"x.", false}, {" ", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(HostTextNamesNoHost(row.typed), row.none) << "typed \"" << (row.typed ? row.typed : "<null>") << "\"";
}

TEST(HostEntry, OnlyNamesTheListKeepsWholeMayJoinIt)
{
    struct Row {
        std::string entry;
        HostEntryFault fault;
    } rows[] = {
        {"example.com", HostEntryFault::None},
        {std::string(39, 'n'), HostEntryFault::None},
        {std::string(40, 'n'), HostEntryFault::TooLong},
        {std::string(10000, 'n'), HostEntryFault::TooLong},
        {"a;b", HostEntryFault::HoldsSeparator},
        {std::string(50, 'n') + ";", HostEntryFault::HoldsSeparator},
        {"", HostEntryFault::None},
    };
    for (const Row &row : rows)
        EXPECT_EQ(CheckHostEntry(row.entry.c_str()), row.fault)
            << "entry of " << row.entry.size() << ": " << row.entry.substr(0, 60);
}

TEST(Centring, LeftEdgeIsRoundedToEight)
{
    // Half the space left over, plus 4, is taken down to a multiple of 8. Down means towards minus
    // infinity: -26 becomes -32, where a division that truncates towards zero would give -24.
    struct Row {
        int32_t screen, width, left;
    } rows[] = {
        {1024, 500, 264},  // (524/2)+4 = 266 -> 264
        {1024, 496, 264},  // 264+4 = 268 -> 264
        {1024, 488, 272},  // 268+4 = 272
        {800, 801, 0},     // -0 + 4 -> 0
        {640, 700, -32},   // -30 + 4 = -26 -> -32
    };
    for (const Row &row : rows)
        EXPECT_EQ(CentredLeft(row.screen, row.width), row.left) << row.screen << " " << row.width;
}

TEST(StatusFormats, ResultsTitleRecordAndPath)
{
    char text[500];
    FormatResultsText(text, sizeof text, "Socket Connected..");
    EXPECT_STREQ(text, "Socket Connected..\r\nRotating to next host\r\n");
    std::string huge(10000, 'm');
    FormatResultsText(text, sizeof text, huge.c_str());
    EXPECT_EQ(strlen(text), 499u);
    EXPECT_NE(strstr(text, "\r\nRotating to next host\r\n"), nullptr) << "a long message still shows the rotation line";

    FormatWindowTitle(text, sizeof text, "TetherPro32 v3.1", "01:02:03", "192.168.0.2");
    EXPECT_STREQ(text, "TetherPro32 v3.1 online for 01:02:03; @IP 192.168.0.2");

    FormatLogRecord(text, sizeof text, "T", "Recv x; service probably not running", "1.2.3.4");
    EXPECT_STREQ(text, "\r\nT\r\nRecv x; service probably not running\r\nmy current IP address is 1.2.3.4");

    EXPECT_TRUE(JoinFolderAndName(text, sizeof text, "C:\\work", kErrorLogName));
    EXPECT_STREQ(text, "C:\\work\\tether.err");
    std::string deep(495, 'd');
    EXPECT_FALSE(JoinFolderAndName(text, sizeof text, deep.c_str(), kErrorLogName))
        << "a path that does not fit is refused, not cut";
    EXPECT_STREQ(text, "");
}

// The error log's record in a field too short for it: the message gives way, never the address line
// a reader looks for; a message that ends in its own line end is not given a second.
TEST(StatusFormats, ALogRecordCutsItsMessageNotItsAddressLine)
{
    const std::string addressLine = "my current IP address is 1.2.3.4";  // 32 characters
    struct Row {
        const char *label;
        size_t size;
        std::string message;
        std::string record;
    } rows[] = {
        {"a long message is cut", 64, std::string(100, 'm'), "\r\nT\r\n" + std::string(24, 'm') + "\r\n" + addressLine},
        {"one too many for its line end", 64, std::string(25, 'm'),
         "\r\nT\r\n" + std::string(24, 'm') + "\r\n" + addressLine},
        {"the last that fits", 64, std::string(24, 'm'), "\r\nT\r\n" + std::string(24, 'm') + "\r\n" + addressLine},
        {"its own line end, just fitting", 64, std::string(24, 'm') + "\r\n",
         "\r\nT\r\n" + std::string(24, 'm') + "\r\n" + addressLine},
        {"its own line end, cut", 64, std::string(30, 'm') + "\r\n",
         "\r\nT\r\n" + std::string(24, 'm') + "\r\n" + addressLine},
        {"no room for the message: the address line still whole", 40, "message", "\r\nT\r\n" + addressLine},
        {"no room for the address line: the beginning", 30, "message", "\r\nT\r\nmessage\r\nmy current IP a"},
    };
    for (const Row &row : rows) {
        std::vector<char> field(row.size);
        EXPECT_EQ(FormatLogRecord(field.data(), field.size(), "T", row.message.c_str(), "1.2.3.4"), row.record.size())
            << row.label;
        EXPECT_EQ(std::string(field.data()), row.record) << row.label;
    }
}

// Shown and logged as text: control characters but tab and the line ends become blanks; every
// other byte, & and the code page's letters too, stays as it was.
TEST(StatusFormats, ControlCharactersBecomeBlanks)
{
    struct Row {
        const char *label;
        std::string text;
        std::string shown;
    } rows[] = {
        {"plain text", "Quote from h: A&B", "Quote from h: A&B"},
        {"line ends and tabs kept", "a\tb\r\nc\nd\re", "a\tb\r\nc\nd\re"},
        {"escape, bell, backspace, Ctrl+Z", "x\x1b[2Jy\x07\x08\x1az", "x [2Jy   z"},
        {"every other C0 control and DEL", std::string("\x01\x02\x0b\x0c\x0e\x1f\x7f"), "       "},
        {"the code page's upper half", "caf\xe9 \x80\xff", "caf\xe9 \x80\xff"},
    };
    for (const Row &row : rows) {
        char text[64];
        EXPECT_EQ(ShowAsText(text, sizeof text, row.text.c_str()), row.shown.size()) << row.label;
        EXPECT_EQ(std::string(text), row.shown) << row.label;
        FormatResultsText(text, sizeof text, row.text.c_str());
        EXPECT_EQ(std::string(text), row.shown + "\r\nRotating to next host\r\n") << row.label;
        FormatLogRecord(text, sizeof text, "T", row.text.c_str(), "1.2.3.4");
        EXPECT_EQ(std::string(text), "\r\nT\r\n" + row.shown + "\r\nmy current IP address is 1.2.3.4") << row.label;
    }
    char small[4];
    EXPECT_EQ(ShowAsText(small, sizeof small, "\x1b\x1b\x1b\x1b\x1b"), 3u);
    EXPECT_STREQ(small, "   ");
    EXPECT_EQ(ShowAsText(small, 0, "x"), 0u);
}

// The IP file replaces only an IP file: a path of this computer that is no device, holding nothing or
// one address.
TEST(IpFileRules, DevicesAndOtherComputersAreRefused)
{
    // A device is recognised by the last part of the path, in any case, up to its first dot, with
    // a trailing blank or colon ignored: "nul.tar.gz" and "NUL .txt" are devices, "my.nul" and a
    // folder named CON are not. Two leading slashes of either kind mean another computer, unless
    // "." or "?" follows, which makes it a device path.
    struct Row {
        const char *path;
        IpFileRefusal why;
    } rows[] = {
        {"MYIP.TXT", IpFileRefusal::None},
        {"C:\\Net\\myip.txt", IpFileRefusal::None},
        {"sub/myip.txt", IpFileRefusal::None},
        {"CONSOLE.TXT", IpFileRefusal::None},
        {"COM10", IpFileRefusal::None},
        {"COM0", IpFileRefusal::None},
        {"LPT", IpFileRefusal::None},
        {"NULL", IpFileRefusal::None},
        {"C:\\CON\\myip.txt", IpFileRefusal::None},
        {"my.nul", IpFileRefusal::None},
        {"", IpFileRefusal::None},
        {"C:\\dir\\", IpFileRefusal::None},
        {"CON", IpFileRefusal::Device},
        {"con", IpFileRefusal::Device},
        {"PRN", IpFileRefusal::Device},
        {"Aux.txt", IpFileRefusal::Device},
        {"NUL", IpFileRefusal::Device},
        {"nul.tar.gz", IpFileRefusal::Device},
        {"CONIN$", IpFileRefusal::Device},
        {"conout$.log", IpFileRefusal::Device},
        {"NUL:", IpFileRefusal::Device},
        {"NUL .txt", IpFileRefusal::Device},
        {"C:NUL", IpFileRefusal::Device},
        {"C:\\Windows\\System32\\drivers\\etc\\..\\con.txt", IpFileRefusal::Device},
        {"sub/Lpt9", IpFileRefusal::Device},
        {"\\\\server\\share\\myip.txt", IpFileRefusal::OtherComputer},
        {"//server/share/myip.txt", IpFileRefusal::OtherComputer},
        {"\\/server/share", IpFileRefusal::OtherComputer},
        {"\\\\.\\COM1", IpFileRefusal::Device},
        {"\\\\?\\C:\\myip.txt", IpFileRefusal::Device},
    };
    for (const Row &row : rows)
        EXPECT_EQ(static_cast<int>(RefusedIpFilePath(row.path)), static_cast<int>(row.why)) << row.path;
    // The numbered ports run from 1 to 9 only; COM0 and COM10 in the table above are ordinary
    // names. Each port is tried bare and again inside a folder with an extension.
    for (const char *port : {"COM", "LPT", "com", "Lpt"}) {
        for (char digit = '1'; digit <= '9'; ++digit) {
            std::string name = std::string(port) + digit;
            EXPECT_TRUE(NamesADevice(name.c_str())) << name;
            EXPECT_TRUE(NamesADevice(("C:\\x\\" + name + ".txt").c_str())) << name;
        }
    }
    EXPECT_FALSE(NamesADevice(nullptr));
    EXPECT_FALSE(NamesAnotherComputer(nullptr));

    char text[120];
    FormatIpFileRefusal(text, sizeof text, "NUL", IpFileRefusal::Device);
    EXPECT_STREQ(text, "IP file not written: NUL names a device. Probing goes on.");
    FormatIpFileRefusal(text, sizeof text, "\\\\s\\x", IpFileRefusal::OtherComputer);
    EXPECT_STREQ(text, "IP file not written: \\\\s\\x is on another computer. Probing goes on.");
    // This reason concerns what the file already holds, so none of the path rows above yields it.
    FormatIpFileRefusal(text, sizeof text, "hosts", IpFileRefusal::NotAnAddress);
    EXPECT_STREQ(text, "IP file not written: hosts holds something other than an IP address. Probing goes on.");
}

TEST(IpFileRules, OnlyNothingOrOneAddressIsReplaced)
{
    // Accepted is nothing, or four numbers of one to three digits up to 255, each with at most one
    // line end behind it. Leading zeros pass within three digits, so "010" is fine and "0004" is
    // not. Blanks, a lone carriage return and a second line end are refused.
    struct Row {
        std::string held;
        bool replaced;
    } rows[] = {
        {"", true},
        {"\r\n", true},
        {"\n", true},
        {"192.168.0.2", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"255.255.255.255\r\n", true},
        {"10.0.0.1\n", true},
        {"010.000.000.001", true},
        {"256.0.0.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"1.2.3.", false},
        {".1.2.3", false},
        {"1..2.3", false},
        {"1.2.3.4 ", false},
        {" 1.2.3.4", false},
        {"1.2.3.4\r", false},
        {"1.2.3.4\r\n\r\n", false},
        {"1.2.3.4\n5.6.7.8", false},
        {"1.2.3.0004", false},
        {"localhost", false},
        {"Unknown", false},
        {"127.0.0.1 localhost", false},
        {std::string("1.2.3.4\0", 8), false},
        {"\r", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(HoldsOnlyAnAddress(row.held.data(), row.held.size()), row.replaced) << "\"" << row.held << "\"";
    EXPECT_TRUE(HoldsOnlyAnAddress(nullptr, 0));
    // Null is accepted only together with a length of 0; a length without data is refused.
    EXPECT_FALSE(HoldsOnlyAnAddress(nullptr, 3));
    // Four numbers of three digits, three dots and a two-byte line end make 17 bytes, the longest
    // content that can still be accepted. The constant must match it.
    std::string longest = "255.255.255.255\r\n";
    EXPECT_EQ(longest.size(), kIpFileMostBytes);
}

TEST(PathRules, JoinFolderAndName)
{
    // A backslash is put between the two unless the folder already ends in either slash. "C:\a"
    // and "b" join to 6 characters, so a size of 7 is just enough and 6 is refused. An empty
    // folder or name is refused as well.
    struct Row {
        const char *folder;
        const char *name;
        size_t size;
        const char *joined;  // nullptr: refused, the field left empty
    } rows[] = {
        {"C:\\work", "MYIP.TXT", 100, "C:\\work\\MYIP.TXT"},
        {"C:\\", "tether.err", 100, "C:\\tether.err"},
        {"Z:/tmp/", "tether.err", 100, "Z:/tmp/tether.err"},
        {"C:\\a", "b", 7, "C:\\a\\b"},
        {"C:\\a", "b", 6, nullptr},
        {"", "MYIP.TXT", 100, nullptr},
        {"C:\\work", "", 100, nullptr},
    };
    for (const Row &row : rows) {
        char text[100];
        // Old text in the field shows whether a refused join really clears it.
        CopyField(text, "previous");
        bool joined = JoinFolderAndName(text, row.size, row.folder, row.name);
        EXPECT_EQ(joined, row.joined != nullptr) << row.folder << " + " << row.name << " in " << row.size;
        EXPECT_STREQ(text, row.joined ? row.joined : "") << row.folder << " + " << row.name << " in " << row.size;
    }
}

TEST(PathRules, APathWithAFolderOfItsOwnIsUsedAsGiven)
{
    struct Row {
        const char *path;
        bool hasFolder;
    } rows[] = {{"MYIP.TXT", false},
                {"my ip.txt", false},
                {"", false},
                {"sub\\address.txt", true},
                {"C:\\net\\address.txt", true},
                {"C:address.txt", true},
                {"net/address.txt", true},
                {"\\\\server\\share\\ip.txt", true}};
    for (const Row &row : rows)
        EXPECT_EQ(PathHasFolder(row.path), row.hasFolder) << row.path;
}
