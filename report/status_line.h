// The files a status report writes: the error log "tether.err" and the IP file. The log and an IP
// file named without a folder go in the current folder when it can be written, else in the user's
// %LOCALAPPDATA%\TetherPro32. The window's texts are the main window's own.
#pragma once
#include <cstddef>

// The program's own title, which every window title and log record begins with.
constexpr const char kProgramTitle[] = "TetherPro32 v3.1";

// Rewrites the IP file with localAddress while it is known, and when log is true appends a record of
// title (the window's title as it was), message and localAddress to the error log. The IP file is
// written only where it replaces an IP file (see RefusedIpFilePath and HoldsOnlyAnAddress); the
// first report that finds its path refused returns true with the words to report in refusal, and
// the reports after it say nothing of it until the file is written again or Go starts a new log.
bool RecordStatus(const char *message, bool log, const char *title, const char *localAddress, char *refusal,
                  size_t refusalSize);

// Empties the error log (creating it when missing); Go starts every session with an empty log, and
// an IP file still refused is told again in it.
void ClearErrorLog();
