// What the system tells of an open file, asked as cheaply as it allows. GetFileInformationByHandle
// asks the file's volume at every call, which costs half a millisecond under Wine; where the system
// has GetFileInformationByHandleEx (Vista on), the basic and standard facts come without it, and
// the identity (Windows 8 on) with a cheaper look.
#pragma once
#include <windows.h>

#include <cstdint>

struct FileFacts {
    DWORD attributes = 0;
    DWORD links = 0;  // the file's count of names
    uint64_t size = 0;
    FILETIME written = {};  // the time of last write
};

// The file's volume and its number there: two open files with the same identity are one file.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t high = 0, low = 0;
};

// False when the system cannot tell them.
bool FactsOfFile(HANDLE file, FileFacts &facts);
bool IdentityOfFile(HANDLE file, FileIdentity &identity);
inline bool SameIdentity(const FileIdentity &a, const FileIdentity &b)
{
    return a.volume == b.volume && a.high == b.high && a.low == b.low;
}
