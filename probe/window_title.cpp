#include "probe/window_title.h"

#include "common/text_rules.h"

size_t FormatWindowTitle(char *out, size_t size, const char *program, const char *onlineTime, const char *address)
{
    return FormatText(out, size, "%s online for %s; @IP %s", program, onlineTime, address);
}
