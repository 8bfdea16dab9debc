// The plot as a child control: drawn whole into a bitmap and copied, so it never shows half drawn;
// WM_PRINTCLIENT draws it into a DC given (a picture of it). It reads a PlotSource that its holder
// keeps, for as long as the control lives.
#pragma once
#include <windows.h>

#include "history/plot_drawing.h"

// Registers the control's class in instance (once); false when it cannot be.
bool RegisterPlotClass(HINSTANCE instance);

// A plot control, child id of parent, drawing what source holds.
HWND CreatePlot(HWND parent, int id, const PlotSource *source);
