/*
 * Defines the global Probe, constructed during static initialisation, before main's body.
 */
#include "probe/probe_state.h"

Probing Probe;
