// "Keep computer awake while probing": while probing runs with the setting on, the system does not
// sleep for want of input (the display may still turn off); every end of probing lets it sleep
// again.
#pragma once
#include <windows.h>

// The setting, and whether the computer is being kept awake now.
struct KeepAwakeState {
    bool wanted = false;
    bool held = false;
};

// The setting as saved, read at the start.
void ReadKeepAwake(KeepAwakeState &awake);
// Holds the computer awake when the setting is on and probing runs; Go calls it.
void HoldAwake(KeepAwakeState &awake, bool probing);
// Lets the computer sleep again: Stop, Exit and the window's end.
void ReleaseAwake(KeepAwakeState &awake);
// The system menu's item: the setting turned over, saved, its check mark shown in window's menu,
// and the hold taken (while probing runs) or given up at once.
void ToggleKeepAwake(KeepAwakeState &awake, HWND window, bool probing);
