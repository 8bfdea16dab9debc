// The command line of the program the failure policy runs: exactly the program named, a path with
// blanks quoted, a quoted path's arguments kept, and nothing run when the text cannot say which.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/program_command.h"

namespace {

const char *Name(ProgramCommand command)
{
    switch (command) {
    case ProgramCommand::Ready:
        return "Ready";
    case ProgramCommand::Nothing:
        return "Nothing";
    case ProgramCommand::Refused:
        return "Refused";
    }
    return "?";
}

TEST(ProgramCommandLine, StartsExactlyTheProgramNamed)
{
    struct Row {
        const char *label;
        std::string named;
        ProgramCommand result;
        std::string line;
    };
    const Row rows[] = {
        {"a path with blanks is one program", "C:\\Program Files\\My Dialer\\dial.exe", ProgramCommand::Ready,
         "\"C:\\Program Files\\My Dialer\\dial.exe\""},
        {"a path without blanks as it is", "C:\\tools\\redial.exe", ProgramCommand::Ready, "C:\\tools\\redial.exe"},
        {"a bare name as it is", "redial.exe", ProgramCommand::Ready, "redial.exe"},
        {"an unquoted text is the path as a whole, blanks and all", "redial.exe /now", ProgramCommand::Ready,
         "\"redial.exe /now\""},
        {"a tab is a blank", "C:\\my\ttools\\x.exe", ProgramCommand::Ready, "\"C:\\my\ttools\\x.exe\""},
        {"blanks at the ends dropped", " \t C:\\Program Files\\x.exe \t ", ProgramCommand::Ready,
         "\"C:\\Program Files\\x.exe\""},
        {"a quoted path keeps its arguments as written", "\"C:\\Program Files\\x.exe\"  /a \"b c\"",
         ProgramCommand::Ready, "\"C:\\Program Files\\x.exe\"  /a \"b c\""},
        {"a quoted path alone", "\"C:\\Program Files\\x.exe\"", ProgramCommand::Ready, "\"C:\\Program Files\\x.exe\""},
        {"blanks before the quote dropped", "   \"C:\\x.exe\" /a", ProgramCommand::Ready, "\"C:\\x.exe\" /a"},
        {"arguments right after the quote", "\"C:\\x.exe\"/a", ProgramCommand::Ready, "\"C:\\x.exe\"/a"},
        {"empty", "", ProgramCommand::Nothing, ""},
        {"only blanks", " \t  ", ProgramCommand::Nothing, ""},
        {"an unclosed quote", "\"C:\\Program Files\\x.exe /a", ProgramCommand::Refused, ""},
        {"a lone quote", "\"", ProgramCommand::Refused, ""},
        {"an empty quoted path", "\"\" /a", ProgramCommand::Refused, ""},
        {"a quoted path of blanks", "\"  \" /a", ProgramCommand::Refused, ""},
        {"a quote inside an unquoted path", "C:\\x.exe \"a b\"", ProgramCommand::Refused, ""},
        {"a quote at the end of an unquoted path", "C:\\x.exe\"", ProgramCommand::Refused, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<char> out(300, 'Z');
        ProgramCommand result = ProgramCommandLine(row.named.c_str(), out.data(), out.size());
        EXPECT_STREQ(Name(result), Name(row.result));
        EXPECT_EQ(std::string(out.data()), row.line);
    }
}

TEST(ProgramCommandLine, ALineThatDoesNotFitIsRefusedNotCut)
{
    // The longest name the settings hold, with a blank: two quotes more than the name.
    std::string named = std::string(127, 'a') + " " + std::string(127, 'b');
    std::string quoted = "\"" + named + "\"";
    for (size_t size : {quoted.size() + 1, quoted.size(), quoted.size() - 1, size_t{1}, size_t{0}}) {
        SCOPED_TRACE(size);
        std::vector<char> out(size + 1, 'Z');
        ProgramCommand result = ProgramCommandLine(named.c_str(), out.data(), size);
        EXPECT_EQ(out[size], 'Z') << "wrote past the field";
        if (size > quoted.size()) {
            EXPECT_STREQ(Name(result), "Ready");
            EXPECT_EQ(std::string(out.data()), quoted);
        } else {
            EXPECT_STREQ(Name(result), "Refused");
            if (size > 0) {
                EXPECT_EQ(out[0], '\0');
            }
        }
    }
    EXPECT_STREQ(Name(ProgramCommandLine(nullptr, nullptr, 0)), "Nothing");
    EXPECT_STREQ(Name(ProgramCommandLine("x.exe", nullptr, 0)), "Refused");
}

}  // namespace
