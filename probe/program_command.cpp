#include "probe/program_command.h"

#include <cstring>

#include "common/text_rules.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Longer than any name the settings hold: a text this long is not looked at.
constexpr size_t kMostNameChars = 1024;
constexpr const char kProgramExtension[] = ".exe";

// The line when the text starts with a quote: the quoted path and what follows, as written.
ProgramCommand QuotedCommandLine(const char *begin, size_t length, char *out, size_t size)
{
    const char *closing = static_cast<const char *>(memchr(begin + 1, '"', length - 1));
    if (closing == nullptr)
        return ProgramCommand::Refused;
    const char *path = begin + 1;
    while (path < closing && IsBlank(*path))
        ++path;
    if (path == closing)
        return ProgramCommand::Refused;  // "" names no program, whatever follows
    if (out == nullptr || size <= length)
        return ProgramCommand::Refused;  // never cut: a shorter line would name another program
    FormatText(out, size, "%.*s", static_cast<int>(length), begin);
    return ProgramCommand::Ready;
}

}  // namespace

ProgramCommand ProgramCommandLine(const char *named, char *out, size_t size, ProgramFileExists exists, void *context)
{
    if (out != nullptr && size > 0)
        out[0] = '\0';
    if (named == nullptr)
        return ProgramCommand::Nothing;
    const char *begin = named;
    while (IsBlank(*begin))
        ++begin;
    const char *end = begin + strlen(begin);
    while (end > begin && IsBlank(end[-1]))
        --end;
    const size_t length = static_cast<size_t>(end - begin);
    if (length == 0)
        return ProgramCommand::Nothing;
    if (*begin == '"')
        return QuotedCommandLine(begin, length, out, size);
    if (length + sizeof kProgramExtension > kMostNameChars)
        return ProgramCommand::Refused;

    // The beginnings, longest first: each ends before a blank that follows a non-blank, or at the
    // end. No file name holds a quote, so a beginning with one names none.
    const char *quote = static_cast<const char *>(memchr(begin, '"', length));
    for (const char *stop = quote != nullptr ? quote : end; stop > begin; --stop) {
        if (stop < end && !IsBlank(*stop))
            continue;
        if (IsBlank(stop[-1]))
            continue;
        const int programChars = static_cast<int>(stop - begin);
        char program[kMostNameChars];
        FormatText(program, sizeof program, "%.*s", programChars, begin);
        bool found = exists != nullptr && exists(program, context);
        if (!found) {
            FormatText(program, sizeof program, "%.*s%s", programChars, begin, kProgramExtension);
            found = exists != nullptr && exists(program, context);
        }
        if (!found)
            continue;
        const size_t programLength = strlen(program);
        const bool blank =
            memchr(program, ' ', programLength) != nullptr || memchr(program, '\t', programLength) != nullptr;
        const size_t argumentsLength = static_cast<size_t>(end - stop);
        const size_t needed = programLength + (blank ? 2 : 0) + argumentsLength;
        if (out == nullptr || size <= needed)
            return ProgramCommand::Refused;  // never cut: a shorter line would name another program
        FormatText(out, size, blank ? "\"%s\"%.*s" : "%s%.*s", program, static_cast<int>(argumentsLength), stop);
        return ProgramCommand::Ready;
    }
    return ProgramCommand::NotFound;
}
