#include "report/status_formats.h"

#include <cstring>

#include "common/text_rules.h"

static const char kRotationLine[] = "\r\nRotating to next host\r\n";

size_t FormatResultsText(char *out, size_t size, const char *message)
{
    if (out == nullptr || size == 0)
        return 0;
    const size_t suffix = sizeof kRotationLine - 1;
    size_t room = size > suffix ? size - suffix : 1;
    CopyText(out, room, message);
    return AppendText(out, size, kRotationLine);
}

size_t FormatWindowTitle(char *out, size_t size, const char *program, const char *onlineTime, const char *address)
{
    return FormatText(out, size, "%s online for %s; @IP %s", program, onlineTime, address);
}

size_t FormatLogRecord(char *out, size_t size, const char *title, const char *message, const char *address)
{
    return FormatText(out, size, "\r\n%s\r\n%smy current IP address is %s", title, message, address);
}

bool FormatErrorLogPath(char *out, size_t size, const char *directory)
{
    size_t length = FormatText(out, size, "%s\\tether.err", directory);
    if (length != strlen(directory) + strlen("\\tether.err")) {
        CopyText(out, size, "");
        return false;
    }
    return true;
}
