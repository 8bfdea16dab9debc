#include "settings/settings_file.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "common/file_time.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"

// The largest reader takes 511 characters; one scratch buffer serves them all.
constexpr size_t kMostRead = 512;

namespace {

// Where the settings can be: the shared file and the user's own. The shell's folders and the
// Windows folder do not move while the program runs, so the paths are found once; whether the
// shared file can be written is tested once a run, since the test costs a file opening and the
// profile functions are called at every report.
struct SettingsPlaces {
    bool located = false;
    char shared[MAX_PATH] = {};
    char own[MAX_PATH] = {};  // empty when the account has no application data folder
    bool tested = false;
    bool sharedWritable = true;
};
SettingsPlaces Places;

unsigned SettingsWrites = 0;  // every setting this program writes, so that stamps see its own writes

// A path is whole or not at all: a cut one would name another file.
bool FormatPath(char (&out)[MAX_PATH], const char *folder, const char *name)
{
    size_t length = FormatText(out, sizeof out, "%s\\%s", folder, name);
    if (length == strlen(folder) + 1 + strlen(name))
        return true;
    out[0] = 0;
    return false;
}

bool ShellFolder(int shellFolder, bool make, char (&out)[MAX_PATH])
{
    out[0] = 0;
    int flags = shellFolder | (make ? CSIDL_FLAG_CREATE : 0);
    return SHGetFolderPathA(nullptr, flags, nullptr, SHGFP_TYPE_CURRENT, out) == S_OK && out[0] != 0;
}

bool IsFile(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Only a refusal moves the settings away from the shared file; a passing trouble (another copy
// writing it at that moment) must not part this account's settings from it for good.
bool IsRefusal(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

// Whether a write of the shared file would be refused, found without changing it: an existing file
// is opened for writing and closed unwritten (refused where its own rights or its read-only
// attribute refuse the profile functions, whatever the folder allows); where there is none yet, a
// file of this run's own is made beside it and goes again as it is closed.
bool SharedFileTakesWrites(const char *sharedFile)
{
    unique_hfile handle;
    if (IsFile(sharedFile)) {
        handle.reset(CreateFileA(sharedFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    } else {
        char windows[MAX_PATH] = {};
        char probeName[40];
        char probe[MAX_PATH];
        UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
        FormatText(probeName, sizeof probeName, "TETHER.%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()));
        if (length == 0 || length >= MAX_PATH || !FormatPath(probe, windows, probeName))
            return true;
        handle.reset(CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    }
    if (!handle)
        return !IsRefusal(GetLastError());
    return true;  // closed unwritten (the file of this run's own goes as it closes)
}

void LocatePlaces()
{
    if (Places.located)
        return;
    Places.located = true;
    char windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !FormatPath(Places.shared, windows, kSettingsFile))
        CopyField(Places.shared, kSettingsFile);  // the profile functions' own place for a bare name
    char appData[MAX_PATH];
    char folder[MAX_PATH];
    if (ShellFolder(CSIDL_APPDATA, false, appData) && FormatPath(folder, appData, kProgramFolder))
        FormatPath(Places.own, folder, kSettingsFile);
}

// Makes the user's own file's folder and, when there is a shared file, the user's own file as a
// copy of it, so that the settings carry over. False when the user's own file cannot be had.
bool MakeOwnFile()
{
    char folder[MAX_PATH];
    if (!ProgramUserFolder(CSIDL_APPDATA, folder, sizeof folder) || !FormatPath(Places.own, folder, kSettingsFile))
        return false;
    if (!IsFile(Places.shared))
        return true;  // the first write makes the file
    // A copy another start made first is kept.
    CopyFileA(Places.shared, Places.own, TRUE);
    DWORD attributes = GetFileAttributesA(Places.own);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // The copy takes the shared file's attributes; a read-only one would refuse every write again.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(Places.own, attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

}  // namespace

const char *SettingsFilePath()
{
    LocatePlaces();
    if (Places.own[0] != 0 && IsFile(Places.own))
        return Places.own;
    if (!Places.tested) {
        Places.sharedWritable = SharedFileTakesWrites(Places.shared);
        Places.tested = true;
    }
    if (!Places.sharedWritable && MakeOwnFile())
        return Places.own;
    // Also where the account has no folder of its own: the shared file can still be read.
    return Places.shared;
}

void ForgetSettingsFileChoice() { Places.tested = false; }

bool SettingsFileUnchanged(SettingsFileStamp &stamp)
{
    const char *file = SettingsFilePath();
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    // A bare name is the profile functions' to place: only a whole path is stamped. A file that is
    // not there is stamped as such (size and time 0): every reader has its default until it comes.
    bool stamped = false;
    if (strchr(file, '\\') != nullptr) {
        if (GetFileAttributesExA(file, GetFileExInfoStandard, &now))
            stamped = (now.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && now.nFileSizeHigh == 0;
        else
            stamped = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    }
    uint64_t written = 0;
    if (stamped)
        written = FileTimeTicks(now.ftLastWriteTime);
    if (stamped && stamp.known && stamp.size == now.nFileSizeLow && stamp.written == written &&
        stamp.writes == SettingsWrites && strcmp(stamp.path, file) == 0)
        return true;
    stamp.known = stamped && CopyText(stamp.path, sizeof stamp.path, file) == strlen(file);
    stamp.size = stamped ? now.nFileSizeLow : 0;
    stamp.written = written;
    stamp.writes = SettingsWrites;
    return false;
}

bool ProgramUserFolder(int shellFolder, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = 0;
    char base[MAX_PATH];
    char folder[MAX_PATH];
    if (!ShellFolder(shellFolder, true, base) || !FormatPath(folder, base, kProgramFolder))
        return false;
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    if (CopyText(out, size, folder) == strlen(folder))
        return true;
    out[0] = 0;
    return false;
}

static void ReadNamed(const SettingKey &key, const char *name, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    char value[kMostRead] = {};
    DWORD room = static_cast<DWORD>(key.most + 1 < sizeof value ? key.most + 1 : sizeof value);
    GetPrivateProfileStringA(key.section, name, key.defaultText ? key.defaultText : "", value, room, SettingsFilePath());
    CopyText(out, size, value);
}

void ReadSettingText(const SettingKey &key, char *out, size_t size) { ReadNamed(key, key.name, out, size); }

void ReadSettingTextAt(const SettingKey &key, int index, char *out, size_t size)
{
    char name[40];
    FormatText(name, sizeof name, "%s%d", key.name, index);
    ReadNamed(key, name, out, size);
}

int ReadSettingNumber(const SettingKey &key)
{
    return static_cast<int>(GetPrivateProfileIntA(key.section, key.name, key.defaultNumber, SettingsFilePath()));
}

int ReadSettingCount(const SettingKey &key)
{
    int number = ReadSettingNumber(key);
    return number >= 1 ? number : key.defaultNumber;
}

void WriteSettingText(const SettingKey &key, const char *value)
{
    ++SettingsWrites;
    WritePrivateProfileStringA(key.section, key.name, value ? value : "", SettingsFilePath());
}

void WriteSettingTextAt(const SettingKey &key, int index, const char *value)
{
    char name[40];
    FormatText(name, sizeof name, "%s%d", key.name, index);
    ++SettingsWrites;
    WritePrivateProfileStringA(key.section, name, value ? value : "", SettingsFilePath());
}

void WriteSettingNumber(const SettingKey &key, int value)
{
    char text[16];
    FormatText(text, sizeof text, "%d", value);
    WriteSettingText(key, text);
}
