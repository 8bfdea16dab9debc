// The probe history window: the round trips of the last hour drawn with the failures, the
// session's figures, and the latest probes, newest first, to copy (Ctrl+C) or save as CSV. A
// window of its own beside the main window, updated while probing goes on.
#pragma once
#include <windows.h>

#include "probe/probe_history.h"
#include "probe/probe_settings.h"

// Opens the window, or brings the open one forward. It reads history and settings (the interval
// tells a gap in the probing) for as long as it is open. Its size and place are those it was last
// left with ([Special] HistoryLeft, HistoryTop, HistoryWidth, HistoryHeight), else beside owner.
HWND ShowProbeHistory(HWND owner, const ProbeHistory &history, const ProbeSettings &settings);

// The window while it is open, else null.
HWND ProbeHistoryWindow();
// Closes the window when it is open (its place is kept).
void CloseProbeHistory();
