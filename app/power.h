// The power messages: the computer's sleep is the probe core's to handle.
#pragma once
#include <windows.h>

struct MainWindowState;

// WM_POWERBROADCAST: a suspend and a wake handed to the core; the default handling answers the
// system.
INT_PTR OnPowerBroadcast(MainWindowState &main, WPARAM event);
