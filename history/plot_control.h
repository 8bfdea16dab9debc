// The plot as a child control: drawn whole into a bitmap and copied, so it never shows half drawn;
// WM_PRINTCLIENT draws it into a DC given (a picture of it). It reads a PlotSource that its holder
// keeps, for as long as the control lives, and shows the tip of the column under the mouse.
#pragma once
#include <windows.h>

#include <cstddef>

#include "history/plot_drawing.h"

// Registers the control's class in instance (once); false when it cannot be.
bool RegisterPlotClass(HINSTANCE instance);

// A plot control, child id of parent, drawing what source holds.
HWND CreatePlot(HWND parent, int id, const PlotSource *source);

// The tip the plot shows with the mouse at x of its client area (empty: none).
size_t PlotTip(HWND plot, int x, char *out, size_t size);
