// The one-second tick of probing.
#pragma once

// Runs for every WM_TIMER of the main window, from Go until Stop.
void ProbeTick();
