#include "probe/services.h"

#include "probe/engine.h"

void CloseServiceProbe(Service service)
{
    CloseProbe(Probe.state.probeSocket);
    Probe.state.active[service] = false;
}
