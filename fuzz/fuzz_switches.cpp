// The command line's switches: the words read as the rule says, worked out another way, and the
// box's text into fields of every size, never past the field.
#include "fuzz/fuzz_support.h"

#include "app/switches.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words, quotes taken off and empty ones dropped.
std::vector<std::string> WordsOf(const std::string &text)
{
    // A quote opens a word as well as hiding blanks, so "/go /stop" inside one pair of quotes
    // stays one word with its blank, and a lone pair of quotes gives an empty word that is
    // dropped. An unclosed quote runs to the end of the text.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (!quoted && IsSpace(c)) {
            if (inWord && !word.empty())
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"')
            quoted = !quoted;
        else
            word += c;
    }
    if (inWord && !word.empty())
        words.push_back(word);
    return words;
}

// The switch number of a word, 0 for none, -1 for help.
int NumberOf(const std::string &word)
{
    // A lone "/" or "-" is no switch, and neither is a word without one of them in front.
    if (word.size() < 2 || (word[0] != '/' && word[0] != '-'))
        return 0;
    // Case does not count: "/STOP" and "-stop" both give 2, the place in names plus one.
    const std::string name = LowerAscii(word.substr(1));
    const char *const names[] = {"go", "stop", "tray", "show", "exit"};
    for (int i = 0; i < 5; ++i)
        if (name == names[i])
            return i + 1;
    return name == "?" ? -1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t room = in.ConsumeIntegralInRange<size_t>(0, 1300);
    HeapText arguments(in.ConsumeRemainingBytesAsString());

    const CommandLine line = ParseCommandLine(arguments.c_str());

    std::vector<int> expected;
    bool help = false;
    bool unknown = false;
    std::string firstUnknown;
    for (const std::string &word : WordsOf(arguments.text())) {
        int number = NumberOf(word);
        if (number == 0) {
            unknown = true;
            firstUnknown = word;
            // The first unknown word ends the reading, so nothing after it can change the result.
            break;
        }
        if (number < 0) {
            help = true;
        } else if (expected.size() == kMostSwitches) {
            // One switch too many is reported like an unknown word but with no word to name:
            // firstUnknown stays empty, and line.unknown must be empty too.
            unknown = true;
            break;
        } else {
            expected.push_back(number);
        }
    }
    // Unknown outranks help, even help asked for earlier: "/? /bogus" is Unknown. Help outranks
    // the switches around it, so "/go /?" must give a count of 0.
    if (unknown) {
        FUZZ_CHECK(line.kind == CommandLine::Unknown);
        FUZZ_CHECK(line.count == 0);
        FUZZ_CHECK(std::string(line.unknown) == CutTo(firstUnknown, sizeof line.unknown));
    } else if (help) {
        FUZZ_CHECK(line.kind == CommandLine::Help);
        FUZZ_CHECK(line.count == 0);
    } else {
        FUZZ_CHECK(line.kind == CommandLine::Run);
        FUZZ_CHECK(line.count == expected.size());
        for (size_t i = 0; i < line.count && i < expected.size(); ++i)
            FUZZ_CHECK(static_cast<int>(line.switches[i]) == expected[i]);
    }

    Field box(room);
    size_t written = FormatSwitchesBox(box.data(), box.size(), line);
    CheckWritten(box, written);
    return 0;
}
