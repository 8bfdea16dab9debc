// The command line's switches: which words are switches, their order, and what makes a line
// Help or Unknown. Built natively too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/switches.h"

namespace {

// Parses argument strings and compares the outcome as one flat text, such as "run go stop" or
// "unknown [/nap]", so a single equality covers the kind, the switches with their order, and the
// offending word. ParseCommandLine produces the CommandLine that the other calls take:
// FormatSwitchesBox turns it into the message text, and SplitAfterFirstExit divides it in two. A
// line is taken whole or not at all, so a Help or Unknown result is expected to carry no switches.
std::string Spelled(const CommandLine &line)
{
    // Indexed by the numeric value of Switch, so the order must follow the numbers 1 to 5, with
    // index 0 as a filler. A switch numbered 6 needs a seventh name here, or the lookup below
    // reads past the array.
    static const char *const kNames[] = {"none", "go", "stop", "tray", "show", "exit"};
    std::string text = line.kind == CommandLine::Run ? "run" : line.kind == CommandLine::Help ? "help" : "unknown";
    // Runs for every kind, not just Run: if "/go /?" still counted its first switch, it would
    // spell "help go" and fail its row.
    for (size_t i = 0; i < line.count; ++i)
        text += std::string(" ") + kNames[static_cast<unsigned>(line.switches[i])];
    // The brackets show where the word begins and ends, so a blank kept from inside quotes is
    // visible in the comparison.
    if (line.kind == CommandLine::Unknown)
        text += std::string(" [") + line.unknown + "]";
    return text;
}

TEST(CommandLineSwitches, ReadInOrderInAnyCaseWithEitherMark)
{
    // The arguments go in without a program name. The rows fix the precedence: an unknown word
    // beats help, and help beats switches, wherever they stand in the line.
    struct Row {
        const char *label;
        const char *arguments;
        const char *read;
    } rows[] = {
        {"nothing", "", "run"},
        {"blanks only", "  \t \r\n", "run"},
        {"one switch", "/go", "run go"},
        {"each switch", "/go /stop /tray /show /exit", "run go stop tray show exit"},
        {"in any case", "/GO /Tray -EXIT", "run go tray exit"},
        {"a dash as the mark", "-go -stop", "run go stop"},
        {"order kept, repeats kept", "/tray /go /tray", "run tray go tray"},
        {"tabs and several blanks between", "\t/go   \t/tray ", "run go tray"},
        {"quotes taken off", "\"/go\" \"-tray\"", "run go tray"},
        {"an empty quoted word is skipped", "\"\" /go", "run go"},
        {"help", "/?", "help"},
        {"help with a dash", "-?", "help"},
        {"help wins over switches", "/go /?", "help"},
        {"an unknown switch", "/bogus", "unknown [/bogus]"},
        {"an unknown word decides over help", "/? /bogus", "unknown [/bogus]"},
        {"unknown after known ones: nothing is done", "/go /tray /nap", "unknown [/nap]"},
        {"no mark", "go", "unknown [go]"},
        {"a mark alone", "/", "unknown [/]"},
        {"two marks", "//go", "unknown [//go]"},
        {"double dash", "--go", "unknown [--go]"},
        {"run together", "/go/tray", "unknown [/go/tray]"},
        {"a switch with more after it", "/gone", "unknown [/gone]"},
        {"a quoted blank stays in the word", "\"/go /tray\"", "unknown [/go /tray]"},
        {"an unclosed quote runs to the end", "\"/go /tray", "unknown [/go /tray]"},
        {"a path, as a shortcut might pass", "C:\\file.txt", "unknown [C:\\file.txt]"},
        {"help spelled out is no switch", "/help", "unknown [/help]"},
        {"a long word is cut in the box", "/goooooooooooooooooooooooooooooooooooooooooooooooooooo",
         "unknown [/gooooooooooooooooooooooooooooooooooooooooooooo]"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Spelled(ParseCommandLine(row.arguments)), row.read) << row.label;
    // A null pointer is a case apart from the empty string in the table, and both must give a Run
    // line without switches.
    EXPECT_EQ(Spelled(ParseCommandLine(nullptr)), "run") << "no command line at all";
}

TEST(CommandLineSwitches, AtMostSixteen)
{
    // Each piece ends in a blank, so a seventeenth switch can be appended directly below.
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "/go ";
    CommandLine line = ParseCommandLine(sixteen.c_str());
    EXPECT_EQ(line.kind, CommandLine::Run);
    EXPECT_EQ(line.count, 16u);
    // One switch too many discards the sixteen before it as well, instead of running those that
    // fit.
    line = ParseCommandLine((sixteen + "/go").c_str());
    EXPECT_EQ(line.kind, CommandLine::Unknown);
    EXPECT_EQ(line.count, 0u) << "nothing is done";
    // No single word is to blame here. The empty text goes with the box's "More than 16 switches."
    // opening, where a bad word gives "Unknown switch: " and the word.
    EXPECT_STREQ(line.unknown, "");
    char box[1200];
    FormatSwitchesBox(box, sizeof box, line);
    // rfind with position 0 can match only at the start, so comparing with 0 means "begins with".
    EXPECT_EQ(std::string(box).rfind("More than 16 switches.\n\n", 0), 0u) << box;
}

TEST(CommandLineSwitches, TheBoxListsEverySwitch)
{
    char box[1200];
    FormatSwitchesBox(box, sizeof box, ParseCommandLine("/?"));
    // Copied because the box is filled again below, where this text is the expected tail.
    const std::string help = box;
    EXPECT_NE(help.find("Exit codes: 0 done; 1 "), std::string::npos) << help;
    EXPECT_EQ(help.rfind("TetherPro32.exe [/go] [/stop] [/tray] [/show] [/exit]\n\n", 0), 0u) << help;
    // The line end before and the tab after tie each match to the switch's own line in the list;
    // the usage line's "[/go]" would not satisfy it.
    for (const char *listed : {"\n/go\t", "\n/stop\t", "\n/tray\t", "\n/show\t", "\n/exit\t", "\n/?\t"})
        EXPECT_NE(help.find(listed), std::string::npos) << listed;

    FormatSwitchesBox(box, sizeof box, ParseCommandLine("/go /bogus"));
    EXPECT_EQ(std::string(box), "Unknown switch: /bogus\n\n" + help);

    // The usage text is longer than this, so 20 bytes hold 19 characters and the terminator, and
    // the return value counts what was kept.
    char small[20];
    EXPECT_EQ(FormatSwitchesBox(small, sizeof small, ParseCommandLine("/?")), 19u) << "cut to the field";
}

// A second start hands the running copy what comes up to its first /exit, and runs itself with the
// rest once that copy has ended.
TEST(CommandLineSwitches, SplitAfterTheFirstExit)
{
    struct Row {
        const char *label;
        const char *arguments;
        const char *sent;
        const char *rest;
    } rows[] = {
        {"no switches", "", "run", "run"},
        {"no exit: all are sent", "/go /tray", "run go tray", "run"},
        {"exit alone", "/exit", "run exit", "run"},
        {"exit last", "/stop /exit", "run stop exit", "run"},
        {"exit, then go: a fresh start goes", "/exit /go", "run exit", "run go"},
        {"only the first exit splits", "/go /exit /tray /exit /go", "run go exit", "run tray exit go"},
    };
    for (const Row &row : rows) {
        // Filled by the call below. Without an /exit, or with nothing after it, it must come back
        // as a Run line with no switches, spelled "run".
        CommandLine rest;
        // The exit itself belongs to the sent half. "/go /exit /tray /exit /go" gives "go exit" to
        // send and "tray exit go" to keep, the second exit staying unsplit.
        CommandLine sent = SplitAfterFirstExit(ParseCommandLine(row.arguments), rest);
        EXPECT_EQ(Spelled(sent), row.sent) << row.label;
        EXPECT_EQ(Spelled(rest), row.rest) << row.label;
    }
}

TEST(CommandLineSwitches, OnlyTheFiveNumbersAreSwitches)
{
    struct Row {
        unsigned long number;
        bool known;
    } rows[] = {{0, false}, {1, true},  {2, true},    {3, true},        {4, true},
                {5, true},  {6, false}, {255, false}, {0x10001, false}, {0xFFFFFFFFul, false}};
    for (const Row &row : rows) {
        Switch which = Switch::Go;
        EXPECT_EQ(SwitchOfNumber(row.number, which), row.known) << row.number;
        if (row.known) {
            EXPECT_EQ(static_cast<unsigned long>(which), row.number);
        }
    }
    CommandLine line = ParseCommandLine("/show /exit");
    EXPECT_TRUE(line.Has(Switch::Exit));
    EXPECT_FALSE(line.Has(Switch::Go));
}

}  // namespace
