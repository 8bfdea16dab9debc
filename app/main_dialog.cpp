#include "app/main_dialog.h"

#include "app/open_dialogs.h"
#include "app/restart_warning.h"
#include "app/start_with_windows.h"

#include "buttons/button_list.h"
#include "buttons/button_pressing.h"
#include "common/seams.h"
#include "common/system_error.h"
#include "common/text_rules.h"
#include "options/special_options.h"
#include "history/history_window.h"
#include "report/status_formats.h"
#include "report/status_line.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

#include <cmath>
#include <cstring>

namespace {

// The radio of each service, in the order of Service.
constexpr int kServiceRadios[kServiceCount] = {IDC_TETHER_KNOCK, IDC_TETHER_DAYTIME, IDC_TETHER_TIME, IDC_TETHER_WWW,
                                               IDC_TETHER_QUOTE, IDC_TETHER_FINGER, IDC_TETHER_USERS};

constexpr size_t kTextWidth = 500;  // the results text and the title

// Sets a window's text only when it differs from what the window holds: most reports repeat the
// title, the clock and the charge, and each text set is a repaint.
void SetTextWhenChanged(HWND window, const char *text)
{
    size_t length = strlen(text);
    if (length < kTextWidth && GetWindowTextLengthA(window) == static_cast<int>(length)) {
        char held[kTextWidth];
        GetWindowTextA(window, held, sizeof held);
        if (strcmp(held, text) == 0)
            return;
    }
    SetWindowTextA(window, text);
}

// The main window's controls, each found once: under Wine every GetDlgItem asks the window server
// for the dialog's children, and each tick and probe reads and sets a dozen of them. A control
// lives as long as its dialog, so a handle found stays right until the next main window.
struct FoundControls {
    HWND window = nullptr;
    int count = 0;
    int ids[64] = {};
    HWND handles[64] = {};
};
FoundControls Found;

void ForgetFoundControls(HWND window)
{
    Found.window = window;
    Found.count = 0;
}

}  // namespace

HWND MainControl(HWND window, int id)
{
    if (window != Found.window)
        return GetDlgItem(window, id);
    for (int i = 0; i < Found.count; ++i)
        if (Found.ids[i] == id)
            return Found.handles[i];
    HWND control = GetDlgItem(window, id);
    if (control != nullptr && Found.count < static_cast<int>(sizeof Found.ids / sizeof Found.ids[0])) {
        Found.ids[Found.count] = id;
        Found.handles[Found.count] = control;
        ++Found.count;
    }
    return control;
}

namespace {

void ShowField(HWND window, int id, const char *text) { SetTextWhenChanged(MainControl(window, id), text); }

void ShowNumber(HWND window, int id, int32_t value)
{
    char text[16];
    FormatText(text, sizeof text, "%d", static_cast<int>(value));
    ShowField(window, id, text);
}

// Reads a field of the main window; empty while there is no window.
void ReadMainField(int id, char *out, size_t size)
{
    if (size == 0)
        return;
    out[0] = '\0';
    if (App.MainWindow != nullptr)
        GetWindowTextA(MainControl(App.MainWindow, id), out, static_cast<int>(size));
}

// A status message as the window shows it: in the results text, with the rotation line.
void ShowStatusText(HWND window, const char *message)
{
    char results[kTextWidth];
    FormatResultsText(results, sizeof results, message != nullptr ? message : "");
    ShowField(window, IDC_TETHER_RESULTS, results);
}

// Text shown alone in the results, as text.
void ShowResultsText(HWND window, const char *text)
{
    char shown[kTextWidth];
    ShowAsText(shown, sizeof shown, text != nullptr ? text : "");
    ShowField(window, IDC_TETHER_RESULTS, shown);
}

class MainWindowSide final : public ProbeFrontEnd {
  public:
    HWND EventWindow() override { return App.MainWindow; }
    const ProbeSettings &Settings() override { return App.settings; }

    void ReadHost(char *out, size_t size) override { ReadMainField(IDC_TETHER_HOST, out, size); }
    bool ServiceSelected(Service service) override
    {
        HWND radio = MainControl(App.MainWindow, kServiceRadios[static_cast<int>(service)]);
        return SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    void ReadUser(char *out, size_t size) override { ReadMainField(IDC_TETHER_USER, out, size); }
    void ReadTimeZone(char *out, size_t size) override { ReadMainField(IDC_TETHER_TIMEZONE, out, size); }

    void ShowSentCount(int32_t count) override { ShowNumber(App.MainWindow, IDC_TETHER_SENT, count); }
    void ShowReceivedCount(int32_t count) override { ShowNumber(App.MainWindow, IDC_TETHER_RECEIVED, count); }
    void ShowOnlineTime(const char *time) override { ShowField(App.MainWindow, IDC_TETHER_ONLINETIME, time); }
    void ShowCharge(const char *charge) override { ShowField(App.MainWindow, IDC_TETHER_CHARGE, charge); }
    void ShowStatus(const char *message) override { ShowStatusText(App.MainWindow, message); }
    void ShowTitle(const char *title) override { SetTextWhenChanged(App.MainWindow, title); }
    void ShowResults(const char *text) override { ShowResultsText(App.MainWindow, text); }

    void NextHost() override;
    void RefreshTray() override { NotifyTray(App.MainWindow, NIM_MODIFY); }
    void HideIntoTray() override
    {
        ShowWindow(App.MainWindow, SW_HIDE);
        NotifyTray(App.MainWindow, NIM_ADD);
    }
    void ShowWithBeep() override
    {
        NotifyTray(App.MainWindow, NIM_DELETE);
        ShowWindow(App.MainWindow, SW_SHOWNORMAL);
        Platform.MessageBeep(0xFFFFFFFF);
    }
    void RequestStop() override { PostMessageA(App.MainWindow, WM_COMMAND, IDC_TETHER_STOP, 0); }
    void ShowErrorBox(const char *text, const char *caption) override
    {
        Platform.MessageBoxA(App.MainWindow, text, caption, MB_OK);
    }
    void WarnOfRestart(const char *why) override
    {
        if (!ShowRestartWarning(why))
            App.core.GoAheadWithRestart();  // no window to warn in: the restart as configured
    }
    void WithdrawRestartWarning() override { ::WithdrawRestartWarning(); }

    void PressDueButtons() override
    {
        if (ListedButtonsDue(Platform.GetTickCount(), App.ListedPresses))
            PressListedButtons();
    }
    void AnswerAmericaOnline() override { ::AnswerAmericaOnline(); }
};

// Moves the host box to the entry after the current host.
void MainWindowSide::NextHost()
{
    HWND box = GetDlgItem(App.MainWindow, IDC_TETHER_HOST);
    char current[50] = {};
    GetWindowTextA(box, current, sizeof current);
    // Searching after entry 0 runs from the second entry to the last, then the first, for the
    // first entry that begins with the text.
    LRESULT found = SendMessageA(box, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(current));
    LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;  // no list to move through: the typed host stays
    LRESULT next = found == CB_ERR ? 0 : found + 1;
    if (next >= count)
        next = 0;
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(next), 0);
}

}  // namespace

UINT SwitchMessage()
{
    static const UINT message = RegisterWindowMessageA(kSwitchMessageName);
    return message;
}

ProbeFrontEnd &MainWindowFrontEnd()
{
    static MainWindowSide side;
    return side;
}

AppShell App;

namespace {

constexpr const char kHelpFile[] = "TETHER.HLP";
constexpr const char kNewSessionBanner[] = "\r\n-------- NEW SESSION STARTED -----------\r\n";
constexpr const char kConfirmCaption[] = "Please Confirm";
constexpr const char kHostRefusedCaption[] = "Host not added";

// The service radios in the order Go disables them and in the order Stop enables them.
const int kRadiosAtGo[] = {IDC_TETHER_WWW, IDC_TETHER_KNOCK, IDC_TETHER_FINGER, IDC_TETHER_TIME,
                           IDC_TETHER_QUOTE, IDC_TETHER_DAYTIME, IDC_TETHER_USERS};
const int kRadiosAtStop[] = {IDC_TETHER_KNOCK, IDC_TETHER_WWW, IDC_TETHER_FINGER, IDC_TETHER_TIME,
                             IDC_TETHER_QUOTE, IDC_TETHER_DAYTIME, IDC_TETHER_USERS};

// The host list is read back with 511 characters at the next start, so only whole entries that
// fit are saved; a name is saved with at most kHostNameMost characters.
constexpr size_t kHostListMost = 511;
// Texts read from the host box for adding and deleting.
constexpr size_t kHostBoxMost = 511;

// Explorer announces a restart with this message; the icon must then be added again. The system
// gives the same number to every asker for the whole session.
UINT TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

void ReadField(HWND window, int id, char *out, size_t most)
{
    GetDlgItemTextA(window, id, out, static_cast<int>(most + 1));
}

void ShowControl(HWND window, int id, bool show) { ShowWindow(GetDlgItem(window, id), show ? SW_SHOW : SW_HIDE); }

void ShowServiceFields(HWND window, bool timeZone, bool user)
{
    ShowControl(window, IDC_TETHER_TIMEZONE, timeZone);
    ShowControl(window, IDC_TETHER_TZLABEL, timeZone);
    ShowControl(window, IDC_TETHER_USER, user);
    ShowControl(window, IDC_TETHER_USERLABEL, user);
}

void AppendSystemMenu(HWND window)
{
    HMENU menu = GetSystemMenu(window, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_SPECIAL, "Tether Pro Options");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_BUTTONS, "Program Buttons to Press");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_STARTWITHWINDOWS, "Start with Windows");
    AppendMenuA(menu, MF_STRING, IDM_TETHER_HISTORY, "Probe History");
    AppendMenuA(menu, MF_STRING | (App.KeepAwake ? MF_CHECKED : MF_UNCHECKED), IDM_TETHER_KEEPAWAKE,
                "Keep computer awake while probing");
    DrawMenuBar(window);
}

// While probing runs with "Keep computer awake" on, the system does not sleep for want of input
// (the display may still turn off); every end of probing lets it sleep again.
void HoldAwake()
{
    if (!App.KeepAwake || !App.Probing || App.AwakeHeld)
        return;
    Platform.SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    App.AwakeHeld = true;
}

void ReleaseAwake()
{
    if (!App.AwakeHeld)
        return;
    Platform.SetThreadExecutionState(ES_CONTINUOUS);
    App.AwakeHeld = false;
}

void ToggleKeepAwake(HWND window)
{
    App.KeepAwake = !App.KeepAwake;
    WriteSettingNumber(Keys::KeepAwake, App.KeepAwake ? 1 : 0);
    CheckMenuItem(GetSystemMenu(window, FALSE), IDM_TETHER_KEEPAWAKE,
                  MF_BYCOMMAND | (App.KeepAwake ? MF_CHECKED : MF_UNCHECKED));
    if (App.KeepAwake)
        HoldAwake();
    else
        ReleaseAwake();
}

void CentreWindow(HWND window)
{
    RECT outer;
    GetWindowRect(window, &outer);
    int32_t w = outer.right - outer.left;
    int32_t h = outer.bottom - outer.top;
    int32_t y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    int32_t x = CentredLeft(GetSystemMetrics(SM_CXSCREEN), w);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

void FillHostList(HWND window)
{
    char list[kHostListMost + 1];
    ReadSettingText(Keys::HostList, list, sizeof list);
    const char *cursor = list;
    char host[kHostListMost + 1];
    while (NextField(cursor, ';', host, sizeof host))
        SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host));
}

void LoadTextField(HWND window, int id, const SettingKey &key)
{
    char value[kHostListMost + 1];
    ReadSettingText(key, value, sizeof value);
    SetDlgItemTextA(window, id, value);
}

int RadioOfService(const char *service)
{
    if (EqualsNoCase(service, "DayTime"))
        return IDC_TETHER_DAYTIME;
    if (EqualsNoCase(service, "Time"))
        return IDC_TETHER_TIME;
    if (EqualsNoCase(service, "WWW"))
        return IDC_TETHER_WWW;
    return IDC_TETHER_KNOCK;
}

int32_t IntervalOf(const char *text)
{
    int32_t interval = ParseLeadingInt(text);
    return interval < 20 ? 20 : interval;
}

INT_PTR OnInitDialog(HWND window, HWND /*focus*/, LPARAM /*param*/)
{
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(App.programIcon));
    ForgetFoundControls(window);
    CopyField(App.core.LocalAddress, "Unknown");
    App.MainWindow = window;
    App.core.TakeStartClock();  // the mark the Time service's replies are judged by, for the run
    App.KeepAwake = ReadSettingNumber(Keys::KeepAwake) != 0;
    AppendSystemMenu(window);
    SetWindowTextA(window, kProgramTitle);
    SetDlgItemTextA(window, IDC_TETHER_WINSOCK, App.wsaData.szDescription);
    CentreWindow(window);

    ProbeSettings &settings = App.settings;
    settings.StopErrorCount = ReadSettingNumber(Keys::StopErrorCount);
    LoadTextField(window, IDC_TETHER_HOST, Keys::Host);
    FillHostList(window);

    char interval[20];
    ReadSettingText(Keys::Interval, interval, sizeof interval);
    settings.Interval = ParseLeadingInt(interval);
    if (settings.Interval < 20) {
        settings.Interval = 20;
        CopyField(interval, "20");
    }
    SetDlgItemTextA(window, IDC_TETHER_INTERVAL, interval);

    LoadTextField(window, IDC_TETHER_USER, Keys::User);
    LoadTextField(window, IDC_TETHER_TIMEZONE, Keys::TZ);
    LoadTextField(window, IDC_TETHER_ALARM, Keys::Alarm);
    LoadTextField(window, IDC_TETHER_GOMIN, Keys::GoMin);
    LoadTextField(window, IDC_TETHER_RATE, Keys::HourlyRate);
    SetDlgItemTextA(window, IDC_TETHER_CHARGE, "$0.00");
    settings.AutoStart = ReadSettingNumber(Keys::AutoStartRead);
    CheckDlgButton(window, IDC_TETHER_AUTOSTART, static_cast<UINT>(settings.AutoStart));
    settings.AutoStop = ReadSettingNumber(Keys::AutoStopRead);
    CheckDlgButton(window, IDC_TETHER_AUTOSTOP, static_cast<UINT>(settings.AutoStop));
    LoadTextField(window, IDC_TETHER_STOPVALUE, Keys::StopValue);
    settings.LogErrors = ReadSettingNumber(Keys::LogErrors);

    char service[25];
    ReadSettingText(Keys::Service, service, sizeof service);
    settings.RotateHosts = ReadSettingNumber(Keys::RotateHostsAtStart);

    // The posted command and the click both run the radio's command: the fields it shows.
    int radio = RadioOfService(service);
    PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(radio), 0);
    CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, radio);
    SendDlgItemMessageA(window, radio, BM_CLICK, 0, 0);

    if (settings.AutoStart != 0)
        PostMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    // After Auto start's Go, and before the window's first showing: "/tray" keeps it hidden.
    for (size_t i = 0; i < App.startSwitches.count; ++i)
        PostMessageA(window, SwitchMessage(), static_cast<WPARAM>(App.startSwitches.switches[i]), 0);
    return TRUE;
}

void EnableServiceRadios(HWND window, const int (&radios)[7], bool enable)
{
    for (int id : radios)
        EnableWindow(GetDlgItem(window, id), enable);
}

// Joins the host list for saving: each whole entry followed by ";".
void JoinHostList(HWND window, char *out, size_t size)
{
    CopyText(out, size, "");
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char entry[kHostBoxMost + 1] = {};
        LRESULT length = SendMessageA(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == CB_ERR || static_cast<size_t>(length) > kHostBoxMost)
            continue;  // an entry too long to read whole is not a name that can be saved
        SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
        if (!AppendHostListEntry(out, size, entry))
            break;
    }
}

void SaveFieldAs(HWND window, int id, size_t most, const SettingKey &key)
{
    char value[kHostBoxMost + 1];
    ReadField(window, id, value, most);
    WriteSettingText(key, value);
}

void SaveDefaultSettings(HWND window)
{
    SaveFieldAs(window, IDC_TETHER_HOST, kHostNameMost, Keys::Host);

    char list[kHostListMost + 1];
    JoinHostList(window, list, sizeof list);
    WriteSettingText(Keys::HostList, list);

    char interval[20];
    ReadField(window, IDC_TETHER_INTERVAL, interval, 19);
    if (ParseLeadingInt(interval) < 20)
        CopyField(interval, "20");
    WriteSettingText(Keys::Interval, interval);

    SaveFieldAs(window, IDC_TETHER_USER, Keys::User.most, Keys::User);
    SaveFieldAs(window, IDC_TETHER_TIMEZONE, Keys::TZ.most, Keys::TZ);
    SaveFieldAs(window, IDC_TETHER_ALARM, Keys::Alarm.most, Keys::Alarm);
    SaveFieldAs(window, IDC_TETHER_GOMIN, Keys::GoMin.most, Keys::GoMin);

    ProbeSettings &settings = App.settings;
    settings.AutoStart = IsDlgButtonChecked(window, IDC_TETHER_AUTOSTART) == BST_CHECKED ? 1 : 0;
    WriteSettingNumber(Keys::AutoStartWrite, settings.AutoStart);
    settings.AutoStop = IsDlgButtonChecked(window, IDC_TETHER_AUTOSTOP) == BST_CHECKED ? 1 : 0;
    WriteSettingNumber(Keys::AutoStopWrite, settings.AutoStop);
    WriteSettingNumber(Keys::StopValue, settings.StopValue);
    SaveFieldAs(window, IDC_TETHER_RATE, Keys::HourlyRate.most, Keys::HourlyRate);

    if (IsDlgButtonChecked(window, IDC_TETHER_KNOCK) == BST_CHECKED)
        WriteSettingText(Keys::Service, "Knock");
    else if (IsDlgButtonChecked(window, IDC_TETHER_TIME) == BST_CHECKED)
        WriteSettingText(Keys::Service, "Time");
    else if (IsDlgButtonChecked(window, IDC_TETHER_DAYTIME) == BST_CHECKED)
        WriteSettingText(Keys::Service, "DayTime");
    else if (IsDlgButtonChecked(window, IDC_TETHER_WWW) == BST_CHECKED)
        WriteSettingText(Keys::Service, "WWW");
}

// Minimising hides the window into the tray (WM_SIZE). Before the window's first showing, a
// minimise would be undone by that showing: the icon is added and the showing held back instead.
void MinimiseAtGo(HWND window)
{
    if (App.MainWindowShown) {
        ShowWindow(window, SW_MINIMIZE);
        return;
    }
    NotifyTray(window, NIM_ADD);
    App.KeepHiddenAtFirstShow = true;
}

int32_t ReadCount(HWND window, int id)
{
    char text[8];
    ReadField(window, id, text, 4);
    return ParseLeadingInt(text);
}

// Go and Stop hand the keyboard on to each other: the one just pressed has nothing more to do.
// Only a focus on the pressed button moves; a user typing elsewhere keeps the caret.
void MoveFocusOff(HWND window, int pressed, int next)
{
    if (GetFocus() == GetDlgItem(window, pressed))
        SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, next)), TRUE);
}

void OnGo(HWND window)
{
    CancelRestartWarning();  // probing again: the restart for the last failures is not wanted
    App.core.BeginRun();
    App.Probing = true;
    ProbeSettings &settings = App.settings;
    App.core.ReportStatus(kNewSessionBanner, settings.LogErrors != 0);
    MoveFocusOff(window, IDC_TETHER_GO, IDC_TETHER_STOP);  // before Go is disabled: a disabled button keeps no focus
    EnableWindow(GetDlgItem(window, IDC_TETHER_GO), FALSE);
    EnableServiceRadios(window, kRadiosAtGo, false);

    char interval[20];
    ReadField(window, IDC_TETHER_INTERVAL, interval, 19);
    settings.Interval = IntervalOf(interval);

    App.ProbeTimer = SetTimer(App.MainWindow, 1, 1000, nullptr);
    PostMessageA(window, WM_TIMER, 0, 0);
    HoldAwake();

    settings.GoMin = ReadCount(window, IDC_TETHER_GOMIN);
    if (settings.GoMin < 1)
        MinimiseAtGo(window);
    settings.Alarm = ReadCount(window, IDC_TETHER_ALARM);
    if (settings.Alarm < 1)
        settings.Alarm = 0;
    settings.StopValue = ReadCount(window, IDC_TETHER_STOPVALUE);
    if (settings.StopValue < 1)
        settings.StopValue = 0;

    char rate[8];
    ReadField(window, IDC_TETHER_RATE, rate, Keys::HourlyRate.most);
    settings.HourlyRate = static_cast<float>(ParseLeadingReal(rate));
    // "1e39" fits the field but not a single-precision number: no rate rather than "$inf".
    if (settings.HourlyRate > 0.0f && std::isfinite(settings.HourlyRate)) {
        settings.RatePerSecond =
            static_cast<float>(static_cast<long double>(settings.HourlyRate) * (1.0L / 3600.0L));
    } else {
        settings.HourlyRate = 0.0f;
        settings.RatePerSecond = 0.0f;
    }

    SaveDefaultSettings(window);
}

// Stop while stopped (pressed again, or posted twice for one failure, or by a second start) does
// nothing: there is nothing to end, and the error action has had its turn.
void OnStop(HWND window)
{
    if (!App.Probing)
        return;
    if (App.ProbeTimer != 0) {
        KillTimer(App.MainWindow, App.ProbeTimer);
        Platform.MessageBeep(0xFFFFFFFF);
    }
    App.Probing = false;
    ReleaseAwake();
    App.core.CloseProbeForStop();
    EnableWindow(GetDlgItem(window, IDC_TETHER_GO), TRUE);
    MoveFocusOff(window, IDC_TETHER_STOP, IDC_TETHER_GO);
    EnableServiceRadios(window, kRadiosAtStop, true);
    ShowWindow(window, SW_RESTORE);
    RefreshTrayTip(window);
    App.core.RunErrorAction();
}

void OnExit(HWND window)
{
    CancelRestartWarning();  // the program ends, and no restart outlives it
    KillTimer(App.MainWindow, App.ProbeTimer);
    App.Probing = false;
    ReleaseAwake();
    Platform.ShowHelp(window, kHelpFile, HELP_QUIT);
    CloseProbeHistory();  // before the window ends: it keeps its place
    // An icon left in the notification area would outlive the program until the mouse passes it.
    if (App.TrayIconShown)
        NotifyTray(window, NIM_DELETE);
    // The program icon is a shared resource icon (LoadIcon): the system owns it, so it is not
    // destroyed here.
    App.core.CloseProbeForExit();
    EndDialog(window, 1);
}

// A name the list could not save whole is refused, with a box that says why.
bool RefusedHostEntry(HWND window, const char *entry)
{
    char why[200];
    switch (CheckHostEntry(entry)) {
    case HostEntryFault::TooLong:
        FormatText(why, sizeof why, "This host name has %u characters; the host list keeps at most %u.\nNothing was added.",
                   static_cast<unsigned>(strlen(entry)), static_cast<unsigned>(kHostNameMost));
        break;
    case HostEntryFault::HoldsSeparator:
        CopyField(why, "A host name cannot hold \";\": the host list is saved with \";\" between names.\nNothing was added.");
        break;
    default:
        return false;
    }
    Platform.MessageBoxA(window, why, kHostRefusedCaption, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void OnAddHost(HWND window)
{
    char text[kHostBoxMost + 1] = {};
    ReadField(window, IDC_TETHER_HOST, text, kHostBoxMost);
    char entry[kHostBoxMost + 1];
    bool named = HostEntryToAdd(text, entry, sizeof entry);
    if (named && RefusedHostEntry(window, entry))
        return;
    // A name the list holds already (in any case) is shown from the list rather than kept twice.
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    LRESULT known = named ? SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry))
                          : CB_ERR;
    if (known != CB_ERR) {
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(known), 0);
        return;
    }
    if (Platform.MessageBoxA(window, "Add this entry to the host list.?", kConfirmCaption,
                             MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    if (!named)
        return;  // nothing between the dots names a host
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    if (strcmp(entry, text) != 0)
        SetDlgItemTextA(window, IDC_TETHER_HOST, entry);
}

void OnDeleteHost(HWND window)
{
    char text[kHostBoxMost + 1] = {};
    ReadField(window, IDC_TETHER_HOST, text, kHostBoxMost);
    char question[kHostBoxMost + 100];
    FormatText(question, sizeof question, "Delete %s from host list?\nIf not hit cancel.\nUse pulldown arrow to view list..",
               text);
    if (Platform.MessageBoxA(window, question, kConfirmCaption, MB_OKCANCEL | MB_ICONERROR) != IDOK)
        return;
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    // Searching after entry 0 runs from the second entry to the last, then the first.
    LRESULT found = SendMessageA(box, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(text));
    if (found != CB_ERR)
        SendMessageA(box, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
    SendMessageA(box, CB_SETCURSEL, 0, 0);
}

// The notification code is kept for the handlers that need it; none of today's commands does.
INT_PTR OnCommand(HWND window, int id, HWND /*control*/, UINT /*codeNotify*/)
{
    switch (id) {
    case IDC_TETHER_ADDHOST:
        OnAddHost(window);
        return FALSE;
    case IDC_TETHER_DELHOST:
        OnDeleteHost(window);
        return FALSE;
    case IDC_TETHER_HELP:
        Platform.ShowHelp(window, kHelpFile, HELP_CONTENTS);
        return TRUE;
    case IDC_TETHER_GO:
        // A Go while probing runs (Auto start's posted Go meeting a second start's /go) would
        // start the session over: only a stopped program goes.
        if (!App.Probing)
            OnGo(window);
        return TRUE;
    case IDC_TETHER_STOP:
        OnStop(window);
        return TRUE;
    case IDC_TETHER_EXIT:
        OnExit(window);
        return TRUE;
    case IDC_TETHER_KNOCK:
    case IDC_TETHER_DAYTIME:
    case IDC_TETHER_QUOTE:
    case IDC_TETHER_USERS:
    case IDC_TETHER_WWW:
        ShowServiceFields(window, false, false);
        return FALSE;
    case IDC_TETHER_TIME:
        ShowServiceFields(window, true, false);
        return FALSE;
    case IDC_TETHER_FINGER:
        ShowServiceFields(window, false, true);
        return FALSE;
    case IDM_TETHER_SPECIAL:
        Platform.MessageBoxA(window, "Special", "", MB_OK);
        return TRUE;
    default:
        return FALSE;  // Enter, Escape and the host box's notifications
    }
}

// A dialog of the system menu that could not be made says so (a damaged template, no memory).
INT_PTR RunMenuDialog(HWND window, const char *templateName, DLGPROC procedure, LPARAM context, const char *name)
{
    SetLastError(0);
    INT_PTR result = DialogBoxParamA(App.instance, templateName, window, procedure, context);
    if (result == -1) {
        char reason[256];
        DescribeSystemError(GetLastError(), reason, sizeof reason);
        char text[400];
        FormatText(text, sizeof text, "%s could not be opened.\n%s", name, reason);
        Platform.MessageBoxA(window, text, kProgramTitle, MB_OK | MB_ICONERROR);
    }
    return result;
}

// The check mark shows what the Run key holds now: the user or another copy may have changed it.
void ShowStartWithWindows(HWND window)
{
    CheckMenuItem(GetSystemMenu(window, FALSE), IDM_TETHER_STARTWITHWINDOWS,
                  MF_BYCOMMAND | (StartsWithWindows() ? MF_CHECKED : MF_UNCHECKED));
}

// Checked: the value is removed. Unchecked, also when the value starts another copy: this
// program's own is written.
void ToggleStartWithWindows(HWND window)
{
    bool start = !StartsWithWindows();
    LONG error = SetStartWithWindows(start);
    if (error != 0) {
        char reason[256];
        DescribeSystemError(static_cast<DWORD>(error), reason, sizeof reason);
        char text[400];
        FormatText(text, sizeof text, "Start with Windows could not be %s.\n%s", start ? "turned on" : "turned off",
                   reason);
        Platform.MessageBoxA(window, text, kProgramTitle, MB_OK | MB_ICONERROR);
    }
    ShowStartWithWindows(window);
}

// The system menu is the window's only menu: every opening is the system menu's.
INT_PTR OnInitMenu(HWND window)
{
    ShowStartWithWindows(window);
    return FALSE;
}

INT_PTR OnSysCommand(HWND window, UINT command)
{
    switch (LOWORD(command)) {
    case IDM_TETHER_SPECIAL: {
        // The dialog edits a copy; the settings in force change only at OK.
        SpecialOptionsChoice choice{App.settings.RotateHosts, App.settings.StopErrorCount};
        if (RunMenuDialog(window, "PROCFG", SpecialOptionsDialogProc, reinterpret_cast<LPARAM>(&choice),
                          "Tether Pro Options") == IDOK) {
            App.settings.RotateHosts = choice.RotateHosts;
            App.settings.StopErrorCount = choice.StopErrorCount;
        }
        return TRUE;
    }
    case IDM_TETHER_BUTTONS:
        RunMenuDialog(window, "ENUMWINS", ButtonListDialogProc, 0, "Program Buttons to Press");
        return TRUE;
    case IDM_TETHER_STARTWITHWINDOWS:
        ToggleStartWithWindows(window);
        return TRUE;
    case IDM_TETHER_HISTORY:
        ShowProbeHistory(window, App.core.history, App.settings);
        return TRUE;
    case IDM_TETHER_KEEPAWAKE:
        ToggleKeepAwake(window);
        return TRUE;
    default:
        return FALSE;  // the platform minimises, moves and closes
    }
}

INT_PTR OnSize(HWND window, UINT kind, int /*width*/, int /*height*/)
{
    if (kind == SIZE_MINIMIZED) {
        ShowWindow(window, SW_HIDE);
        NotifyTray(window, NIM_ADD);
    }
    return TRUE;
}

// Every showing passes here; the first one is held back when Go has already hidden the window.
INT_PTR OnPositionChanging(HWND /*window*/, WINDOWPOS *position)
{
    if (position == nullptr || (position->flags & SWP_SHOWWINDOW) == 0)
        return FALSE;
    if (App.KeepHiddenAtFirstShow) {
        App.KeepHiddenAtFirstShow = false;
        position->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
        position->flags |= SWP_NOACTIVATE;
    } else {
        App.MainWindowShown = true;
    }
    return FALSE;
}

INT_PTR OnTrayNotify(HWND window, UINT /*icon*/, LPARAM mouse)
{
    switch (mouse) {
    case WM_LBUTTONDBLCLK:
        ShowWindow(window, SW_SHOWNORMAL);
        NotifyTray(window, NIM_DELETE);
        break;
    case WM_RBUTTONDOWN:
        SetCapture(window);
        ShowWindow(window, SW_SHOWNORMAL);
        break;
    case WM_RBUTTONUP:
        ReleaseCapture();
        ShowWindow(window, SW_HIDE);
        break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR OnClose(HWND window)
{
    PostMessageA(window, WM_COMMAND, IDC_TETHER_EXIT, 0);
    return FALSE;
}

// The core runs inside the window's own messages: its tick and its Winsock events.
INT_PTR OnTimer(HWND window, UINT /*id*/)
{
    App.core.Tick();
    RefreshTrayTip(window);
    return FALSE;
}

// The computer's sleep is the core's to handle; the default handling answers the system.
INT_PTR OnPowerBroadcast(HWND window, WPARAM event)
{
    switch (event) {
    case PBT_APMSUSPEND:
        App.core.OnSuspend();
        break;
    case PBT_APMRESUMEAUTOMATIC:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMECRITICAL:
        App.core.OnResume();
        RefreshTrayTip(window);
        break;
    default:
        break;
    }
    return FALSE;
}

// The probe's two messages are WM_USER + 1 and + 2, the numbers of the dialog manager's
// DM_SETDEFID and DM_REPOSITION: they are answered as handled, or the dialog manager would also
// take each socket event for a new default button (searching every control, redrawing the buttons,
// and leaving Enter to press a control numbered as the socket).
INT_PTR OnProbeSocket(HWND /*window*/, SOCKET socket, WORD event, WORD error)
{
    App.core.OnProbeSocket(static_cast<WPARAM>(socket), WSAMAKESELECTREPLY(event, error));
    return TRUE;
}

INT_PTR OnProbeResolved(HWND /*window*/, WPARAM request, LPARAM result)
{
    App.core.OnProbeResolved(request, result);
    return TRUE;
}

// However the window ends, probing ends with it, and the computer may sleep again.
INT_PTR OnDestroy(HWND /*window*/)
{
    ForgetFoundControls(nullptr);  // the handles die with the window, and their numbers are reused
    App.Probing = false;
    ReleaseAwake();
    CloseProbeHistory();  // it reads the records of this window's probe core
    return FALSE;
}

// Shown as from the notification area's double-click; the start that sent /show let this copy
// take the foreground.
void ShowFromTray(HWND window)
{
    App.KeepHiddenAtFirstShow = false;
    ShowWindow(window, SW_SHOWNORMAL);
    if (App.TrayIconShown)
        NotifyTray(window, NIM_DELETE);
    SetForegroundWindow(window);
}

// A switch of the command line. Go only while stopped and Stop only while probing, so that a
// script's switch never runs a second Go over a run, nor a Stop's error action for nothing.
void RunSwitch(HWND window, Switch which)
{
    bool probing = !IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO));
    switch (which) {
    case Switch::Go:
        if (!probing)
            OnCommand(window, IDC_TETHER_GO, nullptr, 0);
        break;
    case Switch::Stop:
        if (probing)
            OnCommand(window, IDC_TETHER_STOP, nullptr, 0);
        break;
    case Switch::Tray:
        if (IsWindowVisible(window) || !App.TrayIconShown)
            MinimiseAtGo(window);
        break;
    case Switch::Show:
        ShowFromTray(window);
        break;
    case Switch::Exit:
        // A dialog or box left open would keep the program running, hidden, until someone
        // answered it: /exit answers each as Cancel does.
        CancelOpenDialogs(window);
        OnClose(window);
        break;
    }
}

// Explorer's restart, announced by a registered message: the icon is added again. A second start's
// switch comes by a registered message too.
INT_PTR OnOtherMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != 0 && message == TaskbarCreatedMessage() && App.TrayIconShown)
        NotifyTray(window, NIM_ADD);
    Switch which = Switch::Go;
    if (message != 0 && message == SwitchMessage() && lParam == 0 && SwitchOfNumber(wParam, which)) {
        RunSwitch(window, which);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Each message is cracked into its typed handler; the handler's result is the dialog's "handled".
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog(window, reinterpret_cast<HWND>(wParam), lParam);
    case WM_COMMAND: return OnCommand(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case WM_SYSCOMMAND: return OnSysCommand(window, static_cast<UINT>(wParam));
    case WM_SIZE: return OnSize(window, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_CLOSE: return OnClose(window);
    case WM_TIMER: return OnTimer(window, static_cast<UINT>(wParam));
    case WM_PROBE_SOCKET: return OnProbeSocket(window, static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
    case WM_PROBE_RESOLVED: return OnProbeResolved(window, wParam, lParam);
    case WM_TRAY_NOTIFY: return OnTrayNotify(window, static_cast<UINT>(wParam), lParam);
    case WM_WINDOWPOSCHANGING: return OnPositionChanging(window, reinterpret_cast<WINDOWPOS *>(lParam));
    case WM_DESTROY: return OnDestroy(window);
    case WM_INITMENU: return OnInitMenu(window);
    case WM_INITMENUPOPUP: return HIWORD(lParam) != 0 ? OnInitMenu(window) : FALSE;
    case WM_POWERBROADCAST: return OnPowerBroadcast(window, wParam);
    default: return OnOtherMessage(window, message, wParam, lParam);
    }
}
