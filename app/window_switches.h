// The command line's switches as the main window does them: those of its own start, posted once
// it has started, and those a second start hands over by a registered message.
#pragma once
#include <windows.h>

#include "app/switches.h"

struct MainWindowState;

// A second start hands its command line's switches to the running copy with this registered
// message: wParam the switch's number, lParam 0. Anything else is ignored.
constexpr const char kSwitchMessageName[] = "TetherPro32.Switch";
UINT SwitchMessage();

// The start's own switches, posted in order at the end of the window's start: after Auto start's
// Go, and before the window's first showing, so that "/tray" keeps it hidden.
void PostStartSwitches(HWND window, const CommandLine &line);

// A switch of the command line. Go only while stopped and Stop only while probing, so that a
// script's switch never runs a second Go over a run, nor a Stop's error action for nothing.
void RunSwitch(MainWindowState &main, Switch which);

// True when message was a switch handed over (done then); anything else is left to the caller.
bool OnSwitchMessage(MainWindowState &main, UINT message, WPARAM wParam, LPARAM lParam);
