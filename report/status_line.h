// The results text, the window title, the error log "tether.err" and the IP file. The log and an IP
// file named without a folder go in the current folder when it can be written, else in the user's
// %LOCALAPPDATA%\TetherPro32.
#pragma once
#include <windows.h>

// The program's own title, which every window title and log record begins with.
constexpr const char kProgramTitle[] = "TetherPro32 v3.1";

// Shows message in the results text of window (with the rotation line), rewrites the IP file with
// localAddress while it is known, appends a record to the error log when log is true, and makes
// window's title from the program title, onlineTime and localAddress.
void ReportStatus(HWND window, const char *message, bool log, const char *onlineTime, const char *localAddress);

// Empties the error log (creating it when missing); Go starts every session with an empty log.
void ClearErrorLog();
