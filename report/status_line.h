// The results text, the window title, the error log "tether.err" and the IP file. The log and an IP
// file named without a folder go in the current folder when it can be written, else in the user's
// %LOCALAPPDATA%\TetherPro32.
#pragma once

// Shows message in the results text (with the rotation line), rewrites the IP file while the local
// address is known, appends a record to the error log when log is true, and refreshes the title.
void ReportStatus(const char *message, bool log);

// Empties the error log (creating it when missing); Go starts every session with an empty log.
void ClearErrorLog();
