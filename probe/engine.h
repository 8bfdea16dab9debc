// The connection engine: one TCP probe from a host text to an open connection and back to closed.
#pragma once
#include <winsock.h>
#include <windows.h>

// Closes the socket abortively and clears every active flag. Never fails.
void CloseProbe(SOCKET socket);

// Handlers of WM_PROBE_SOCKET and WM_PROBE_RESOLVED.
void OnProbeSocket(WPARAM wParam, LPARAM lParam);
void OnProbeResolved(WPARAM wParam, LPARAM lParam);
