// The probe services and their exchanges on an open connection.
#pragma once
#include "probe/probe_state.h"

// The service's well-known TCP port.
uint16_t ServicePort(Service service);

// Begins a probe of the service against the host text: true when the address is on its way, false
// when the probe failed to begin (already reported). The caller sets the service's active flag.
bool StartServiceProbe(Service service, const char *host);
// Ends the current probe, whichever service it belongs to.
void CloseServiceProbe(Service service);
// Ends the probe that a Stop ends: any but a Users probe, which stays open through Stop and closes
// at Exit.
void CloseProbeForStop();

// FD_READ and FD_WRITE of the open connection: the active service's exchange.
void OnServiceEvent(WORD event);
// FD_WRITE of a Finger probe: sends the User field as the query line.
void SendFingerQuery();
// FD_READ of a Finger, DayTime, Time, Quote or Users probe: one read and what it shows.
void ReadServiceReply(Service service);
