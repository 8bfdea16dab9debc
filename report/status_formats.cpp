#include "report/status_formats.h"

#include <cstring>

#include "common/text_rules.h"

static const char kRotationLine[] = "\r\nRotating to next host\r\n";
static const char kAddressLead[] = "my current IP address is ";

namespace {

bool EndsInLineEnd(const char *text, size_t length)
{
    return length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// One to three decimal digits with a value of at most 255, from text; the digits' count, 0 when none.
size_t AddressPart(const char *text, size_t length)
{
    size_t digits = 0;
    unsigned value = 0;
    // A fourth digit is read so that "1234" gives a count of 4 and is refused, not taken as 123
    // with a digit left over. Stopping there also keeps value at 9999 or less. Leading zeros pass:
    // "001" counts 3.
    while (digits < length && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
        value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
    return digits >= 1 && digits <= 3 && value <= 255 ? digits : 0;
}

}  // namespace

size_t ShowAsText(char *out, size_t size, const char *text)
{
    size_t length = CopyText(out, size, text);
    if (out != nullptr && size != 0)
        BlankControls(out);
    return length;
}

size_t FormatResultsText(char *out, size_t size, const char *message)
{
    if (out == nullptr || size == 0)
        return 0;
    const size_t suffix = sizeof kRotationLine - 1;
    // room counts the terminator. The rotation line has 25 characters, so a field of 500 leaves
    // 475: 474 of message and the terminator. A field of 25 or less leaves no message.
    size_t room = size > suffix ? size - suffix : 1;
    ShowAsText(out, room, message);
    return AppendText(out, size, kRotationLine);
}

size_t FormatLogRecord(char *out, size_t size, const char *title, const char *message, const char *address)
{
    if (out == nullptr || size == 0)
        return 0;
    if (message == nullptr)
        message = "";
    if (address == nullptr)
        address = "";
    size_t length = FormatText(out, size, "\r\n%s\r\n", title != nullptr ? title : "");
    // The message gives way to the address line: a record cut there would not say where it ends.
    const size_t addressLine = strlen(kAddressLead) + strlen(address);
    size_t kept = strlen(message);
    const size_t lineEnd = kept == 0 || EndsInLineEnd(message, kept) ? 0 : 2;
    if (length + kept + lineEnd + addressLine >= size && length + 2 + addressLine < size)
        kept = size - 1 - length - 2 - addressLine;
    length += CopyText(out + length, kept + 1 < size - length ? kept + 1 : size - length, message);
    // The address line starts a line of its own, whatever the message ended with.
    if (!EndsInLineEnd(out, length))
        length = AppendText(out, size, "\r\n");
    length = AppendText(out, size, kAddressLead);
    length = AppendText(out, size, address);
    BlankControls(out);
    return length;
}

bool PathHasFolder(const char *path) { return path != nullptr && strpbrk(path, "\\/:") != nullptr; }

bool JoinFolderAndName(char *out, size_t size, const char *folder, const char *name)
{
    if (out == nullptr || size == 0)
        return false;
    // Emptied before the checks, so that a refusal leaves no old path in out.
    CopyText(out, size, "");
    if (folder == nullptr || name == nullptr || folder[0] == 0 || name[0] == 0)
        return false;
    size_t folderLength = strlen(folder);
    char last = folder[folderLength - 1];
    const char *separator = last == '\\' || last == '/' ? "" : "\\";
    size_t length = FormatText(out, size, "%s%s%s", folder, separator, name);
    // A length short of the sum of the parts means a cut path. "C:\T" and "tether.err" need 4 + 1
    // + 10 = 15.
    if (length != folderLength + strlen(separator) + strlen(name)) {
        CopyText(out, size, "");
        return false;
    }
    return true;
}

bool NamesADevice(const char *path)
{
    if (path == nullptr)
        return false;
    const char *name = path;
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
        name = path + 2;  // "C:CON" is the device too
    for (const char *c = name; *c != 0; ++c)
        if (IsSeparator(*c))
            name = c + 1;
    // The name before its extension (or a device's ":"), without the blanks Windows drops.
    size_t length = strcspn(name, ".:");
    while (length > 0 && name[length - 1] == ' ')
        --length;
    char base[8];
    if (length == 0 || length >= sizeof base)
        return false;
    memcpy(base, name, length);
    base[length] = 0;
    static const char *const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char *device : kDevices)
        if (EqualsNoCase(base, device))
            return true;
    return length == 4 && base[3] >= '1' && base[3] <= '9' &&
        (StartsWithNoCase(base, "COM") || StartsWithNoCase(base, "LPT"));
}

bool NamesAnotherComputer(const char *path) { return path != nullptr && IsSeparator(path[0]) && IsSeparator(path[1]); }

bool HoldsOnlyAnAddress(const char *bytes, size_t length)
{
    // Comes before the null check, so no bytes at null also count as empty.
    if (length == 0)
        return true;
    if (bytes == nullptr || length > kIpFileMostBytes)
        return false;
    // One line: its line end, when there is one, is the last thing in the file.
    if (bytes[length - 1] == '\n')
        length -= length >= 2 && bytes[length - 2] == '\r' ? 2 : 1;
    if (length == 0)
        return true;  // an empty line is as empty as no line
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= length || bytes[at] != '.')
                return false;
            ++at;
        }
        // When the text ends after a dot, as in "1.2.3.", the length passed is 0 and the part is
        // refused.
        size_t digits = AddressPart(bytes + at, length - at);
        if (digits == 0)
            return false;
        at += digits;
    }
    // Anything after the fourth part refuses the file, even a blank or a second line end, since
    // only one was taken off.
    return at == length;
}

// The slash test comes first, so "\\server\NUL" is told as another computer. In a path of two
// slashes alone, path[2] is the terminator and path[3] is not read. A null path gives None.
IpFileRefusal RefusedIpFilePath(const char *path)
{
    // "\\.\" and "\\?\" lead into the system's namespace of devices.
    if (NamesAnotherComputer(path))
        return (path[2] == '.' || path[2] == '?') && IsSeparator(path[3]) ? IpFileRefusal::Device
                                                                          : IpFileRefusal::OtherComputer;
    if (NamesADevice(path))
        return IpFileRefusal::Device;
    return IpFileRefusal::None;
}

size_t FormatIpFileRefusal(char *out, size_t size, const char *path, IpFileRefusal why)
{
    const char *reason = why == IpFileRefusal::Device ? "names a device"
        : why == IpFileRefusal::OtherComputer         ? "is on another computer"
        : why == IpFileRefusal::CannotBeMade          ? "cannot be made or written"
                                                      : "holds something other than an IP address";
    return FormatText(out, size, "IP file not written: %s %s. Probing goes on.", path != nullptr ? path : "", reason);
}

size_t FormatLogRefusal(char *out, size_t size, const char *path)
{
    return FormatText(out, size, "Error log not written: %s cannot be made or written. Probing goes on.",
                      path != nullptr ? path : "");
}
