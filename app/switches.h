// The program's command line, for scripts and the task scheduler:
//   TetherPro32.exe [/go] [/stop] [/tray] [/show] [/exit]   (and /? for the list)
// A switch may begin with "/" or "-" and is read in any case. No Windows headers: it builds
// natively too.
#pragma once
#include <cstddef>

// Each switch's number is what a second start sends the running copy; 0 is none.
enum class Switch : unsigned { Go = 1, Stop = 2, Tray = 3, Show = 4, Exit = 5 };

// The switch numbered number, when it is one; anything else is no switch at all.
bool SwitchOfNumber(unsigned long number, Switch &out);

constexpr size_t kMostSwitches = 16;

struct CommandLine {
    enum Kind { Run, Help, Unknown } kind = Run;
    Switch switches[kMostSwitches] = {};  // in the order given
    size_t count = 0;
    // Unknown: the first word that is no switch, cut to the field; empty when there were more
    // switches than kMostSwitches.
    char unknown[48] = {};

    bool Has(Switch wanted) const;
};

// A start that finds a copy running hands it the switches up to its first /exit (that one
// included) and, when that copy has ended, runs itself with the rest: "/exit /go" starts the
// program afresh and goes. Returns the first part; rest gets what follows the first /exit (none
// when there is no /exit).
CommandLine SplitAfterFirstExit(const CommandLine &line, CommandLine &rest);

// Reads the words after the program's name. Words are separated by blanks, tabs and line ends;
// double quotes are taken off (a quoted blank stays in its word), and an empty word is skipped.
// A word that is no switch makes the whole line Unknown (nothing is done); "/?" or "-?" makes it
// Help, unless a word is unknown.
CommandLine ParseCommandLine(const char *arguments);

// The text of the box the program shows for /? and for an unknown switch.
size_t FormatSwitchesBox(char *out, size_t size, const CommandLine &line);
constexpr const char kSwitchesBoxCaption[] = "TetherPro32 - Command line";
