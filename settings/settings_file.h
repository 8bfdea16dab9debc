// TETHER.INI: the one settings file. Every reader and writer names its key through this table, so
// the section, spelling, default and most characters of each use live in one place.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr const char kSettingsFile[] = "TETHER.INI";
constexpr const char kSectionDefault[] = "Default";
constexpr const char kSectionSpecial[] = "Special";

// One use of a key: how a reader or writer spells it, its default and the most characters read.
struct SettingKey {
    const char *section;
    const char *name;
    const char *defaultText;  // text readers; nullptr for integer readers
    int defaultNumber;        // integer readers
    size_t most;              // most characters a text reader takes
};

// What the options dialog once saved as the program name when no program was picked (the caption
// its button shows then): it names no program, and is never run.
constexpr const char kProgramNamePlaceholder[] = "ProgramPath";

namespace Keys {
// [Default]: read at the main window's start, written at every Go. No host is probed that the user
// did not type or add: with none the box is empty, and says what to type.
constexpr SettingKey Host{kSectionDefault, "Host", "", 0, 39};
constexpr SettingKey HostList{kSectionDefault, "HostList", "", 0, 511};
constexpr SettingKey Interval{kSectionDefault, "Interval", "60", 0, 19};
constexpr SettingKey User{kSectionDefault, "User", " ", 0, 24};
constexpr SettingKey TZ{kSectionDefault, "TZ", "PST8PST", 0, 19};
constexpr SettingKey Alarm{kSectionDefault, "Alarm", "0", 0, 4};
constexpr SettingKey GoMin{kSectionDefault, "GoMin", "2", 0, 4};
constexpr SettingKey HourlyRate{kSectionDefault, "Hourly Rate", "0", 0, 5};
constexpr SettingKey AutoStartRead{kSectionDefault, "AutoStart", nullptr, 0, 0};
constexpr SettingKey AutoStartWrite{kSectionDefault, "Autostart", nullptr, 0, 0};
constexpr SettingKey AutoStopRead{kSectionDefault, "AutoStop", nullptr, 0, 0};
constexpr SettingKey AutoStopWrite{kSectionDefault, "Autostop", nullptr, 0, 0};
constexpr SettingKey StopValue{kSectionDefault, "Stop Value", "0", 0, 4};
// A file without the key keeps Knock, as every version read it; a first start (no file) takes WWW
// (the main window's form).
constexpr SettingKey Service{kSectionDefault, "Service", "Knock", 0, 24};

// [Special]: the start-up's readers.
constexpr SettingKey StopErrorCount{kSectionSpecial, "StopErrorCount", nullptr, 3, 0};
constexpr SettingKey LogErrors{kSectionSpecial, "LogErrors", nullptr, 1, 0};
constexpr SettingKey RotateHostsAtStart{kSectionSpecial, "Rotatehosts", nullptr, 1, 0};
// Read as text: a value that is no number of days gets the default, where the profile's own number
// reader would make it 0 and cost every file.
constexpr SettingKey HistoryDays{kSectionSpecial, "HistoryDays", "31", 0, 15};

// [Special]: the failure actions, read afresh at every Stop, and read and written as they are by
// the special options dialog.
constexpr SettingKey RebootOnError{kSectionSpecial, "RebootOnError", nullptr, 0, 0};
constexpr SettingKey RunProgramOnError{kSectionSpecial, "RunProgramOnError", nullptr, 0, 0};
constexpr SettingKey ProgramName{kSectionSpecial, "ProgramName", "", 0, 255};
constexpr SettingKey ErrorCodes{kSectionSpecial, "ErrorCodes", "NoError", 0, 255};
// When the last automatic restart was asked for: UTC seconds since 1970, in decimal. Written
// before the restart, so that a link down at every start cannot restart the computer over and over.
constexpr SettingKey LastRestart{kSectionSpecial, "LastRestart", "", 0, 20};

// [Special]: the Time service's last setting of the clock, kept so that no run (nor a restart of the
// computer, which the failure action makes) starts a new day's allowance: when it was made (the
// clock just after it, UTC seconds since 1970, in decimal) and how far the settings of the day up
// to it had moved the clock from where it would stand without them (seconds, forward positive,
// in decimal with a '-' before it when back).
constexpr SettingKey LastClockSet{kSectionSpecial, "LastClockSet", "", 0, 20};
constexpr SettingKey LastClockMove{kSectionSpecial, "LastClockMove", "", 0, 20};

// [Special]: the IP file path, read at every report, with the room the options dialog writes it with.
constexpr SettingKey MyIpPath{kSectionSpecial, "MyIpPath", "MYIP.TXT", 0, 255};

// [Special]: the special options dialog's own readers and writers, where its use differs from the
// start-up's and the reports' (a spelling, a default, a count read as text).
constexpr SettingKey OptionsRotateHosts{kSectionSpecial, "RotateHosts", nullptr, 0, 0};
constexpr SettingKey OptionsMyIpPathRead{kSectionSpecial, "MyIPPath", "MyIp.txt", 0, 255};
constexpr SettingKey OptionsMyIpPathWrite{kSectionSpecial, "MyIpPath", "MyIp.txt", 0, 255};
constexpr SettingKey OptionsStopErrorCount{kSectionSpecial, "StopErrorCount", "3", 0, 9};

// [Special]: "Keep computer awake while probing" on the system menu, 1 or 0.
constexpr SettingKey KeepAwake{kSectionSpecial, "KeepAwake", nullptr, 0, 0};
// [Special]: failed probes in a row that make an outage (the link told down); read as a count.
constexpr SettingKey OutageAfter{kSectionSpecial, "OutageAfter", nullptr, 3, 0};
// [Special]: "Tell me when the link goes down" on the system menu, 1 or 0: the balloons of the
// link going down and coming back (the icon shows it either way).
constexpr SettingKey Notify{kSectionSpecial, "Notify", nullptr, 1, 0};
// [Special]: where the probe history window was left, in the work area's pixels; no width: none yet.
constexpr SettingKey HistoryLeft{kSectionSpecial, "HistoryLeft", nullptr, 0, 0};
constexpr SettingKey HistoryTop{kSectionSpecial, "HistoryTop", nullptr, 0, 0};
constexpr SettingKey HistoryWidth{kSectionSpecial, "HistoryWidth", nullptr, 0, 0};
constexpr SettingKey HistoryHeight{kSectionSpecial, "HistoryHeight", nullptr, 0, 0};
// [Special]: the stretch the probe history window shows: 0 the last hour, 1 the last 24 hours, 2 the
// last 7 days, 3 the last 31 days; written when it is chosen.
constexpr SettingKey HistorySpan{kSectionSpecial, "HistorySpan", nullptr, 0, 0};

// [Special]: 1 once the balloon that says where the window went (the first time it hid in the
// notification area) has been given: it is given once per user.
constexpr SettingKey TrayHintGiven{kSectionSpecial, "TrayHintGiven", nullptr, 0, 0};

// [Special]: the buttons to press. Entries are "Button%d", numbered from 0.
constexpr SettingKey ButtonCount{kSectionSpecial, "ButtonCount", nullptr, 0, 0};
constexpr SettingKey ButtonEntry{kSectionSpecial, "Button", "", 0, 199};  // "Button%d"
}  // namespace Keys

// Reads a text key into out, cut to the key's most characters and to the field.
void ReadSettingText(const SettingKey &key, char *out, size_t size);
// Reads a numbered key: the key's name followed by index in decimal, as Button0, Button1.
void ReadSettingTextAt(const SettingKey &key, int index, char *out, size_t size);
// Reads an integer key: its number, or the key's default when it is absent.
int ReadSettingNumber(const SettingKey &key);
// Reads an integer key that counts something: its number when that is at least 1, else (absent,
// not a number, 0 or below) the key's default.
int ReadSettingCount(const SettingKey &key);

void WriteSettingText(const SettingKey &key, const char *value);
void WriteSettingTextAt(const SettingKey &key, int index, const char *value);
void WriteSettingNumber(const SettingKey &key, int value);  // written with "%d"

// The settings file every reader and writer uses, as a full path. TETHER.INI in the Windows folder,
// shared by every copy on the computer, while this account can write it; where it cannot (a
// standard user since Vista), the user's own %APPDATA%\TetherPro32\TETHER.INI, made on first need
// from a copy of the shared file. Once the user's own file exists it is the one used.
// Wide, as every path of the program: the user's folder may have a name the code page cannot write.
const wchar_t *SettingsFilePath();
// Whether the settings file is there: on a first start there is none.
bool SettingsFileFound();
// Once: when a write outside [Default] makes the settings file (a setting saved before any Go saved
// the form), hook(context) runs first, so that the new file holds what it writes before that
// setting. Null forgets it.
void WhenSettingsFileIsMade(void (*hook)(void *context), void *context);
// The next use tests again whether the Windows folder's file can be written (tested once a run).
void ForgetSettingsFileChoice();

// The settings file as a reader last saw it: its path, size and time of last write, and how many
// settings this program had written by then.
struct SettingsFileStamp {
    bool known = false;
    wchar_t path[260] = {};
    uint32_t size = 0;
    uint64_t written = 0;
    unsigned writes = 0;
};
// True while the settings file is as stamp saw it, so that what a reader took from it then still
// stands (each profile call is several calls to the file system). Otherwise stamp takes the file
// as it is now and false says to read afresh: a change by this program, by another or by hand is
// seen at the next use, and so is the file's coming or going. A file of the same size written
// again within the file system's time resolution by another program goes unseen until its next
// change.
bool SettingsFileUnchanged(SettingsFileStamp &stamp);

// The program's folder inside a per-user folder of the shell (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA),
// made when missing; false, and out empty, when there is none.
bool ProgramUserFolder(int shellFolder, wchar_t *out, size_t size);

// A write of a setting that failed (the file cannot be made or written), said once: true, with the
// words for Results, at the first asking after it; false after that until a write works again.
bool SettingsWriteFault(char *out, size_t size);
