#include "common/file_facts.h"

#include <cstring>

namespace {

// Kernel32's GetFileInformationByHandleEx, where the system has it (Vista on).
using FileInformationCall = BOOL(WINAPI *)(HANDLE file, int infoClass, void *info, DWORD size);
FileInformationCall FileInformation()
{
    static const FileInformationCall call = reinterpret_cast<FileInformationCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
    return call;
}

// The system's FILE_BASIC_INFO (class 0), FILE_STANDARD_INFO (1) and FILE_ID_INFO (18, Windows 8
// on), which the headers declare only for the systems that have them.
struct BasicInfo {
    LARGE_INTEGER created, accessed, written, changed;
    DWORD attributes;
};
struct StandardInfo {
    LARGE_INTEGER allocated, end;
    DWORD links;
    BOOLEAN deletePending, directory;
};
struct IdInfo {
    ULONGLONG volume;
    BYTE id[16];
};
static_assert(sizeof(BasicInfo) == 40 && sizeof(StandardInfo) == 24 && sizeof(IdInfo) == 24, "the system's records");
constexpr int kBasicInfo = 0, kStandardInfo = 1, kIdInfo = 18;

}  // namespace

bool FactsOfFile(HANDLE file, FileFacts &facts)
{
    if (const FileInformationCall call = FileInformation()) {
        BasicInfo basic;
        StandardInfo standard;
        if (call(file, kBasicInfo, &basic, sizeof basic) && call(file, kStandardInfo, &standard, sizeof standard)) {
            facts.attributes = basic.attributes;
            facts.links = standard.links;
            facts.size = static_cast<uint64_t>(standard.end.QuadPart);
            facts.written.dwLowDateTime = basic.written.LowPart;
            facts.written.dwHighDateTime = static_cast<DWORD>(basic.written.HighPart);
            return true;
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    facts.attributes = info.dwFileAttributes;
    facts.links = info.nNumberOfLinks;
    facts.size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    facts.written = info.ftLastWriteTime;
    return true;
}

bool IdentityOfFile(HANDLE file, FileIdentity &identity)
{
    if (const FileInformationCall call = FileInformation()) {
        IdInfo id;
        if (call(file, kIdInfo, &id, sizeof id)) {
            identity.volume = id.volume;
            memcpy(&identity.low, id.id, 8);
            memcpy(&identity.high, id.id + 8, 8);
            return true;
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.high = info.nFileIndexHigh;
    identity.low = info.nFileIndexLow;
    return true;
}
