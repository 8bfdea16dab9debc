// Who the program is to the system and to the user: the names every layer shows or looks for. One
// place, at the bottom, so that a rename is one change. No Windows headers: these build natively too.
#pragma once

// The program's own title, which every window title, message box and log record begins with.
constexpr const char kProgramTitle[] = "TetherPro32 v3.1";
// The program's own folder inside the user's application data folders (the settings, the files
// the current folder refuses, the probe log).
constexpr const char kProgramFolder[] = "TetherPro32";
// The registered class of the main window; a second start finds the running copy by it.
constexpr const char kMainWindowClass[] = "TetherPro";
