#include "probe/program_command.h"

#include <cstring>

#include "common/text_rules.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ProgramCommand ProgramCommandLine(const char *named, char *out, size_t size)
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

    bool quote = false;
    if (*begin == '"') {
        const char *closing = static_cast<const char *>(memchr(begin + 1, '"', length - 1));
        if (closing == nullptr)
            return ProgramCommand::Refused;
        const char *path = begin + 1;
        while (path < closing && IsBlank(*path))
            ++path;
        if (path == closing)
            return ProgramCommand::Refused;  // "" names no program, whatever follows
    } else {
        if (memchr(begin, '"', length) != nullptr)
            return ProgramCommand::Refused;
        for (const char *c = begin; c < end; ++c)
            quote = quote || IsBlank(*c);
    }

    const size_t needed = length + (quote ? 2 : 0);
    if (out == nullptr || size <= needed)
        return ProgramCommand::Refused;  // never cut: a shorter line would name another program
    const int shown = static_cast<int>(length);
    if (quote)
        FormatText(out, size, "\"%.*s\"", shown, begin);
    else
        FormatText(out, size, "%.*s", shown, begin);
    return ProgramCommand::Ready;
}
