// The probe services and their exchanges on an open connection.
#pragma once
#include "probe/probe_state.h"

// Ends the current probe, whichever service it belongs to.
void CloseServiceProbe(Service service);
