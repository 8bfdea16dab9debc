// The command line of the program the failure policy runs: exactly the program named, the longest
// beginning of the text that names a file with the rest its arguments, a path with blanks quoted, a
// quoted path's arguments kept, and nothing run when the text cannot say which or names no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/program_command.h"

namespace {

// Turns a result into text so that a failed comparison prints a word instead of a bare enum value.
// There is no default case, which lets a compiler warn when an enumerator is added and not named
// here.
const char *Name(ProgramCommand command)
{
    switch (command) {
    case ProgramCommand::Ready: return "Ready";
    case ProgramCommand::Nothing: return "Nothing";
    case ProgramCommand::Refused: return "Refused";
    case ProgramCommand::NotFound: return "NotFound";
    }
    return "?";
}

// The files that exist, by name as the rule asks for them.
using FileSet = std::vector<std::string>;
// The callback through which ProgramCommandLine asks whether a file exists, so the answers do not
// depend on the disk. Names match exactly, case included, and context must point to a FileSet
// because the cast is unchecked.
bool InSet(const char *name, void *context)
{
    const FileSet &files = *static_cast<const FileSet *>(context);
    for (const std::string &file : files)
        if (file == name)
            return true;
    return false;
}

// Text that does not start with a quote is tried from its whole length down, shortened at blanks,
// and each beginning is asked for as it is and then with ".exe". For "C:\My Tools\x.exe a b" the
// whole text fails both ways, then "C:\My Tools\x.exe a" is found with ".exe" added, ahead of the
// shorter x.exe, and " b" stays as the argument. Quotes are added only around a name that holds a
// blank.
TEST(ProgramCommandLine, StartsExactlyTheProgramNamed)
{
    const std::string dialer = "C:\\Program Files\\My Dialer\\dial.exe";
    struct Row {
        const char *label;
        std::string named;
        // Empty for the rows with a usable quoted path, which come out Ready all the same: the
        // quotes already say where the path ends, so no file has to be found.
        FileSet files;
        ProgramCommand result;
        // Empty for each result but Ready, so that a failure leaves no part of a command in the
        // field.
        std::string line;
    };
    const Row rows[] = {
        {"a path with blanks is one program, quoted",
         dialer,
         {dialer, "C:\\Program.exe"},
         ProgramCommand::Ready,
         "\"" + dialer + "\""},
        {"its arguments after it, though C:\\Program.exe exists",
         dialer + " /x",
         {dialer, "C:\\Program.exe"},
         ProgramCommand::Ready,
         "\"" + dialer + "\" /x"},
        {"a plain name and its argument",
         "rasdial.exe MyISP",
         {"rasdial.exe"},
         ProgramCommand::Ready,
         "rasdial.exe MyISP"},
        {"a path without blanks and its arguments",
         "C:\\windows\\system32\\cmd.exe /c exit",
         {"C:\\windows\\system32\\cmd.exe"},
         ProgramCommand::Ready,
         "C:\\windows\\system32\\cmd.exe /c exit"},
        {"a quoted argument",
         "C:\\tools\\redial.exe \"My ISP\"",
         {"C:\\tools\\redial.exe"},
         ProgramCommand::Ready,
         "C:\\tools\\redial.exe \"My ISP\""},
        {"a path alone",
         "C:\\tools\\redial.exe",
         {"C:\\tools\\redial.exe"},
         ProgramCommand::Ready,
         "C:\\tools\\redial.exe"},
        {"\".exe\" added",
         "C:\\tools\\redial /now",
         {"C:\\tools\\redial.exe"},
         ProgramCommand::Ready,
         "C:\\tools\\redial.exe /now"},
        {"the name as it is before \".exe\" added",
         "C:\\tools\\redial /now",
         {"C:\\tools\\redial", "C:\\tools\\redial.exe"},
         ProgramCommand::Ready,
         "C:\\tools\\redial /now"},
        {"the longest beginning that names a file",
         "C:\\My Tools\\x.exe a b",
         {"C:\\My.exe", "C:\\My Tools\\x.exe", "C:\\My Tools\\x.exe a.exe"},
         ProgramCommand::Ready,
         "\"C:\\My Tools\\x.exe a.exe\" b"},
        {"a shorter beginning when only it names a file",
         dialer + " /x",
         {"C:\\Program.exe"},
         ProgramCommand::Ready,
         "C:\\Program.exe Files\\My Dialer\\dial.exe /x"},
        {"a run of blanks kept in the arguments",
         "redial.exe  /a \t b",
         {"redial.exe"},
         ProgramCommand::Ready,
         "redial.exe  /a \t b"},
        {"a tab is a blank",
         "C:\\my\ttools\\x.exe",
         {"C:\\my\ttools\\x.exe"},
         ProgramCommand::Ready,
         "\"C:\\my\ttools\\x.exe\""},
        {"blanks at the ends dropped",
         " \t C:\\Program Files\\x.exe \t ",
         {"C:\\Program Files\\x.exe"},
         ProgramCommand::Ready,
         "\"C:\\Program Files\\x.exe\""},
        {"a quoted path keeps its arguments as written",
         "\"C:\\Program Files\\x.exe\"  /a \"b c\"",
         {},
         ProgramCommand::Ready,
         "\"C:\\Program Files\\x.exe\"  /a \"b c\""},
        {"a quoted path alone",
         "\"C:\\Program Files\\x.exe\"",
         {},
         ProgramCommand::Ready,
         "\"C:\\Program Files\\x.exe\""},
        {"blanks before the quote dropped", "   \"C:\\x.exe\" /a", {}, ProgramCommand::Ready, "\"C:\\x.exe\" /a"},
        {"arguments right after the quote", "\"C:\\x.exe\"/a", {}, ProgramCommand::Ready, "\"C:\\x.exe\"/a"},
        {"no beginning names a file", dialer + " /x", {}, ProgramCommand::NotFound, ""},
        {"a plain name not found", "rasdial.exe MyISP", {"MyISP"}, ProgramCommand::NotFound, ""},
        {"a file named by the beginning up to a quote is not asked for",
         "C:\\x\"y.exe",
         {"C:\\x"},
         ProgramCommand::NotFound,
         ""},
        {"empty", "", {}, ProgramCommand::Nothing, ""},
        {"only blanks", " \t  ", {}, ProgramCommand::Nothing, ""},
        {"an unclosed quote", "\"C:\\Program Files\\x.exe /a", {}, ProgramCommand::Refused, ""},
        {"a lone quote", "\"", {}, ProgramCommand::Refused, ""},
        {"an empty quoted path", "\"\" /a", {}, ProgramCommand::Refused, ""},
        {"a quoted path of blanks", "\"  \" /a", {}, ProgramCommand::Refused, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<char> out(300, 'Z');
        // The const_cast is needed only because the context is a plain void pointer; InSet reads
        // the set and does not change it.
        ProgramCommand result =
            ProgramCommandLine(row.named.c_str(), out.data(), out.size(), InSet, const_cast<FileSet *>(&row.files));
        EXPECT_STREQ(Name(result), Name(row.result));
        // The field starts full of 'Z', so an empty line here shows that a terminator was written
        // for the failures too.
        EXPECT_EQ(std::string(out.data()), row.line);
    }
}

TEST(ProgramCommandLine, ALineThatDoesNotFitIsRefusedNotCut)
{
    // The longest name the settings hold, with a blank: two quotes more than the name.
    std::string named = std::string(127, 'a') + " " + std::string(127, 'b');
    FileSet files = {named};
    std::string quoted = "\"" + named + "\"";
    // The name has 127 + 1 + 127 = 255 characters, 257 with its quotes and 258 with the
    // terminator. Of the sizes 258, 257, 256, 1 and 0 only the first is enough.
    for (size_t size : {quoted.size() + 1, quoted.size(), quoted.size() - 1, size_t{1}, size_t{0}}) {
        SCOPED_TRACE(size);
        std::vector<char> out(size + 1, 'Z');
        ProgramCommand result = ProgramCommandLine(named.c_str(), out.data(), size, InSet, &files);
        EXPECT_EQ(out[size], 'Z') << "wrote past the field";
        if (size > quoted.size()) {
            EXPECT_STREQ(Name(result), "Ready");
            EXPECT_EQ(std::string(out.data()), quoted);
        } else {
            EXPECT_STREQ(Name(result), "Refused");
            // With size 0 the first byte is the guard itself, which must keep its 'Z', so there is
            // no terminator to look for.
            if (size > 0) {
                EXPECT_EQ(out[0], '\0');
            }
        }
    }
    // These calls show which result wins when there is no field: no text gives Nothing, a program
    // that is found is Refused for want of room, and without a callback no file can be found, so
    // the answer is NotFound.
    EXPECT_STREQ(Name(ProgramCommandLine(nullptr, nullptr, 0, InSet, &files)), "Nothing");
    FileSet x = {"x.exe"};
    EXPECT_STREQ(Name(ProgramCommandLine("x.exe", nullptr, 0, InSet, &x)), "Refused");
    EXPECT_STREQ(Name(ProgramCommandLine("x.exe /a", nullptr, 0, nullptr)), "NotFound") << "no file asked of none";
    // Longer than any stored name: not looked at.
    std::string huge(2000, 'h');
    // The set holds the name and the field of 3000 bytes has room for it, so the length of the
    // text is the only reason left for the refusal.
    FileSet hugeFiles = {huge};
    std::vector<char> out(3000, 'Z');
    EXPECT_STREQ(Name(ProgramCommandLine(huge.c_str(), out.data(), out.size(), InSet, &hugeFiles)), "Refused");
}

}  // namespace
