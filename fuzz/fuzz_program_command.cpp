// The program action's command line, into fields of every size: never past the field, and when a
// line is made, the program it starts is the one the text names, as the platform reads the line.
#include "fuzz/fuzz_support.h"

#include "probe/program_command.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string &text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The program a command line starts, as the platform splits it: the quoted part when it opens
// with a quote, else the text up to the first blank.
std::string ProgramOf(const std::string &line)
{
    if (!line.empty() && line[0] == '"')
        return line.substr(1, line.find('"', 1) - 1);
    size_t blank = line.find_first_of(" \t");
    return line.substr(0, blank);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t room = in.ConsumeIntegralInRange<size_t>(0, 300);
    HeapText named(in.ConsumeRemainingBytesAsString());

    Field out(room);
    ProgramCommand result = ProgramCommandLine(named.c_str(), out.data(), out.size());
    FUZZ_CHECK(out.CanaryIntact());
    FUZZ_CHECK(room == 0 || out.Terminated());

    const std::string text = Trimmed(named.text());
    const bool quoted = !text.empty() && text[0] == '"';
    const size_t closing = quoted ? text.find('"', 1) : std::string::npos;
    // The program the text names, by the rule's other road; empty when it names none for certain.
    std::string program;
    if (quoted && closing != std::string::npos)
        program = text.substr(1, closing - 1);
    else if (!quoted && text.find('"') == std::string::npos)
        program = text;
    const bool malformed = !text.empty() && Trimmed(program).empty();

    switch (result) {
    case ProgramCommand::Nothing:
        FUZZ_CHECK(text.empty());
        FUZZ_CHECK(room == 0 || out.text().empty());
        break;
    case ProgramCommand::Refused:
        FUZZ_CHECK(!text.empty());
        FUZZ_CHECK(room == 0 || out.text().empty());
        // Refused only when the text names no one program, or its line does not fit whole.
        if (!malformed) {
            size_t needed = text.size() + (!quoted && text.find_first_of(" \t") != std::string::npos ? 2 : 0);
            FUZZ_CHECK(needed + 1 > room);
        }
        break;
    case ProgramCommand::Ready: {
        FUZZ_CHECK(!malformed);
        const std::string line = out.text();
        FUZZ_CHECK(ProgramOf(line) == program);
        if (quoted)
            FUZZ_CHECK(line == text);  // the arguments kept as written
        else
            FUZZ_CHECK(line == program || line == "\"" + program + "\"");
        break;
    }
    }
    return 0;
}
