// The main window's controls, each found once: under Wine every GetDlgItem asks the window server
// for the dialog's children, and each tick and probe reads and sets a dozen of them. A control
// lives as long as its dialog, so a handle found stays right until the next main window.
#pragma once
#include <windows.h>

struct ControlCache {
    HWND window = nullptr;  // the window whose controls are held
    int count = 0;
    int ids[64] = {};
    HWND handles[64] = {};

    // Starts afresh for window (null: for none, as the window goes and its numbers are reused).
    void Forget(HWND forWindow);
    // The control of window by its id, as GetDlgItem finds it.
    HWND Find(HWND inWindow, int id);
};

struct MainWindowState;
// A control of the main window by its id.
HWND MainControl(MainWindowState &main, int id);
