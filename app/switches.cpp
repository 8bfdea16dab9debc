/*
 * Reads a command line into a list of switches, divides such a list at its first /exit, and writes
 * the text that explains the switches. ParseCommandLine takes one word at a time from NextWord and
 * looks it up in kSwitchNames; SwitchOfNumber searches the same table by number, so a switch
 * without a row there is refused both as a word and as a number. Results travel in CommandLine
 * values, and nothing is kept between calls. A line that parses as Help or Unknown has a count of
 * 0, so its switches cannot be acted on by mistake.
 */
#include "app/switches.h"

#include "common/text_rules.h"

namespace {

struct SwitchName {
    const char *name;
    Switch which;
};
constexpr SwitchName kSwitchNames[] = {
    {"go", Switch::Go}, {"stop", Switch::Stop}, {"tray", Switch::Tray}, {"show", Switch::Show}, {"exit", Switch::Exit},
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies the next word into word (cut to size) and moves cursor past it; false when none is left.
bool NextWord(const char *&cursor, char *word, size_t size, bool &cut)
{
    while (*cursor != '\0' && IsSpace(*cursor))
        ++cursor;
    if (*cursor == '\0')
        return false;
    size_t length = 0;
    bool quoted = false;
    cut = false;
    // A quote may open or close in mid-word: /t"ra"y reads as /tray. One that is never closed
    // makes the rest of the text a single word.
    for (; *cursor != '\0' && (quoted || !IsSpace(*cursor)); ++cursor) {
        if (*cursor == '"') {
            quoted = !quoted;
            continue;
        }
        // One place is kept for the NUL. Characters beyond the room are still passed over, or the
        // tail of a long word would be read as the next word.
        if (length + 1 < size)
            word[length++] = *cursor;
        else
            cut = true;
    }
    word[length] = '\0';
    return true;
}

}  // namespace

bool SwitchOfNumber(unsigned long number, Switch &out)
{
    // Looked up, not cast: a number such as 0 or 6 gives false and leaves out untouched.
    for (const SwitchName &known : kSwitchNames) {
        if (static_cast<unsigned long>(known.which) == number) {
            out = known.which;
            return true;
        }
    }
    return false;
}

bool CommandLine::Has(Switch wanted) const
{
    for (size_t i = 0; i < count; ++i)
        if (switches[i] == wanted)
            return true;
    return false;
}

CommandLine SplitAfterFirstExit(const CommandLine &line, CommandLine &rest)
{
    CommandLine first = line;
    // rest must not be the same object as line, since it is emptied before line's switches are
    // read.
    rest = CommandLine{};
    rest.kind = line.kind;
    for (size_t i = 0; i < line.count; ++i) {
        if (line.switches[i] != Switch::Exit)
            continue;
        // Go, Exit, Show gives a first count of 2 and a rest of Show alone. Show also stays in
        // first's array beyond the count, so readers must stop at count.
        first.count = i + 1;
        for (size_t j = i + 1; j < line.count; ++j)
            rest.switches[rest.count++] = line.switches[j];
        break;
    }
    return first;
}

CommandLine ParseCommandLine(const char *arguments)
{
    CommandLine line;
    if (arguments == nullptr)
        return line;
    bool help = false;
    const char *cursor = arguments;
    char word[sizeof line.unknown];
    bool cut = false;
    while (NextWord(cursor, word, sizeof word, cut)) {
        if (word[0] == '\0')
            continue;  // "" stands for no word
        const bool marked = word[0] == '/' || word[0] == '-';
        // For a lone "/" this is the closing NUL, which matches no name, so the word ends up
        // Unknown.
        const char *name = word + 1;
        if (marked && !cut && name[0] == '?' && name[1] == '\0') {
            help = true;
            continue;
        }
        const SwitchName *found = nullptr;
        for (const SwitchName &known : kSwitchNames)
            if (marked && !cut && EqualsNoCase(name, known.name))
                found = &known;
        if (found == nullptr) {
            line.kind = CommandLine::Unknown;
            CopyField(line.unknown, word);
            line.count = 0;
            return line;
        }
        // Repeats count too: the seventeenth switch ends the reading, whatever it is.
        if (line.count == kMostSwitches) {
            line.kind = CommandLine::Unknown;
            line.unknown[0] = '\0';
            line.count = 0;
            return line;
        }
        line.switches[line.count++] = found->which;
    }
    if (help) {
        line.kind = CommandLine::Help;
        line.count = 0;
    }
    return line;
}

size_t FormatSwitchesBox(char *out, size_t size, const CommandLine &line)
{
    // The longest first line is 16 characters of label, 47 of the word and two line ends, 65 in
    // all. It stays empty for Help.
    char first[100] = "";
    if (line.kind == CommandLine::Unknown) {
        if (line.unknown[0] != '\0')
            FormatText(first, sizeof first, "Unknown switch: %s\n\n", line.unknown);
        else
            FormatText(first, sizeof first, "More than %u switches.\n\n", static_cast<unsigned>(kMostSwitches));
    }
    return FormatText(out, size,
                      "%sTetherPro32.exe [/go] [/stop] [/tray] [/show] [/exit]\n\n"
                      "/go\tstarts probing, as the Go button does\n"
                      "/stop\tstops probing, as the Stop button does\n"
                      "/tray\thides the window into the notification area\n"
                      "/show\tshows the window\n"
                      "/exit\tends the program\n"
                      "/?\tshows this list\n\n"
                      "When TetherPro32 is running already, the switches go to it and this start ends; "
                      "otherwise TetherPro32 starts and then does them, in the order given. "
                      "Switches after /exit start TetherPro32 afresh once the running copy has ended. "
                      "A switch may also begin with \"-\", in any case.\n\n"
                      "Exit codes: 0 done; 1 the running copy does not answer, refused the switches, "
                      "or did not end within 10 seconds of /exit; 2 an unknown switch.",
                      first);
}
