// The live route: a tool window beside the main window that traces the path to the current host
// again every second while it is open (a round at a time, on the tracer's worker thread), and shows
// per hop its address, the share of rounds it did not answer, and its last and median round trip;
// Copy puts the table on the clipboard as text. Esc closes it; closed, it costs nothing.
#pragma once
#include <windows.h>

// Opens the window for host, or brings the open one forward (tracing host from its next round).
HWND ShowRouteWindow(HWND owner, const char *host);
// The window while it is open, else null.
HWND RouteWindow();
void CloseRouteWindow();
// A row of the open window's table as shown, its fields tab-separated (0: the header); empty
// beyond the table.
size_t RouteWindowRowText(size_t index, char *out, size_t size);

// The children's ids: clear of IDOK and IDCANCEL, which the keys send.
constexpr int kRouteWindowList = 11;
constexpr int kRouteWindowCopy = 12;
constexpr int kRouteWindowNote = 13;
