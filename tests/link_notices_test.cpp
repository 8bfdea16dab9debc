// The words of the link going down and coming back, and an outage's length in words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_rules.h"
#include "probe/link_notices.h"

namespace {

// Checks the sentences that announce an outage, its cause and its end, and the wording of its
// length, by formatting fixed inputs into char fields and comparing the result letter for letter.
// Spans are passed in ticks of 100 nanoseconds, the unit of a FILETIME, so kSecond scales the
// tables. A cause is first formatted from a probe record and its text then handed to the link-down
// notice. The same tests pin down how a short field is filled: the text is cut to leave room for
// its terminator, and the returned length is that of the text written.
constexpr uint64_t kSecond = 10000000;

TEST(LinkNotices, AnOutagesLengthInAtMostTwoUnits)
{
    // The rows stand on both sides of the unit borders: 59 s and 60 s, 3599 s and 3600 s, 86399 s
    // and 86400 s. The largest unit is followed by the next smaller one unless that is zero, so 2
    // h 30 s reads "2 h". UINT64_MAX ticks are 1844674407370 whole seconds, which is 21350398 days
    // and 20170 seconds, hence 5 h.
    struct Row {
        const char *label;
        uint64_t ticks;
        const char *text;
    } rows[] = {
        {"nothing", 0, "0 s"},
        {"below a second", kSecond - 1, "0 s"},
        {"a second", kSecond, "1 s"},
        {"12 seconds, the tenths dropped", 12 * kSecond + kSecond / 2, "12 s"},
        {"59 seconds", 59 * kSecond, "59 s"},
        {"a minute", 60 * kSecond, "1 min"},
        {"4 min 12 s", (4 * 60 + 12) * kSecond, "4 min 12 s"},
        {"59 min 59 s", 3599 * kSecond, "59 min 59 s"},
        {"an hour", 3600 * kSecond, "1 h"},
        {"2 h 5 min, the seconds dropped", (2 * 3600 + 5 * 60 + 59) * kSecond, "2 h 5 min"},
        {"2 h and seconds", (2 * 3600 + 30) * kSecond, "2 h"},
        {"23 h 59 min", (86400 - 1) * kSecond, "23 h 59 min"},
        {"a day", 86400 * kSecond, "1 d"},
        {"3 d 4 h", (3 * 86400 + 4 * 3600 + 17 * 60) * kSecond, "3 d 4 h"},
        {"the longest span a FILETIME holds", UINT64_MAX, "21350398 d 5 h"},
    };
    for (const Row &row : rows) {
        char text[40] = "stale";
        size_t length = FormatOutageLength(text, sizeof text, row.ticks);
        EXPECT_STREQ(text, row.text) << row.label;
        EXPECT_EQ(length, strlen(text)) << row.label;
    }
    // Five bytes hold four characters and the terminator, so "4 min 12 s" ends after "4 mi".
    char small[5];
    FormatOutageLength(small, sizeof small, (4 * 60 + 12) * kSecond);
    EXPECT_STREQ(small, "4 mi") << "cut at the field";
    // With a size of 0 there is no room even for a terminator: the byte must keep its 'Z' and the
    // length is 0.
    char none[1] = {'Z'};
    EXPECT_EQ(FormatOutageLength(none, 0, kSecond), 0u);
    EXPECT_EQ(none[0], 'Z');
}

ProbeRecord Failure(ProbeOutcome outcome, int32_t code, const char *host)
{
    ProbeRecord record;
    record.outcome = outcome;
    record.code = code;
    CopyField(record.host, host);
    return record;
}

TEST(LinkNotices, TheLinkDownTellsWhenHowManyAndWhy)
{
    // A code with known words gives number, words and host. An unknown code gives its number
    // alone, and code 0 falls back on the words of the outcome, both without the host. A count of
    // 1 takes the singular "probe".
    struct Row {
        const char *label;
        ProbeRecord first;
        uint32_t failed;
        const char *notice;
    } rows[] = {
        {"timed out", Failure(ProbeOutcome::TimedOut, 10060, "isp.example"), 3,
         "Link down since 12:03:10: 3 probes failed (Winsock code #10060 conn timed out isp.example)"},
        {"refused, one probe", Failure(ProbeOutcome::Refused, 10061, "127.0.0.1"), 1,
         "Link down since 12:03:10: 1 probe failed (Winsock code #10061 conn refused by host 127.0.0.1)"},
        {"a lookup that failed", Failure(ProbeOutcome::LookupFailed, 11001, "nowhere.example"), 5,
         "Link down since 12:03:10: 5 probes failed (Winsock code #11001 host not found nowhere.example)"},
        {"a code the table does not know: no host", Failure(ProbeOutcome::Failed, 12345, "isp.example"), 3,
         "Link down since 12:03:10: 3 probes failed (UnDoc'd Winsock code #12345)"},
        {"no host: no blank left over", Failure(ProbeOutcome::TimedOut, 10060, ""), 3,
         "Link down since 12:03:10: 3 probes failed (Winsock code #10060 conn timed out)"},
        {"unanswered: no code, the outcome's words", Failure(ProbeOutcome::ClosedUnanswered, 0, "isp.example"), 3,
         "Link down since 12:03:10: 3 probes failed (closed unanswered)"},
    };
    for (const Row &row : rows) {
        char cause[300];
        FormatOutageCause(cause, sizeof cause, row.first);
        char notice[400] = "stale";
        // The notice takes the cause as finished text, so it has to be formatted before this call.
        size_t length = FormatLinkDownNotice(notice, sizeof notice, "12:03:10", row.failed, cause);
        EXPECT_STREQ(notice, row.notice) << row.label;
        EXPECT_EQ(length, strlen(notice)) << row.label;
    }

    char notice[400];
    // A null clock or cause counts as an empty text; the fixed words around it stay.
    FormatLinkDownNotice(notice, sizeof notice, nullptr, 3, nullptr);
    EXPECT_STREQ(notice, "Link down since : 3 probes failed ()") << "missing texts";
    // The field is one byte longer than the size given: 19 characters fill 0 to 18, the terminator
    // is at 19, and the 'Z' at 20 shows a write past the end.
    std::vector<char> field(21, 'Z');
    EXPECT_EQ(FormatLinkDownNotice(field.data(), 20, "12:03:10", 3, "why"), 19u);
    EXPECT_EQ(std::string(field.data()), "Link down since 12:");
    EXPECT_EQ(field[20], 'Z') << "nothing past the field";
    char cause[8] = "stale";
    EXPECT_EQ(FormatOutageCause(cause, 0, Failure(ProbeOutcome::TimedOut, 10060, "h")), 0u);
    EXPECT_STREQ(cause, "stale") << "a field of no size is not touched";
}

TEST(LinkNotices, TheLogsLinkBackTellsWhenAndAfterHowLong)
{
    char notice[100];
    FormatLinkBackNotice(notice, sizeof notice, "12:07:22", (4 * 60 + 12) * kSecond);
    EXPECT_STREQ(notice, "Link back at 12:07:22 after 4 min 12 s");
    FormatLinkBackNotice(notice, sizeof notice, "00:00:12", 12 * kSecond);
    EXPECT_STREQ(notice, "Link back at 00:00:12 after 12 s");
    FormatLinkBackNotice(notice, sizeof notice, "23:59:59", (2 * 3600 + 5 * 60) * kSecond);
    EXPECT_STREQ(notice, "Link back at 23:59:59 after 2 h 5 min");
}

// The balloons say it plainly: who has not answered for how long, with no Winsock code.
TEST(LinkNotices, TheBalloonsSpeakPlainly)
{
    // A count of 1 selects "did not answer" and leaves the span out, even if some ticks are given,
    // as in the row with kSecond - 1. Larger counts tell the span in the same units as the
    // notices. An empty or null host becomes "the host", so the sentence still has a subject.
    struct Row {
        const char *label;
        const char *sinceMinute;
        const char *host;
        uint64_t silent;
        uint32_t failed;
        const char *balloon;
    } rows[] = {
        {"three probes a minute apart in all", "12:03", "example.com", 60 * kSecond, 3,
         "Link down since 12:03: example.com has not answered for 1 min (3 probes)."},
        {"the tenths dropped", "12:03", "example.com", 40 * kSecond + kSecond / 2, 3,
         "Link down since 12:03: example.com has not answered for 40 s (3 probes)."},
        {"a long row of failures", "23:59", "isp.example", (2 * 3600 + 5 * 60 + 9) * kSecond, 400,
         "Link down since 23:59: isp.example has not answered for 2 h 5 min (400 probes)."},
        {"one probe: no time between probes", "00:00", "127.0.0.1", 0, 1,
         "Link down since 00:00: 127.0.0.1 did not answer (1 probe)."},
        {"one probe, its tenths", "00:00", "127.0.0.1", kSecond - 1, 1,
         "Link down since 00:00: 127.0.0.1 did not answer (1 probe)."},
        {"no host", "12:03", "", 60 * kSecond, 3,
         "Link down since 12:03: the host has not answered for 1 min (3 probes)."},
        {"missing texts", nullptr, nullptr, 60 * kSecond, 3,
         "Link down since : the host has not answered for 1 min (3 probes)."},
    };
    for (const Row &row : rows) {
        char balloon[256] = "stale";
        size_t length =
            FormatLinkDownBalloon(balloon, sizeof balloon, row.sinceMinute, row.host, row.silent, row.failed);
        EXPECT_STREQ(balloon, row.balloon) << row.label;
        EXPECT_EQ(length, strlen(balloon)) << row.label;
    }

    struct Back {
        const char *label;
        const char *clock;
        uint64_t length;
        const char *balloon;
    } backs[] = {
        {"minutes and seconds", "12:05:10", (2 * 60 + 4) * kSecond, "Link back at 12:05:10, after 2 min 4 s down."},
        {"seconds", "00:00:12", 12 * kSecond, "Link back at 00:00:12, after 12 s down."},
        {"hours", "23:59:59", (2 * 3600 + 5 * 60) * kSecond, "Link back at 23:59:59, after 2 h 5 min down."},
        {"no clock", nullptr, 0, "Link back at , after 0 s down."},
    };
    for (const Back &back : backs) {
        char balloon[100] = "stale";
        size_t length = FormatLinkBackBalloon(balloon, sizeof balloon, back.clock, back.length);
        EXPECT_STREQ(balloon, back.balloon) << back.label;
        EXPECT_EQ(length, strlen(balloon)) << back.label;
    }

    // The balloon is cut by the same rule as the notice, at 19 characters with the terminator
    // after them.
    std::vector<char> field(21, 'Z');
    EXPECT_EQ(FormatLinkDownBalloon(field.data(), 20, "12:03", "example.com", 60 * kSecond, 3), 19u);
    EXPECT_EQ(std::string(field.data()), "Link down since 12:");
    EXPECT_EQ(field[20], 'Z') << "nothing past the field";
}

}  // namespace
