// Test support: the probe core's own steps (the engine, the services, the failure policy) and the
// state only they read, which the program reaches only through the run. A test takes one step on
// its own to check it, as ProbeCoreSteps(core).CountFailure(), or sets that state as a moment of
// the run would leave it.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

#include "probe/probe_core.h"

class ProbeCoreSteps {
  public:
    explicit ProbeCoreSteps(ProbeCore &core) : core_(core) {}

    // The engine.
    void CloseProbe() { core_.CloseProbe(); }
    const char *DescribeWinsockError(int32_t code) { return core_.DescribeWinsockError(code); }
    // The services.
    bool StartServiceProbe(Service service, const char *host) { return core_.StartServiceProbe(service, host); }
    void CloseServiceProbe(Service service) { core_.CloseServiceProbe(service); }
    // The failure policy.
    void RunErrorAction() { core_.RunErrorAction(); }
    void CountFailure() { core_.CountFailure(); }
    void CountStartFailure() { core_.CountStartFailure(); }
    void PostStop() { core_.PostStop(); }
    void RotateHost() { core_.RotateHost(); }

    // The core's own state.
    SleepState &Sleep() { return core_.sleep; }
    OutageTracker &Outage() { return core_.outage; }
    ServiceClock &Clock() { return core_.clock; }
    ProbeLogState &ProbeLog() { return core_.probeLog; }

  private:
    ProbeCore &core_;
};
