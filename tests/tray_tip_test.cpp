// The notification-area icon's tip: each state in its words, and every text within the 127
// characters the icon record holds, however long the host, the counts or the failure text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "report/tray_tip.h"

namespace {

// Compares formatted tips with whole expected texts, so a change in wording, line order or cutting
// shows as a failing row. Probing and Stopped build facts from fixed values, and a test then
// changes the fields it is about. Tip formats those facts into a guarded field and hands back the
// text, which is held against a table or against a shortened copy of the full tip. The last test
// checks separately how a failure code becomes words.
TrayTipFacts Probing(const char *host, int32_t failures = 0, const char *failureText = "")
{
    TrayTipFacts facts;
    facts.probing = true;
    facts.host = host;
    facts.onlineTime = "00:12:34";
    facts.sent = 12;
    facts.received = 11;
    facts.failures = failures;
    facts.failureText = failureText;
    facts.secondsToNextProbe = 42;
    return facts;
}

TrayTipFacts Stopped(const char *host)
{
    // Only the flag differs from Probing: secondsToNextProbe is still 42, so a stopped tip without
    // a countdown shows that the formatter left it out.
    TrayTipFacts facts = Probing(host);
    facts.probing = false;
    return facts;
}

std::string Tip(const TrayTipFacts &facts, size_t size = 128)
{
    // One character more than the formatter is told of. It must still be Z afterwards, which
    // catches a terminator written at field[size].
    std::vector<char> field(size + 1, 'Z');
    size_t length = FormatTrayTip(field.data(), size, facts);
    EXPECT_EQ(field[size], 'Z') << "wrote past the field";
    std::string text(field.data());
    // The returned length leaves out the terminator, and for a cut tip it is the length after
    // cutting.
    EXPECT_EQ(length, text.size());
    return text;
}

TEST(TrayTip, EachStateInItsWords)
{
    const std::string hundred(100, 'h');
    const std::string longFailure =
        "a failure text far longer than any tip could ever hold whole, even one of 127 characters on three lines";
    // The host line takes 8 + 81 characters, the counts 24, the countdown 12, and two line breaks
    // bring it to 127.
    const std::string fits(81, 'w');  // with the other lines: 127 characters
    const std::string oneLonger = fits + "x";
    TrayTipFacts down = Probing("isp.net", 3, "conn refused by host");
    down.downSince = "12:03:10";
    TrayTipFacts stoppedDown = down;
    stoppedDown.probing = false;
    TrayTipFacts downUnfailing = Probing("isp.net");
    downUnfailing.downSince = "12:03:10";
    TrayTipFacts huge = Probing("host.example");
    huge.onlineTime = "596523:14:07";
    // The longest values for their types: 11 characters with the sign here, and 10 digits for the
    // countdown.
    huge.sent = INT32_MIN;
    huge.received = INT32_MAX;
    huge.secondsToNextProbe = UINT32_MAX;
    TrayTipFacts nulls = Probing(nullptr, 1, nullptr);
    // Without a clock text the counts line keeps its leading blank, as the last row expects.
    nulls.onlineTime = nullptr;
    struct Row {
        const char *label;
        TrayTipFacts facts;
        std::string tip;
    } rows[] = {
        {"probing, counting down", Probing("host.example"),
         "Probing host.example\n00:12:34 sent 12 rcvd 11\nnext in 42 s"},
        {"stopped: no next probe", Stopped("host.example"), "Stopped host.example\n00:12:34 sent 12 rcvd 11"},
        {"failures counting: the last one's text", Probing("isp.net", 2, "host not found"),
         "Probing isp.net\n00:12:34 sent 12 rcvd 11\nfailed: host not found"},
        {"failures without a code", Probing("isp.net", 1, ""), "Probing isp.net\n00:12:34 sent 12 rcvd 11\nfailed"},
        {"stopped with failures counted: no failure line",
         [] {
             // Count and text are both set, so the row proves that a stopped tip passes over them.
             TrayTipFacts f = Probing("isp.net", 3, "host not found");
             f.probing = false;
             return f;
         }(),
         "Stopped isp.net\n00:12:34 sent 12 rcvd 11"},
        {"no host", Probing(""), "Probing\n00:12:34 sent 12 rcvd 11\nnext in 42 s"},
        {"a host that just fits: 127 characters whole", Probing(fits.c_str()),
         "Probing " + fits + "\n00:12:34 sent 12 rcvd 11\nnext in 42 s"},
        {"a host one longer is cut with ..", Probing(oneLonger.c_str()),
         "Probing " + std::string(79, 'w') + "..\n00:12:34 sent 12 rcvd 11\nnext in 42 s"},
        {"a 100-character host", Probing(hundred.c_str()),
         "Probing " + std::string(79, 'h') + "..\n00:12:34 sent 12 rcvd 11\nnext in 42 s"},
        {"a stopped tip leaves the host more room", Stopped(hundred.c_str()),
         "Stopped " + std::string(92, 'h') + "..\n00:12:34 sent 12 rcvd 11"},
        {"a long host and a long failure: the host keeps its least", Probing(hundred.c_str(), 4, longFailure.c_str()),
         "Probing hhhhhh..\n00:12:34 sent 12 rcvd 11\nfailed: " + longFailure.substr(0, 75) + ".."},
        {"a short host leaves the failure text what it does not need", Probing("isp", 4, longFailure.c_str()),
         "Probing isp\n00:12:34 sent 12 rcvd 11\nfailed: " + longFailure.substr(0, 80) + ".."},
        {"the link down: since when, before the failure", down,
         "Probing isp.net\n00:12:34 sent 12 rcvd 11\ndown since 12:03:10\nfailed: conn refused by host"},
        {"the link down without a failure counting", downUnfailing,
         "Probing isp.net\n00:12:34 sent 12 rcvd 11\ndown since 12:03:10\nnext in 42 s"},
        {"stopped: the link is not told down", stoppedDown, "Stopped isp.net\n00:12:34 sent 12 rcvd 11"},
        {"control characters show as blanks", Probing("a\tb\nc\rd"),
         "Probing a b c d\n00:12:34 sent 12 rcvd 11\nnext in 42 s"},
        {"missing texts", nulls, "Probing\n sent 12 rcvd 11\nfailed"},
    };
    // The cut rows all come to 127 characters. A probing host has 81 places, 79 letters and the
    // dots; a stopped one also gets the countdown's 12 and its line break, hence 92 and the dots.
    // With both texts long, the host keeps 8 places and the failure gets 75 and the dots. The host
    // isp needs 5 places fewer, so the failure grows to 80.
    for (const Row &row : rows) {
        std::string tip = Tip(row.facts);
        EXPECT_EQ(tip, row.tip) << row.label;
        EXPECT_LE(tip.size(), kTrayTipMost) << row.label;
    }

    EXPECT_EQ(Tip(Probing(fits.c_str())).size(), 127u) << "the record's whole room is used";

    // Whatever the counts and the clock hold, the tip stays in its record and says what it is.
    std::string tip = Tip(huge);
    EXPECT_LE(tip.size(), kTrayTipMost) << tip;
    // A search back from position 0 can match only at the very start, so this asks whether the tip
    // begins with the word.
    EXPECT_EQ(tip.rfind("Probing", 0), 0u) << tip;
    EXPECT_NE(tip.find("-2147483648"), std::string::npos) << tip;
}

TEST(TrayTip, SmallerFieldsAreCutAndTerminated)
{
    const TrayTipFacts facts = Probing("host.example");
    const std::string whole = Tip(facts);
    // 20 characters of host line, 24 of counts, 12 of countdown and two line breaks. The sizes
    // below are chosen around this 58, so the test stops if it is off.
    ASSERT_EQ(whole.size(), 58u) << whole;
    // One place goes to the terminator: size 1 gives an empty text, 30 ends right after the clock,
    // and 58 loses just the final s. No dots mark these cuts.
    for (size_t size : {1u, 2u, 8u, 30u, 58u}) {
        std::string tip = Tip(facts, size);
        EXPECT_EQ(tip, whole.substr(0, size - 1)) << size;
    }
    EXPECT_EQ(Tip(facts, 59), whole) << "a field with room for it all holds it all";
    EXPECT_EQ(Tip(facts, 200), whole) << "a larger field holds no more than the record";
    char none[1] = {'Z'};
    // Size 0 has no room even for a terminator, so nothing may be written.
    EXPECT_EQ(FormatTrayTip(none, 0, facts), 0u);
    EXPECT_EQ(none[0], 'Z') << "a field of no size is not touched";
    EXPECT_EQ(FormatTrayTip(nullptr, 64, facts), 0u);
}

TEST(TrayTip, TheLastFailureInAFewWords)
{
    // A code with no words of its own comes out as "error" and the code, 0 included; an empty or
    // null code gives an empty text.
    struct Row {
        const char *code;
        const char *text;
    } rows[] = {
        {"10061", "conn refused by host"},
        {"11001", "host not found"},
        {"10060", "conn timed out"},
        {"12345", "error 12345"},
        {"0", "error 0"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Row &row : rows) {
        // The old content makes the empty rows count: they pass only if the function writes a
        // terminator even when there is nothing to say.
        char text[64] = "stale";
        ShortFailureText(text, sizeof text, row.code);
        EXPECT_STREQ(text, row.text) << (row.code != nullptr ? row.code : "(none)");
    }
    char small[6];
    // Six places hold 5 characters and the terminator. The result is the length written, not the
    // 20 of the full text, and the blank at the cut stays.
    EXPECT_EQ(ShortFailureText(small, sizeof small, "10061"), 5u);
    EXPECT_STREQ(small, "conn ");
}

}  // namespace
