#include "settings/settings_file.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>

#include "common/file_time.h"
#include "common/program_identity.h"
#include "common/system_error.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/wide_text.h"

// The largest reader takes 511 characters; one scratch buffer serves them all.
constexpr size_t kMostRead = 512;

namespace {

// Where the settings can be: the shared file and the user's own. The shell's folders and the
// Windows folder do not move while the program runs, so the paths are found once; whether the
// shared file can be written is tested once a run, since the test costs a file opening and the
// profile functions are called at every report. Wide: the user's folder may have a name the code
// page cannot write.
struct SettingsPlaces {
    bool located = false;
    wchar_t shared[MAX_PATH] = {};
    wchar_t own[MAX_PATH] = {};  // empty when the account has no application data folder
    bool tested = false;
    bool sharedWritable = true;
};
SettingsPlaces Places;

unsigned SettingsWrites = 0;  // every setting this program writes, so that stamps see its own writes

// The last write's failure, said once until a write works again.
struct WriteFault {
    DWORD error = 0;
    bool said = false;
};
WriteFault LastWriteFault;

bool ShellFolder(int shellFolder, bool make, wchar_t (&out)[MAX_PATH])
{
    out[0] = 0;
    int flags = shellFolder | (make ? CSIDL_FLAG_CREATE : 0);
    return SHGetFolderPathW(nullptr, flags, nullptr, SHGFP_TYPE_CURRENT, out) == S_OK && out[0] != 0;
}

bool IsFile(const wchar_t *path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Only a refusal moves the settings away from the shared file; a passing trouble (another copy
// writing it at that moment) must not part this account's settings from it for good.
bool IsRefusal(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

// Whether a write of the shared file would be refused, found without changing it: an existing file
// is opened for writing and closed unwritten (refused where its own rights or its read-only
// attribute refuse the profile functions, whatever the folder allows); where there is none yet, a
// file of this run's own is made beside it and goes again as it is closed.
bool SharedFileTakesWrites(const wchar_t *sharedFile)
{
    unique_hfile handle;
    if (IsFile(sharedFile)) {
        handle.reset(CreateFileW(sharedFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    } else {
        wchar_t windows[MAX_PATH] = {};
        char probeName[40];
        wchar_t wideName[40];
        wchar_t probe[MAX_PATH];
        UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
        FormatText(probeName, sizeof probeName, "TETHER.%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()));
        if (length == 0 || length >= MAX_PATH || !AnsiToWide(probeName, wideName, 40) ||
            !JoinWidePath(probe, MAX_PATH, windows, wideName))
            return true;
        handle.reset(CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
    wchar_t windows[MAX_PATH] = {};
    wchar_t fileName[16];
    AnsiToWide(kSettingsFile, fileName, 16);
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !JoinWidePath(Places.shared, MAX_PATH, windows, fileName))
        CopyWide(Places.shared, MAX_PATH, fileName);  // the profile functions' own place for a bare name
    wchar_t appData[MAX_PATH];
    wchar_t folder[MAX_PATH];
    wchar_t programFolder[32];
    AnsiToWide(kProgramFolder, programFolder, 32);
    if (ShellFolder(CSIDL_APPDATA, false, appData) && JoinWidePath(folder, MAX_PATH, appData, programFolder))
        JoinWidePath(Places.own, MAX_PATH, folder, fileName);
}

// Makes the user's own file's folder and, when there is a shared file, the user's own file as a
// copy of it, so that the settings carry over. False when the user's own file cannot be had.
bool MakeOwnFile()
{
    wchar_t folder[MAX_PATH];
    wchar_t fileName[16];
    AnsiToWide(kSettingsFile, fileName, 16);
    if (!ProgramUserFolder(CSIDL_APPDATA, folder, MAX_PATH) || !JoinWidePath(Places.own, MAX_PATH, folder, fileName))
        return false;
    if (!IsFile(Places.shared))
        return true;  // the first write makes the file
    // A copy another start made first is kept.
    CopyFileW(Places.shared, Places.own, TRUE);
    DWORD attributes = GetFileAttributesW(Places.own);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // The copy takes the shared file's attributes; a read-only one would refuse every write again.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(Places.own, attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

// Section and key names are the program's own, in the code page.
struct WideName {
    wchar_t text[48];
    explicit WideName(const char *name) { AnsiToWide(name, text, 48); }
};

// The profile functions keep a file as they found it: one made by the wide calls could be taken for
// a UTF-16 file by some system, so a missing file is made empty first, and is kept in the code page.
// True when it was made now.
bool MakeFileBeforeItsFirstWrite(const wchar_t *path)
{
    if (wcschr(path, L'\\') == nullptr || IsFile(path))
        return false;
    unique_hfile made(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(made);
}

struct NewFileHook {
    void (*hook)(void *context) = nullptr;
    void *context = nullptr;
};
NewFileHook WhenMade;

// Every write of a setting: the value from the code page, the file in it.
void WriteNamed(const char *section, const char *name, const char *value)
{
    ++SettingsWrites;
    const wchar_t *path = SettingsFilePath();
    wchar_t wideValue[kMostRead * 2];
    if (!AnsiToWide(value ? value : "", wideValue, sizeof wideValue / sizeof wideValue[0]))
        return;  // longer than any field the program writes
    if (MakeFileBeforeItsFirstWrite(path) && WhenMade.hook != nullptr && strcmp(section, kSectionDefault) != 0) {
        const NewFileHook once = WhenMade;
        WhenMade = NewFileHook();
        once.hook(once.context);
    }
    if (WritePrivateProfileStringW(WideName(section).text, WideName(name).text, wideValue, path)) {
        LastWriteFault = WriteFault();
    } else if (LastWriteFault.error == 0) {
        LastWriteFault.error = GetLastError() != 0 ? GetLastError() : static_cast<DWORD>(ERROR_WRITE_FAULT);
    }
}

}  // namespace

const wchar_t *SettingsFilePath()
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

bool SettingsFileFound() { return IsFile(SettingsFilePath()); }

void WhenSettingsFileIsMade(void (*hook)(void *context), void *context)
{
    WhenMade.hook = hook;
    WhenMade.context = hook != nullptr ? context : nullptr;
}

bool SettingsWriteFault(char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = 0;
    if (LastWriteFault.error == 0 || LastWriteFault.said)
        return false;
    LastWriteFault.said = true;
    char path[MAX_PATH * 2];
    WideToAnsi(SettingsFilePath(), path, sizeof path);
    char reason[256];
    DescribeSystemError(LastWriteFault.error, reason, sizeof reason);
    FormatText(out, size, "Settings not saved: %s cannot be written. %s", path, reason);
    return true;
}

bool SettingsFileUnchanged(SettingsFileStamp &stamp)
{
    const wchar_t *file = SettingsFilePath();
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    // A bare name is the profile functions' to place: only a whole path is stamped. A file that is
    // not there is stamped as such (size and time 0): every reader has its default until it comes.
    bool stamped = false;
    if (wcschr(file, L'\\') != nullptr) {
        if (GetFileAttributesExW(file, GetFileExInfoStandard, &now))
            stamped = (now.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && now.nFileSizeHigh == 0;
        else
            stamped = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    }
    uint64_t written = 0;
    if (stamped)
        written = FileTimeTicks(now.ftLastWriteTime);
    if (stamped && stamp.known && stamp.size == now.nFileSizeLow && stamp.written == written &&
        stamp.writes == SettingsWrites && wcscmp(stamp.path, file) == 0)
        return true;
    stamp.known = stamped && CopyWide(stamp.path, sizeof stamp.path / sizeof stamp.path[0], file);
    stamp.size = stamped ? now.nFileSizeLow : 0;
    stamp.written = written;
    stamp.writes = SettingsWrites;
    return false;
}

bool ProgramUserFolder(int shellFolder, wchar_t *out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = 0;
    wchar_t base[MAX_PATH];
    wchar_t folder[MAX_PATH];
    wchar_t programFolder[32];
    AnsiToWide(kProgramFolder, programFolder, 32);
    if (!ShellFolder(shellFolder, true, base) || !JoinWidePath(folder, MAX_PATH, base, programFolder))
        return false;
    if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    return CopyWide(out, size, folder);
}

// Values are the code page's text; the file holds them so, and reads back as the A calls read it.
static void ReadNamed(const SettingKey &key, const char *name, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    wchar_t value[kMostRead] = {};
    wchar_t fallback[kMostRead] = {};
    AnsiToWide(key.defaultText ? key.defaultText : "", fallback, kMostRead);
    DWORD room = static_cast<DWORD>(key.most + 1 < kMostRead ? key.most + 1 : kMostRead);
    GetPrivateProfileStringW(WideName(key.section).text, WideName(name).text, fallback, value, room,
                             SettingsFilePath());
    char text[kMostRead * 2];
    WideToAnsi(value, text, key.most + 1 < sizeof text ? key.most + 1 : sizeof text);
    CopyText(out, size, text);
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
    return static_cast<int>(GetPrivateProfileIntW(WideName(key.section).text, WideName(key.name).text,
                                                  key.defaultNumber, SettingsFilePath()));
}

int ReadSettingCount(const SettingKey &key)
{
    int number = ReadSettingNumber(key);
    return number >= 1 ? number : key.defaultNumber;
}

void WriteSettingText(const SettingKey &key, const char *value) { WriteNamed(key.section, key.name, value); }

void WriteSettingTextAt(const SettingKey &key, int index, const char *value)
{
    char name[40];
    FormatText(name, sizeof name, "%s%d", key.name, index);
    WriteNamed(key.section, name, value);
}

void WriteSettingNumber(const SettingKey &key, int value)
{
    char text[16];
    FormatText(text, sizeof text, "%d", value);
    WriteSettingText(key, text);
}
