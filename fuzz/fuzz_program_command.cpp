// The program action's command line, into fields of every size: never past the field, and when a
// line is made, the program it starts is the longest beginning of the text that names a file, as
// the platform reads the line, with the rest of the text as its arguments.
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

// The files that exist: a name does when its bytes' sum leaves the remainder chosen by the input.
struct Files {
    unsigned modulus;
    unsigned remainder;
    std::vector<std::pair<std::string, bool>> asked;  // in the order the rule asked
};

bool Exists(const char *name, void *context)
{
    Files &files = *static_cast<Files *>(context);
    unsigned sum = 0;
    for (const char *c = name; *c != '\0'; ++c)
        sum += static_cast<unsigned char>(*c);
    const bool exists = sum % files.modulus == files.remainder;
    files.asked.emplace_back(name, exists);
    return exists;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t room = in.ConsumeIntegralInRange<size_t>(0, 300);
    Files files;
    files.modulus = in.ConsumeIntegralInRange<unsigned>(1, 8);
    files.remainder = in.ConsumeIntegralInRange<unsigned>(0, files.modulus - 1);
    HeapText named(in.ConsumeRemainingBytesAsString());

    Field out(room);
    ProgramCommand result = ProgramCommandLine(named.c_str(), out.data(), out.size(), Exists, &files);
    FUZZ_CHECK(out.CanaryIntact());
    FUZZ_CHECK(room == 0 || out.Terminated());

    const std::string text = Trimmed(named.text());
    const bool quoted = !text.empty() && text[0] == '"';
    const size_t closing = quoted ? text.find('"', 1) : std::string::npos;
    const bool malformed = quoted && (closing == std::string::npos || Trimmed(text.substr(1, closing - 1)).empty());
    // Every name asked of an unquoted text is a beginning of it ended at a blank or at the end, as it
    // is or with ".exe"; only the last may have been found, and it is the one the line runs.
    if (quoted)
        FUZZ_CHECK(files.asked.empty());
    std::vector<size_t> beginnings;  // the length of the text's beginning each name was made from
    for (size_t i = 0; i < files.asked.size(); ++i) {
        const std::string &name = files.asked[i].first;
        const bool exe = name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
        const bool plain =
            text.compare(0, name.size(), name) == 0 && (name.size() == text.size() || IsBlank(text[name.size()]));
        const bool withExe = exe && text.compare(0, name.size() - 4, name, 0, name.size() - 4) == 0 &&
            (name.size() - 4 == text.size() || IsBlank(text[name.size() - 4]));
        FUZZ_CHECK(plain || withExe);
        FUZZ_CHECK(name.find('"') == std::string::npos);
        FUZZ_CHECK(!name.empty() && !IsBlank(name.back()));
        if (i + 1 < files.asked.size())
            FUZZ_CHECK(!files.asked[i].second);
        beginnings.push_back(plain ? name.size() : name.size() - 4);
        if (i > 0)
            FUZZ_CHECK(beginnings[i] <= beginnings[i - 1]);  // longest first
    }
    const bool found = !files.asked.empty() && files.asked.back().second;

    switch (result) {
    case ProgramCommand::Nothing:
        FUZZ_CHECK(text.empty());
        FUZZ_CHECK(room == 0 || out.text().empty());
        break;
    case ProgramCommand::NotFound:
        FUZZ_CHECK(!text.empty() && !quoted && !found);
        FUZZ_CHECK(room == 0 || out.text().empty());
        break;
    case ProgramCommand::Refused:
        FUZZ_CHECK(!text.empty());
        FUZZ_CHECK(room == 0 || out.text().empty());
        // Refused only when the text names no one program, or its line does not fit whole.
        if (quoted && !malformed)
            FUZZ_CHECK(text.size() + 1 > room);
        if (!quoted)
            FUZZ_CHECK(found || text.size() + 5 > 1024);  // found, or too long to look at
        break;
    case ProgramCommand::Ready: {
        FUZZ_CHECK(!malformed);
        const std::string line = out.text();
        if (quoted) {
            FUZZ_CHECK(line == text);  // the arguments kept as written
            break;
        }
        FUZZ_CHECK(found);
        const std::string &program = files.asked.back().first;
        FUZZ_CHECK(ProgramOf(line) == program);
        const std::string arguments = text.substr(beginnings.back());
        const bool blank = program.find_first_of(" \t") != std::string::npos;
        FUZZ_CHECK(line == (blank ? "\"" + program + "\"" : program) + arguments);
        break;
    }
    }
    return 0;
}
