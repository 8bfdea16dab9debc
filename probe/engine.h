// The connection engine: one TCP probe from a host text to an open connection and back to closed.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

// Starts the probe of host on port: posts the completion at once for a dotted address, else starts
// the asynchronous lookup. 0 when the address is on its way, -1 when the probe could not begin
// (already reported).
int BeginProbe(const char *host, uint16_t port);
// The body of the lookup completion: makes the socket and starts the non-blocking connect.
// 0 when the connect is under way, -1 on failure (already reported).
int FinishResolve(WPARAM wParam, LPARAM lParam);
// The body of FD_CONNECT: selects the open connection's events and records the local address.
// 0 when the connection is open, -1 on failure (already reported, probe closed).
int FinishConnect(LPARAM lParam);
// Closes the socket abortively and clears every active flag. Never fails.
void CloseProbe(SOCKET socket);
// Closes the probe socket when one is still open, leaving the active flags alone: a new probe
// must not drop the only handle of an older one.
void ReleaseProbeSocket();

// Handlers of WM_PROBE_SOCKET and WM_PROBE_RESOLVED.
void OnProbeSocket(WPARAM wParam, LPARAM lParam);
void OnProbeResolved(WPARAM wParam, LPARAM lParam);
