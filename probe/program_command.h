// The command line of the program the failure policy runs. No Windows headers here: the rule
// builds natively too, for the sanitizer and fuzzing builds.
#pragma once
#include <cstddef>

enum class ProgramCommand {
    Ready,    // out holds the command line to run
    Nothing,  // no program named: nothing is run
    Refused,  // the text cannot name one program for certain: nothing is run
};

// Makes the command line that starts exactly the program named. Blanks (spaces, tabs) at either
// end are dropped. A text that starts with a quote names the program between the quotes and keeps
// what follows as the program's arguments, as written. Any other text is the program's path as a
// whole (as the options dialog stores a picked path), passed quoted when it holds a blank, so that
// "C:\Program Files\My Dialer\dial.exe" never runs C:\Program.exe. Refused: an unclosed or empty
// quoted path, a quote inside an unquoted path (no file name holds one), or a command line that
// would not fit out whole. out is empty unless Ready.
ProgramCommand ProgramCommandLine(const char *named, char *out, size_t size);
