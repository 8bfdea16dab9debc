// The fixed texts of the status line, the title and the error log. No Windows headers: these
// build natively too. Each writes into a field of the given size and cuts at it.
#pragma once
#include <cstddef>

// The message and "\r\nRotating to next host\r\n". When the message is too long for the field the
// message is cut so that the rotation line still shows whole.
size_t FormatResultsText(char *out, size_t size, const char *message);

// "%s online for %s; @IP %s".
size_t FormatWindowTitle(char *out, size_t size, const char *program, const char *onlineTime, const char *address);

// "\r\n%s\r\n%smy current IP address is %s": the title before the report, the message, the address.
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
