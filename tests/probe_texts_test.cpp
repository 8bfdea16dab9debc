// The probe's text rules at their edges: the Winsock description in fields of every size, the name
// a probe looks up, and the seconds of a Time reply on both sides of the 2036 wrap.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "probe/service_texts.h"
#include "probe/winsock_texts.h"

TEST(WinsockText, DescriptionsWholeAndCut)
{
    const std::string longHost(10000, 'h');
    struct Row {
        const char *label;
        int32_t code;
        const char *host;
        size_t size;
        std::string description;
    } rows[] = {
        {"a known code and the host", 10061, "example.com", 300, "Winsock code #10061 conn refused by host example.com"},
        {"no host text", 11001, nullptr, 300, "Winsock code #11001 host not found "},
        {"an empty host text", 10060, "", 300, "Winsock code #10060 conn timed out "},
        {"a code the table does not know", 10000, "example.com", 300, "UnDoc'd Winsock code #10000"},
        {"the least 32-bit code", INT32_MIN, "x", 300, "UnDoc'd Winsock code #-2147483648"},
        {"the greatest 32-bit code", INT32_MAX, "x", 300, "UnDoc'd Winsock code #2147483647"},
        {"cut at the field", 10061, "example.com", 20, "Winsock code #10061"},
        {"a 10,000-character host is cut at the field", 10064, longHost.c_str(), 100,
         ("Winsock code #10064 host down " + longHost).substr(0, 99)},
        {"a field of one byte", 10064, "x", 1, ""},
    };
    for (const Row &row : rows) {
        std::vector<char> field(row.size + 1, 'Z');
        size_t length = FormatWinsockDescription(field.data(), row.size, row.code, row.host);
        EXPECT_EQ(std::string(field.data()), row.description) << row.label;
        EXPECT_EQ(length, row.description.size()) << row.label;
        EXPECT_EQ(field[row.size], 'Z') << row.label << ": wrote past the field";
    }
    char none[1] = {'Z'};
    EXPECT_EQ(FormatWinsockDescription(none, 0, 10061, "x"), 0u);
    EXPECT_EQ(none[0], 'Z') << "a field of no size is not touched";

    // Every code of the table finds its own text, and the codes around the table find none.
    for (const WinsockErrorEntry &entry : WinsockErrorTable)
        EXPECT_EQ(WinsockErrorText(entry.code), entry.text) << entry.code;
    for (int32_t code : {0, -1, 10000, 10003, 10005, 10072, 10090, 10094, 11000, 11005, INT32_MIN, INT32_MAX})
        EXPECT_EQ(WinsockErrorText(code), nullptr) << code;
}

TEST(ResolveName, WholeOrNotAtAll)
{
    const std::string longHost(10000, 'h');
    struct Row {
        const char *label;
        const char *host;
        bool www;
        size_t size;
        bool made;
        std::string name;
    } rows[] = {
        {"a host as typed", "example.com", false, 80, true, "example.com"},
        {"the WWW probe's name", "example.com", true, 80, true, "www.example.com"},
        {"fills the field exactly", "abc", true, 8, true, "www.abc"},
        {"one character too long", "abcd", true, 8, false, ""},
        {"an empty host", "", false, 1, true, ""},
        {"no host text", nullptr, true, 80, true, "www."},
        {"a 10,000-character host", longHost.c_str(), false, 1024, false, ""},
        {"a field of no size", "x", false, 0, false, ""},
    };
    for (const Row &row : rows) {
        std::vector<char> field(row.size + 1, 'Z');
        EXPECT_EQ(FormatResolveName(field.data(), row.size, row.host, row.www), row.made) << row.label;
        EXPECT_EQ(std::string(field.data(), strnlen(field.data(), row.size)), row.name) << row.label;
        EXPECT_EQ(field[row.size], 'Z') << row.label << ": wrote past the field";
    }
}

TEST(TimeReply, SecondsSince1970AcrossThe2036Wrap)
{
    struct Row {
        const char *label;
        uint32_t since1900;
        int64_t since1970;
    } rows[] = {
        {"1970 begins", 2208988800u, 0},
        {"2024-01-01 00:00 UTC", 3913056000u, 1704067200},
        {"the last second before the wrap, 2036-02-07 06:28:15", 0xFFFFFFFFu, 2085978495},
        {"the wrap itself", 0u, 2085978496},
        {"a second before 1970 is read as 2106", 2208988799u, INT64_C(4294967295)},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TimeReplySeconds(row.since1900), row.since1970) << row.label;
}
