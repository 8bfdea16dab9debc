// The fixed texts of the status line, the title and the error log. No Windows headers: these
// build natively too. Each writes into a field of the given size and cuts at it.
#pragma once
#include <cstddef>

// The message and "\r\nRotating to next host\r\n". When the message is too long for the field the
// message is cut so that the rotation line still shows whole. Shown as text: see ShowAsText.
size_t FormatResultsText(char *out, size_t size, const char *message);

// text, cut to the field, with every control character but tab, carriage return and line feed made
// a blank (IsControlCharacter): a server's reply is shown and logged as it came, but never a
// control byte of it.
size_t ShowAsText(char *out, size_t size, const char *text);

// "\r\n%s\r\n%s\r\nmy current IP address is %s": the title before the report, the message on lines
// of its own, the address. A message that ends in "\r\n" (or is empty) is followed by the address
// line at once, so its record keeps the bytes it always had; any other message gets the "\r\n".
// When the field is too small for the record, the message is cut so that the address line stays
// whole; only a field without room for the title and the address line cuts the record at its end.
// Control characters other than tab and the line ends are blanks, as in ShowAsText.
size_t FormatLogRecord(char *out, size_t size, const char *title, const char *message, const char *address);

// The error log's name, in whichever folder it goes.
constexpr const char kErrorLogName[] = "tether.err";

// True when a path names a folder of its own (holds "\\", "/" or a drive's ":"), so that it is used
// as given; a bare file name goes to the folder the program picks for its files.
bool PathHasFolder(const char *path);

// The folder, one "\\" and the name (no second "\\" after a folder that ends in one). A path is
// whole or not at all, since a cut one would name another file: false, and out empty, when the
// whole path does not fit the field or the folder or the name is empty.
bool JoinFolderAndName(char *out, size_t size, const char *folder, const char *name);

// The IP file replaces only an IP file: what MyIpPath names is written only when it is a file of
// this computer that is missing, empty, or holds one line that is an address.
// CannotBeMade: the file could be opened in none of its places.
enum class IpFileRefusal { None, Device, OtherComputer, NotAnAddress, CannotBeMade };

// True when the last part of path names a device rather than a file: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1 to COM9 and LPT1 to LPT9, in any case, with or without an extension or blanks after
// the name. Windows opens the device for such a name in any folder.
bool NamesADevice(const char *path);

// True when path begins with two slashes (\\server\share\..., and \\.\ or \\?\ forms too):
// a file of another computer, or a device, never this computer's IP file.
bool NamesAnotherComputer(const char *path);

// True when the length bytes are nothing, or a dotted IPv4 address alone on a line (with or without
// its line end): what a report may replace with the address.
bool HoldsOnlyAnAddress(const char *bytes, size_t length);

// The most bytes HoldsOnlyAnAddress can accept ("255.255.255.255\r\n"): a longer file is refused
// without reading it all.
constexpr size_t kIpFileMostBytes = 17;

// Why a path is refused before any file is opened; None when it may be opened.
IpFileRefusal RefusedIpFilePath(const char *path);

// The report of a refusal: "IP file not written: <path> ... Probing goes on."
size_t FormatIpFileRefusal(char *out, size_t size, const char *path, IpFileRefusal why);

// The report of a log that could be had in none of its folders: "Error log not written: <path> ..."
size_t FormatLogRefusal(char *out, size_t size, const char *path);
