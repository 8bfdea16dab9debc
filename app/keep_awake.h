// "Keep computer awake while probing": while probing runs with the setting on, the system does not
// sleep for want of input (the display may still turn off); every end of probing lets it sleep
// again.
#pragma once
#include <windows.h>

struct MainWindowState;

// The setting as saved, read at the start.
void ReadKeepAwake(MainWindowState &main);
// Holds the computer awake when the setting is on and probing runs; Go calls it.
void HoldAwake(MainWindowState &main);
// Lets the computer sleep again: Stop, Exit and the window's end.
void ReleaseAwake(MainWindowState &main);
// The system menu's item: the setting turned over, saved, its check mark shown, and the hold taken
// or given up at once.
void ToggleKeepAwake(MainWindowState &main);
