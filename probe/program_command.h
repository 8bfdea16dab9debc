// The command line of the program the failure policy runs. No Windows headers here: the rule
// builds natively too, for the sanitizer and fuzzing builds.
#pragma once
#include <cstddef>

enum class ProgramCommand {
    Ready,     // out holds the command line to run
    Nothing,   // no program named: nothing is run
    Refused,   // the text cannot name one program for certain: nothing is run
    NotFound,  // no beginning of the text names a program file: nothing is run
};

// Whether a program file of this name exists: a path as given, a plain name (no folder) where the
// system's search for programs finds it. context is the caller's, handed on.
using ProgramFileExists = bool (*)(const char *name, void *context);

// Makes the command line that starts exactly the program the text names. Blanks (spaces, tabs) at
// either end are dropped. A text that starts with a quote names the program between the quotes and
// keeps what follows as the program's arguments, as written. Any other text is a command line as
// stored files hold them ("rasdial.exe MyISP", "C:\tools\redial.exe "My ISP""): the program is the
// longest beginning of the text, ended at a blank or at the end, that names an existing file, as it
// is or with ".exe" added, and the rest are its arguments. So "C:\Program Files\My Dialer\dial.exe /x"
// runs dial.exe with /x even where a C:\Program.exe exists. The program found is passed quoted when
// it holds a blank, so that the line runs it and no other. Refused: an unclosed or empty quoted
// path, a text too long to look at, or a command line that would not fit out whole. out is empty
// unless Ready.
ProgramCommand ProgramCommandLine(const char *named, char *out, size_t size, ProgramFileExists exists,
                                  void *context = nullptr);
