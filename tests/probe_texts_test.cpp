// The probe's text rules at their edges: the Winsock description in fields of every size, the name
// a probe looks up, the seconds of a Time reply on both sides of the 2036 wrap, and which received
// times may set the clock.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "probe/probe_history.h"
#include "probe/service_table.h"
#include "probe/service_texts.h"
#include "probe/winsock_texts.h"

// Each row checks the text, the returned length and a guard byte behind the field. The host ends
// the text only for a known code; with a null or empty host the blank before it stays, as in "host
// not found ". An unknown code leaves the host out. A text that is too long is cut, not refused.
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
        {"a known code and the host", 10061, "example.com", 300,
         "Winsock code #10061 conn refused by host example.com"},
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
        // One byte more than the function is told about. Filling with 'Z' rather than zeros keeps
        // a missing terminator from being hidden by a zero that was there already.
        std::vector<char> field(row.size + 1, 'Z');
        size_t length = FormatWinsockDescription(field.data(), row.size, row.code, row.host);
        EXPECT_EQ(std::string(field.data()), row.description) << row.label;
        // The length counts what was kept, not what the full text needed: "Winsock code #10061" is
        // 19 characters, which with the terminator just fills the field of 20 bytes.
        EXPECT_EQ(length, row.description.size()) << row.label;
        EXPECT_EQ(field[row.size], 'Z') << row.label << ": wrote past the field";
    }
    // Size 0 cannot be a row above, because there the field is read as a terminated string and
    // here there is no room for a terminator.
    char none[1] = {'Z'};
    EXPECT_EQ(FormatWinsockDescription(none, 0, 10061, "x"), 0u);
    EXPECT_EQ(none[0], 'Z') << "a field of no size is not touched";

    // Every code of the table finds its own text, and the codes around the table find none.
    for (const WinsockErrorEntry &entry : WinsockErrorTable)
        EXPECT_EQ(WinsockErrorText(entry.code), entry.text) << entry.code;
    for (int32_t code : {0, -1, 10000, 10003, 10005, 10072, 10090, 10094, 11000, 11005, INT32_MIN, INT32_MAX})
        EXPECT_EQ(WinsockErrorText(code), nullptr) << code;
}

// Unlike the description above, a name must not be cut, since a shortened host name would name
// another host. FormatResolveName writes the whole name and returns true, or returns false and
// leaves an empty string where there is room for one. An empty host succeeds with "" too, so only
// the returned flag tells the two apart.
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
        // strnlen keeps the read inside the field, which lets the row of size 0 run here as well:
        // nothing is read and the name compares as empty.
        EXPECT_EQ(std::string(field.data(), strnlen(field.data(), row.size)), row.name) << row.label;
        EXPECT_EQ(field[row.size], 'Z') << row.label << ": wrote past the field";
    }
}

// What the rest of the program takes from the table: a row for every service, each found by its
// service, one service on every fifth probe (the first row, so it is also chosen first when selected),
// and the scheduler's order of choice.
TEST(ServiceTable, OneRowForEachService)
{
    struct Row {
        Service service;
        const char *name;
        uint16_t port;
        ServiceAnswer answer;
        bool stored;
        bool closedByStop;
    } rows[] = {
        {Service::Knock, "Knock", 23, ServiceAnswer::Connect, true, true},
        {Service::DayTime, "DayTime", 13, ServiceAnswer::Text, true, true},
        {Service::Time, "Time", 37, ServiceAnswer::Time, true, true},
        {Service::WWW, "WWW", 80, ServiceAnswer::Connect, true, true},
        {Service::Quote, "Quote", 17, ServiceAnswer::Text, false, true},
        {Service::Finger, "Finger", 79, ServiceAnswer::Text, false, true},
        {Service::Users, "Users", 11, ServiceAnswer::Text, false, false},
    };
    ASSERT_EQ(sizeof rows / sizeof rows[0], static_cast<size_t>(kServiceCount));
    for (const Row &row : rows) {
        const ServiceRow *found = RowOf(row.service);
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_EQ(found->service, row.service) << row.name;
        EXPECT_STREQ(found->name, row.name);
        EXPECT_EQ(found->port, row.port) << row.name;
        EXPECT_EQ(ServicePort(row.service), row.port) << row.name;
        EXPECT_EQ(found->answer, row.answer) << row.name;
        EXPECT_EQ(found->stored, row.stored) << row.name;
        EXPECT_EQ(found->closedByStop, row.closedByStop) << row.name;
        EXPECT_EQ(found->wwwName, row.service == Service::WWW) << row.name;
        EXPECT_EQ(found->asksUser, row.service == Service::Finger) << row.name;
        // Compares two truths, so it fails both ways: for a connect-only service that has a lead
        // text, and for a service with an answer to read that has none.
        EXPECT_EQ(found->answer == ServiceAnswer::Connect, found->successLead == nullptr)
            << row.name << ": texts only for a read";
        EXPECT_STREQ(ProbeServiceName(static_cast<uint8_t>(row.service)), row.name) << "the history's name";
    }
    // The count itself and -1 are no services: RowOf gives nullptr for the one, and ServicePort
    // gives port 0 for the other.
    EXPECT_EQ(RowOf(static_cast<Service>(kServiceCount)), nullptr);
    EXPECT_EQ(ServicePort(static_cast<Service>(-1)), 0);

    const Service chosen[kServiceCount] = {Service::WWW,  Service::Knock, Service::Finger, Service::DayTime,
                                           Service::Time, Service::Quote, Service::Users};
    // Here the position in kServiceTable matters, where the checks above went by service. Moving a
    // row changes the order of choice, and everyFifth has to stay with row 0.
    for (int i = 0; i < kServiceCount; ++i) {
        EXPECT_EQ(kServiceTable[i].service, chosen[i]) << "row " << i << " of the order of choice";
        EXPECT_EQ(kServiceTable[i].everyFifth, i == 0) << "row " << i;
    }
}

// The whole text has to match apart from case: "TIME" is Time, but "Time " with a blank behind it
// is not. Whatever is not accepted gives Knock, including null, the empty text and real services
// such as Quote whose stored flag is false. The result alone does not show whether it was a
// fallback.
TEST(ServiceTable, TheStoredServiceIsTakenByNameInAnyCase)
{
    struct Row {
        const char *stored;
        Service service;
    } rows[] = {
        {"daytime", Service::DayTime}, {"TIME", Service::Time},    {"www", Service::WWW},
        {"Knock", Service::Knock},     {"Quote", Service::Knock},  {"Finger", Service::Knock},
        {"Users", Service::Knock},     {"gopher", Service::Knock}, {"Time ", Service::Knock},
        {"", Service::Knock},          {nullptr, Service::Knock},
    };
    for (const Row &row : rows)
        EXPECT_EQ(StoredService(row.stored), row.service) << (row.stored != nullptr ? row.stored : "no text");
}

// A reply counts seconds from 1900 in 32 bits. 2208988800 of them lie before 1970; a count at or
// above that has them taken off, and a smaller one is read as past the wrap and gets 4294967296
// more. So 0 becomes 0 - 2208988800 + 4294967296 = 2085978496, one second after what 0xFFFFFFFF
// gives.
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

// The rows fix which rule speaks first. A time before the build date is refused whatever the clock
// shows, so 1970 gets that reason and not the one about a day. After that the clock decides: if it
// stands at or after the build date, the time may differ from it by a day at most, either way; if
// it stands before, only the limit of 20 years after the build date holds. A time exactly on a
// limit is still accepted.
TEST(TimeReply, ClockSettingIsRefusedForTimesThatAreNotBelievable)
{
    const int64_t built = 1798848000;  // 2027-01-02 00:00 UTC
    // The 20-year limit in days is 20 * 365 + 5 = 7305, the 5 being the leap days in that span.
    const int64_t day = 86400;
    const char *const beforeBuilt = "the time received is before this program was built.";
    const char *const tooFar = "it would move the clock by more than a day.";
    struct Row {
        const char *label;
        int64_t received;
        int64_t now;
        const char *refusal;  // nullptr: set
    } rows[] = {
        {"the computer's time itself", built + 10 * day, built + 10 * day, nullptr},
        {"a day ahead", built + 10 * day, built + 9 * day, nullptr},
        {"a day behind", built + 9 * day, built + 10 * day, nullptr},
        {"a day and a second ahead", built + 10 * day + 1, built + 9 * day, tooFar},
        {"a day and a second behind", built + 9 * day - 1, built + 10 * day, tooFar},
        {"a reply of 0 is 2036", 2085978496, built + 10 * day, tooFar},
        {"1970", 0, built + 10 * day, beforeBuilt},
        {"a second before the build date", built - 1, built, beforeBuilt},
        {"the build date itself, with the clock on it", built, built, nullptr},
        {"a clock that lost its setting is put right from far away", built + 400 * day, 946684800, nullptr},
        {"... but never to before the build date", built - 1, 946684800, beforeBuilt},
        {"a clock a second before the build date", built + 3 * day, built - 1, nullptr},
        {"a clock that lost its setting: 20 years after the build date", built + (20 * 365 + 5) * day, 946684800,
         nullptr},
        {"a clock that lost its setting: 20 years and a second after", built + (20 * 365 + 5) * day + 1, 946684800,
         "it is more than 20 years after this program was built."},
        {"a clock that lost its setting: 2106", INT64_C(4294967295), 946684800,
         "it is more than 20 years after this program was built."},
        {"the latest time a reply can give, 2106", INT64_C(4294967295), built + 10 * day, tooFar},
    };
    for (const Row &row : rows) {
        const char *refusal = ClockSettingRefusal(row.received, row.now, built);
        if (row.refusal == nullptr)
            EXPECT_EQ(refusal, nullptr) << row.label << ": " << refusal;
        else
            EXPECT_STREQ(refusal, row.refusal) << row.label;
    }
}

// CompilerDateSeconds reads the form of __DATE__: a month of three letters, the day padded with a
// blank, and the year, 11 characters in all. It gives midnight UTC, so "Jan  6 2024" is 1704067200
// + 5 * 86400 = 1704499200. The other forms tried give -1, which cannot be mistaken for a day
// because those before 1970 are refused too.
TEST(TimeReply, TheBuildDateComesFromTheCompilerDate)
{
    struct Row {
        const char *label;
        const char *date;
        int64_t seconds;
    } rows[] = {
        {"1970 began", "Jan  1 1970", 0},
        {"a blank-padded day", "Jan  6 2024", 1704499200},
        {"a two-digit day", "Dec 22 2026", 1797897600},
        {"a leap day", "Feb 29 2024", 1709164800},
        {"the end of a year", "Dec 31 2099", 4102358400},
        {"no date known", "??? ?? ????", -1},
        {"an unknown month", "Foo  1 2024", -1},
        {"Feb 29 outside a leap year", "Feb 29 2023", -1},
        {"a zero-padded day is not the compiler's form", "Jan 06 2024", -1},
        {"day 0", "Jan  0 2024", -1},
        {"day 32", "Jan 32 2024", -1},
        {"before 1970", "Jan  1 1969", -1},
        {"too short", "Jan 1 2024", -1},
        {"too long", "Jan  1 20245", -1},
        {"empty", "", -1},
        {"none", nullptr, -1},
    };
    for (const Row &row : rows)
        EXPECT_EQ(CompilerDateSeconds(row.date), row.seconds) << row.label;

    // The program's own: the day before the compiler date of the file that keeps it, whenever this
    // file was compiled (an incremental build may compile the two on different days); before now,
    // and after the day this test was written.
    EXPECT_EQ(ProgramBuiltAt(), CompilerDateSeconds(ProgramCompilerDate()) - 86400) << ProgramCompilerDate();
    // Catches what the comparison above lets through: if the compiler date could not be read, both
    // sides could be -1 - 86400 = -86401, which leaves a remainder of -1.
    EXPECT_EQ(ProgramBuiltAt() % 86400, 0);
    // The compiler date is a local date, and its midnight taken as UTC can still lie ahead: at
    // 01:00 in a zone ten hours ahead of UTC it is nine hours away. Taking a day off puts it in
    // the past.
    EXPECT_LT(ProgramBuiltAt(), static_cast<int64_t>(time(nullptr)));
    EXPECT_GE(ProgramBuiltAt(), CompilerDateSeconds("Dec 21 2026"));
}
