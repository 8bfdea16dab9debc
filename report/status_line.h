// The files a status report writes: the error log "tether.err" and the IP file. The log and an IP
// file named without a folder go in the current folder when it can be written, else in the user's
// %LOCALAPPDATA%\TetherPro32. The window's texts are the main window's own.
#pragma once

// The program's own title, which every window title and log record begins with.
constexpr const char kProgramTitle[] = "TetherPro32 v3.1";

// Rewrites the IP file with localAddress while it is known, and when log is true appends a record of
// title (the window's title as it was), message and localAddress to the error log.
void RecordStatus(const char *message, bool log, const char *title, const char *localAddress);

// Empties the error log (creating it when missing); Go starts every session with an empty log.
void ClearErrorLog();
