// Test support: a bounded message pump, the settings file and test folders in the test's own Wine
// prefix, recording seams, and the real main dialog opened modeless.
#pragma once
#include <winsock.h>
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "probe/probe_state.h"

// The record of the main window the tests open (OpenMainDialog hands it to the window as the
// program's start does), made afresh at each opening.
extern MainWindowState App;

// A service by its name, in assertions and their messages.
std::ostream &operator<<(std::ostream &out, Service service);

// Dispatches messages until done() holds or the deadline passes; returns done().
bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs = 5000);
// Dispatches messages until done() holds or the deadline passes; watch sees each message first
// and may change it, or return false to drop it.
bool PumpWatching(const std::function<bool(MSG &)> &watch, const std::function<bool()> &done, DWORD timeoutMs = 5000);
// Dispatches what is queued now (posted messages, and the sent ones they cause).
void DrainMessages();

// The settings file of this prefix (the Windows folder's TETHER.INI).
std::string SettingsPath();
void RemoveSettings();
void WriteSettings(const std::string &iniText);
// A key's value, or "<absent>".
std::string ReadSetting(const char *section, const char *key);
// The lines of a section in file order, as the file spells them: key and value.
std::vector<std::pair<std::string, std::string>> SettingLinesInOrder(const char *section);
std::vector<std::string> SettingKeysInOrder(const char *section);

std::string ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);
// The same for a wide path (a folder the code page cannot name).
std::string ReadFileBytes(const std::wstring &path);
bool FileExists(const std::wstring &path);
// A wide text in the code page, as the program shows it ("?" for what the code page lacks).
std::string InCodePage(const std::wstring &text);

// A file beside the test program (where the program reads its help file) for as long as it lives.
class FileBesideTheProgram {
  public:
    FileBesideTheProgram(const char *name, const std::string &bytes);
    ~FileBesideTheProgram();
    FileBesideTheProgram(const FileBesideTheProgram &) = delete;
    FileBesideTheProgram &operator=(const FileBesideTheProgram &) = delete;

  private:
    std::string path_;
};

// Makes and enters an empty folder of the test's own; returns its path.
std::string EnterTestDirectory(const std::string &name);

// What the recording seams saw, and how they answer.
struct SeamLog {
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    struct TrayCall {
        DWORD action;
        NOTIFYICONDATAA data;
    };
    struct HelpCall {
        std::string file;
        UINT command;
    };
    std::vector<Box> boxes;
    std::vector<int> answers;  // given in turn to the boxes; IDOK when none is left
    int beeps = 0;
    std::vector<UINT> beepTypes;
    std::vector<TrayCall> tray;
    std::vector<HelpCall> help;
    DWORD tick = 1000000;                          // the millisecond clock the program reads
    std::vector<EXECUTION_STATE> executionStates;  // what the program asked of the computer's sleep
};
extern SeamLog Seen;

// Points every seam at a recorder and forgets what was recorded.
void InstallRecordingSeams();

// Puts the main window's record back as at the program's start (the instance, the icon and the
// Winsock record stay).
void ResetProgramState();

// Opens the real main dialog from its template, modeless, after the records are reset, and runs
// what its initialisation posted.
HWND OpenMainDialog();
// The same, with host typed in the host box, as a user types one before the first Go (a first
// start has none, and Go without one does not go).
HWND OpenMainDialogWithHost(const char *host = "127.0.0.1");
void CloseMainDialog();

// The restart warning, when one is on show, answered with its "Restart now" button as a user
// clicks it; true when there was one.
bool ConfirmRestartWarning();

class ProbeCore;
// Walks the clock seam on to reading with a tick of core every second on the way, then one at
// reading, as the probe timer gives them: a longer gap between two ticks would be a sleep.
void TicksUntil(ProbeCore &core, DWORD reading);
// The main window (the program's one record, App) ticked a second apart until its next due probe
// has been made and has ended; false when none was made and ended in time.
bool ProbeOnce(HWND window);
// Go pressed on the main window (App), and the probe its first tick makes at once run to its
// outcome (a name not found keeps its service's flag until the next due tick); false when none was
// made and had its outcome in time.
bool GoAndItsProbe(HWND window);
// The 64-bit millisecond clock as the test's clock seam (Seen.tick) reads, for a test that hands
// it to Platform.GetTickCount64: lengths the program measures on it follow the test's seconds.
ULONGLONG WINAPI TestTick64();

// Reads a control's text.
std::string ControlText(HWND window, int id);
bool IsShown(HWND window, int id);

// The usual fixture: recording seams, no settings file, a folder of the test's own.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string directory;
};
