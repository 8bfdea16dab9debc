// "Start with Windows": the value "TetherPro32" under the user's own Run key, which starts this
// program hidden in the notification area at every logon (Auto start decides whether it probes).
// The user's own key needs no elevation.
#pragma once
#include <windows.h>

#include <cstddef>

constexpr const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char kRunValueName[] = "TetherPro32";

// The value that starts this program: its quoted path followed by " /tray". False (out empty)
// when the path cannot be had whole. Wide, as the path may hold what the code page cannot write.
bool StartWithWindowsCommand(wchar_t *out, size_t size);

// The value holds this program's command; one that starts another copy does not count.
bool StartsWithWindows();

// Writes this program's command as the value (replacing another copy's), or removes the value.
// 0, or the system's error code.
LONG SetStartWithWindows(bool start);
