/*
 * Runs the program's real main dialog inside a test process, with its calls to the platform
 * replaced by recorders and its clock by a number the test moves. ProgramTest sets up each test by
 * installing the recorders, deleting the settings and entering an emptied folder. A test then
 * opens the dialog, moves Seen.tick and sends timer messages, and pumps messages until the outcome
 * it waits for shows in App or Seen. App and Seen are shared by the whole process, so each opening
 * resets App and each installing of the recorders empties Seen. The pumps measure their deadlines
 * on the real clock, so a standing Seen.tick does not hold them up.
 */
#include "tests/support/harness.h"

#include <cstdio>
#include <memory>

#include <shlobj.h>

#include "app/main_dialog.h"
#include "app/restart_warning.h"
#include "controls/help_viewer.h"
#include "history/history_window.h"
#include "common/seams.h"
#include "probe/probe_state.h"
#include "probe/probe_core.h"
#include "resources/resource.h"
#include "settings/settings_file.h"
#include "tests/support/answer_watch.h"

SeamLog Seen;
MainWindowState App;

std::ostream &operator<<(std::ostream &out, Service service)
{
    // A value without a row prints as its number, as in "service 7", so a failed assertion can
    // still tell it.
    const ServiceRow *row = RowOf(service);
    return row != nullptr ? out << row->name : out << "service " << static_cast<int>(service);
}

// The queue is emptied first, then done() is asked, then the deadline, so done() is asked at least
// once even with a timeout of 0.
bool PumpWatching(const std::function<bool(MSG &)> &watch, const std::function<bool()> &done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The message has already left the queue, so one that watch refuses is lost for good.
            if (!watch(message))
                continue;
            DispatchWatched(message);
        }
        if (done())
            return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 is 0x200, or 512 ms.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        // Wakes on input, or after 10 ms at the latest, so a done() that depends on something
        // which posts no message is still asked again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs)
{
    return PumpWatching([](MSG &) { return true; }, done, timeoutMs);
}

void DrainMessages()
{
    MSG message;
    // The bound ends the loop when handling a message keeps posting another.
    for (int i = 0; i < 10000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchWatched(message);
}

std::string SettingsPath()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\TETHER.INI";
}

// With every name null the call changes no key; it makes the platform write out and drop its
// cached copy of the file.
static void FlushProfileCache() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, "TETHER.INI"); }

void RemoveSettings()
{
    // Flushed before the deletion, so no cached line is written back after it, and again at the
    // end, so the next read goes to the disk. WriteSettings does the same.
    FlushProfileCache();
    DeleteFileA(SettingsPath().c_str());
    // A user's own file, once there, would win over the shared one for every later test.
    wchar_t folder[MAX_PATH];
    if (ProgramUserFolder(CSIDL_APPDATA, folder, MAX_PATH))
        DeleteFileW((std::wstring(folder) + L"\\TETHER.INI").c_str());
    FlushProfileCache();
}

void WriteSettings(const std::string &iniText)
{
    FlushProfileCache();
    WriteFileBytes(SettingsPath(), iniText);
    FlushProfileCache();
}

std::string ReadSetting(const char *section, const char *key)
{
    // A key present with nothing after its equals sign gives an empty text, which "<absent>" keeps
    // apart from a missing key. The platform strips a pair of quotes round the value here;
    // SettingLinesInOrder shows them.
    char value[4096] = {};
    GetPrivateProfileStringA(section, key, "<absent>", value, sizeof value, "TETHER.INI");
    return value;
}

std::vector<std::pair<std::string, std::string>> SettingLinesInOrder(const char *section)
{
    // The file is read directly below, so lines still in the profile cache must reach it first.
    FlushProfileCache();
    std::vector<std::pair<std::string, std::string>> lines;
    std::string wanted = std::string("[") + section + "]";
    std::string text = ReadFileBytes(SettingsPath());
    bool inside = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then passes the size
        // and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            // Each header line decides anew, so a section that occurs twice in the file gives the
            // lines of both.
            inside = lstrcmpiA(line.c_str(), wanted.c_str()) == 0;
            continue;
        }
        // Split at the first equals sign: "Host=a=b" gives "Host" and "a=b". Spaces are kept, and
        // lines without the sign are left out.
        size_t equals = line.find('=');
        if (inside && equals != std::string::npos)
            lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return lines;
}

std::vector<std::string> SettingKeysInOrder(const char *section)
{
    std::vector<std::string> keys;
    for (const auto &line : SettingLinesInOrder(section))
        keys.push_back(line.first);
    return keys;
}

std::string ReadFileBytes(const std::string &path)
{
    std::string bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    fclose(file);
    return bytes;
}

void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    // On failure this returns from the function, so the null file is never written to.
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

bool FileExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFileBytes(const std::wstring &path)
{
    std::string bytes;
    // Sharing reading, writing and deletion lets the file be read while another handle has it open
    // for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

bool FileExists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string InCodePage(const std::wstring &text)
{
    // The length of -1 makes the count include the ending null: "abc" gives 4, and the resize
    // below brings the text back to 3.
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

// Wide, so that a folder a test named outside the code page goes too.
static void RemoveTree(const std::wstring &folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following these two entries would recurse into the same folder or climb out to its
            // parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Only an empty folder can be removed, so its contents go first and the search handle on it is
    // closed.
    RemoveDirectoryW(folder.c_str());
}

std::string EnterTestDirectory(const std::string &name)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "tether-tests";
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = root + "\\" + name;
    wchar_t wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH) > 0)
        RemoveTree(wide);
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());
    return folder;
}

static DWORD WINAPI FakeTick() { return Seen.tick; }

static int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // The nth box takes the nth answer: with answers holding only IDNO, the first box returns IDNO
    // and the second IDOK.
    Seen.boxes.push_back({owner, text ? text : "", caption ? caption : "<null>", type});
    size_t index = Seen.boxes.size() - 1;
    return index < Seen.answers.size() ? Seen.answers[index] : IDOK;
}

static BOOL WINAPI RecordBeep(UINT type)
{
    ++Seen.beeps;
    Seen.beepTypes.push_back(type);
    return TRUE;
}

static BOOL WINAPI RecordTray(DWORD action, PNOTIFYICONDATAA data)
{
    Seen.tray.push_back({action, *data});
    return TRUE;
}

static BOOL RecordHelp(HWND, LPCSTR file, UINT command)
{
    Seen.help.push_back({file ? file : "", command});
    return TRUE;
}

static BOOL WINAPI RefuseClock(const SYSTEMTIME *)
{
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
}
static BOOL RefuseRestart() { return FALSE; }

static EXECUTION_STATE WINAPI RecordExecutionState(EXECUTION_STATE flags)
{
    Seen.executionStates.push_back(flags);
    // The real call returns the previous state, and 0 means failure, so a nonzero state reports
    // success.
    return ES_CONTINUOUS;
}

void InstallRecordingSeams()
{
    // Restoring first keeps a seam that an earlier test replaced, and that is not set below, from
    // carrying over. GetTickCount64 is one of these; a test hands it TestTick64 itself.
    RestorePlatformSeams();
    Seen = SeamLog{};
    Platform.GetTickCount = FakeTick;
    Platform.MessageBoxA = RecordBox;
    Platform.MessageBeep = RecordBeep;
    Platform.Shell_NotifyIconA = RecordTray;
    Platform.ShowHelp = RecordHelp;
    // Never the real clock setting or restart, whatever a test forgets.
    Platform.SetSystemTime = RefuseClock;
    Platform.RestartComputer = RefuseRestart;
    Platform.SetThreadExecutionState = RecordExecutionState;
}

void ResetProgramState()
{
    // A fresh record (on the heap: the core's history is large) takes the old one's place; the
    // probe core, its state and settings start again with it.
    auto fresh = std::make_unique<MainWindowState>();
    fresh->instance = App.instance;
    // The shared resource icon, as the program loads it once and keeps it.
    fresh->programIcon = App.programIcon != nullptr ? App.programIcon : LoadIconA(App.instance, "TETHERPRO");
    fresh->wsaData = App.wsaData;
    // Moved into App rather than replacing it, so App's address, which the dialog is given, stays
    // the same.
    App = static_cast<MainWindowState &&>(*fresh);
    ForgetSettingsFileChoice();  // and where the settings file is, found afresh
}

HWND OpenMainDialog()
{
    // Must come before the reset, which replaces the window handle and timer id that closing
    // needs.
    CloseMainDialog();
    ResetProgramState();
    HWND window = CreateDialogParamA(App.instance, "TETHER", nullptr, MainDialogProc, reinterpret_cast<LPARAM>(&App));
    EXPECT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    DrainMessages();
    return window;
}

HWND OpenMainDialogWithHost(const char *host)
{
    HWND window = OpenMainDialog();
    SetDlgItemTextA(window, IDC_TETHER_HOST, host);
    return window;
}

void CloseMainDialog()
{
    CancelRestartWarning();  // a warning a test left on show goes with its main window
    // The window may already be gone, destroyed by the test or the program, while App still holds
    // its handle.
    if (App.window != nullptr && IsWindow(App.window)) {
        if (App.probeTimer != 0)
            KillTimer(App.window, App.probeTimer);
        DestroyWindow(App.window);
    }
    App.window = nullptr;
    if (HelpViewerWindow() != nullptr)
        DestroyWindow(HelpViewerWindow());
    CloseProbeHistory();
    DrainMessages();
}

FileBesideTheProgram::FileBesideTheProgram(const char *name, const std::string &bytes)
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    path_ = self;
    // Keeps everything up to and including the last backslash, so "C:\t\tests.exe" becomes "C:\t\"
    // followed by name.
    path_ = path_.substr(0, path_.find_last_of('\\') + 1) + name;
    WriteFileBytes(path_, bytes);
}

FileBesideTheProgram::~FileBesideTheProgram() { DeleteFileA(path_.c_str()); }

bool ConfirmRestartWarning()
{
    HWND warning = RestartWarningWindow();
    if (warning == nullptr)
        return false;
    SendMessageA(GetDlgItem(warning, IDC_RESTARTWARN_NOW), BM_CLICK, 0, 0);
    return true;
}

void TicksUntil(ProbeCore &core, DWORD reading)
{
    // From 1000000 to 1002500 the ticks fall at 1001000, 1002000 and 1002500. The signed
    // difference also works across a wrap of the clock; a reading already passed skips the loop
    // and gets a single tick.
    while (static_cast<int32_t>(reading - Seen.tick) > 1000) {
        Seen.tick += 1000;
        core.Tick();
    }
    Seen.tick = reading;
    core.Tick();
}

ULONGLONG WINAPI TestTick64() { return Seen.tick; }

bool ProbeOnce(HWND window)
{
    const uint32_t before = App.core.history.Added();
    const int32_t sent = App.core.counters.SentCount;
    // Each sent timer message is handled before the next check, so the loop stops at the tick that
    // sends. It gives up after 120 simulated seconds or when probing stops.
    for (int second = 0; second < 120 && App.core.counters.SentCount == sent && App.core.Probing(); ++second) {
        Seen.tick += 1000;
        SendMessageA(window, WM_TIMER, kTickTimer, 0);
    }
    return PumpUntil([&] { return App.core.history.Added() > before && !App.core.AnyProbeActive(); });
}

bool GoAndItsProbe(HWND window)
{
    // Counted before Go, because the outcome may already be recorded when SendMessageA returns.
    const uint32_t before = App.core.history.TotalAdded();
    SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    return PumpUntil([&] { return App.core.history.TotalAdded() > before; });
}

std::string ControlText(HWND window, int id)
{
    char text[4096] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// Reads the control's own style bit; IsWindowVisible would also be false whenever a parent window
// is hidden.
bool IsShown(HWND window, int id) { return (GetWindowLongA(GetDlgItem(window, id), GWL_STYLE) & WS_VISIBLE) != 0; }

void ProgramTest::SetUp()
{
    InstallRecordingSeams();
    RemoveSettings();
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterized tests contain slashes, which would otherwise split the folder name
    // into several levels.
    for (char &c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?')
            c = '_';
    directory = EnterTestDirectory(name);
}

void ProgramTest::TearDown()
{
    // Closed while the recorders are still in place, so what the window does on its way out
    // reaches them and not the real shell.
    CloseMainDialog();
    RestorePlatformSeams();
    InstallRecordingSeams();
}
