// The plot's picture: the round trips of the last hour (or of the session) joined in blue, each
// failure a red line at its time, a stopped probe a gray dotted one, a time without probes shaded
// gray, the two axes with their marks, and the key.
#pragma once
#include <windows.h>

#include "probe/probe_history.h"
#include "probe/probe_settings.h"

// What the plot draws; the window that holds the plot keeps it current. history null: an empty plot.
struct PlotSource {
    const ProbeHistory *history = nullptr;
    const ProbeSettings *settings = nullptr;  // its interval tells a gap in the probing
};

// Draws the whole of area into dc (every pixel: the plot is drawn without an erase) as it stands now.
void DrawPlot(HDC dc, const RECT &area, const PlotSource &source);
