#include "probe/engine.h"

#include "probe/probe_state.h"

void CloseProbe(SOCKET socket)
{
    if (socket != INVALID_SOCKET)
        closesocket(socket);
    for (bool &flag : Probe.state.active)
        flag = false;
}

void OnProbeSocket(WPARAM, LPARAM) {}

void OnProbeResolved(WPARAM, LPARAM) {}
