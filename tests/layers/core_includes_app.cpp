// Must not build: the probe core lies below the main window and cannot see its header.
#include "probe/probe_core.h"
#include "app/main_dialog.h"
