// Builds: the probe core sees its own headers and those of the layers below it.
#include "probe/probe_core.h"
#include "settings/settings_file.h"
#include "common/seams.h"
#include "common/text_rules.h"
