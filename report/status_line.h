// The files a status report writes: the error log "tether.err" and the IP file. The log and an IP
// file named without a folder go in the current folder when it can be written, else in the user's
// %LOCALAPPDATA%\TetherPro32. The window's texts are the main window's own.
#pragma once
#include "probe/probe_records.h"
#include "report/status_formats.h"

// The files themselves, as the probe core keeps its records in them. The IP file is written only
// where it replaces an IP file (see RefusedIpFilePath and HoldsOnlyAnAddress).
ProbeRecords &StatusFiles();

// Empties the error log (creating it when missing); Go starts every session with an empty log, and
// an IP file still refused is told again in it.
void ClearErrorLog();
