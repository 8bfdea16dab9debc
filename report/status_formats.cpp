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

bool PathHasFolder(const char *path)
{
    return path != nullptr && strpbrk(path, "\\/:") != nullptr;
}

bool JoinFolderAndName(char *out, size_t size, const char *folder, const char *name)
{
    if (out == nullptr || size == 0)
        return false;
    CopyText(out, size, "");
    if (folder == nullptr || name == nullptr || folder[0] == 0 || name[0] == 0)
        return false;
    size_t folderLength = strlen(folder);
    char last = folder[folderLength - 1];
    const char *separator = last == '\\' || last == '/' ? "" : "\\";
    size_t length = FormatText(out, size, "%s%s%s", folder, separator, name);
    if (length != folderLength + strlen(separator) + strlen(name)) {
        CopyText(out, size, "");
        return false;
    }
    return true;
}
