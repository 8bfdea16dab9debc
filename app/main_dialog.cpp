#include "app/main_dialog.h"

#include "app/button_row.h"
#include "app/form_settings.h"
#include "app/host_list.h"
#include "app/keep_awake.h"
#include "app/outage_notices.h"
#include "app/outage_trace.h"
#include "app/power.h"
#include "app/restart_warning.h"
#include "app/service_radios.h"
#include "app/system_menu.h"
#include "app/tray.h"
#include "app/window_switches.h"
#include "common/program_identity.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "history/history_window.h"
#include "resources/resource.h"

namespace {

constexpr const char kHelpFile[] = "TETHER.HLP";
constexpr const char kNewSessionBanner[] = "\r\n-------- NEW SESSION STARTED -----------\r\n";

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

// The record comes as the creation parameter; without one the window has nothing to run.
INT_PTR OnInitDialog(HWND window, HWND /*focus*/, LPARAM param)
{
    MainWindowState *state = reinterpret_cast<MainWindowState *>(param);
    if (state == nullptr)
        return TRUE;
    MainWindowState &main = *state;
    main.controls.Forget(window);
    AttachMainWindow(window, main);
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(main.programIcon));
    CopyField(main.core.texts.LocalAddress, "Unknown");
    main.core.TakeStartClock();  // the mark the Time service's replies are judged by, for the run
    ReadKeepAwake(main.keepAwake);
    ReadNotify(main);
    AppendSystemMenu(main);
    SetWindowTextA(window, kProgramTitle);
    SetDlgItemTextA(window, IDC_TETHER_WINSOCK, main.wsaData.szDescription);
    CentreWindow(window);
    SetUpButtonRow(window);
    LoadForm(main);
    AddHostCue(window);
    if (HostBoxNamesNoHost(window))
        main.side.ShowResults(kNoHostWords);                   // no host yet (a first start): what to do first
    main.core.RecordMoment(ProbeLogKind::Started);             // with [Special] HistoryDays read: old files go first
    EnableWindow(GetDlgItem(window, IDC_TETHER_STOP), FALSE);  // stopped: Stop has nothing to end
    if (main.settings.AutoStart != 0)
        PostMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
    // After Auto start's Go, and before the window's first showing: "/tray" keeps it hidden.
    PostStartSwitches(window, main.startSwitches);
    return TRUE;
}

// Go and Stop hand the keyboard on to each other: the one just pressed has nothing more to do.
// Only a focus on the pressed button moves; a user typing elsewhere keeps the caret.
void MoveFocusOff(HWND window, int pressed, int next)
{
    if (GetFocus() == GetDlgItem(window, pressed))
        SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, next)), TRUE);
}

// A Go while probing runs (Auto start's posted Go meeting a second start's /go) would start the
// session over: only a stopped program goes.
void OnGo(MainWindowState &main)
{
    if (main.core.Probing())
        return;
    HWND window = main.window;
    // Nothing to probe: said where the run's words go (the window brought back from the
    // notification area to say it), and the caret put where the host goes.
    if (HostBoxNamesNoHost(window)) {
        main.side.ShowResults(kNoHostWords);
        if (main.tray.iconShown && !IsWindowVisible(window) && main.shownOnce)
            ShowFromTray(main);
        if (IsWindowVisible(window))
            SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_TETHER_HOST)), TRUE);
        return;
    }
    CancelRestartWarning();  // probing again: the restart for the last failures is not wanted
    TakeGoSettings(main);    // first: the run begins with them (its outages' OutageAfter)
    main.core.BeginRun();    // probing from here
    main.core.ReportStatus(kNewSessionBanner, main.settings.LogErrors != 0);
    EnableWindow(GetDlgItem(window, IDC_TETHER_STOP), TRUE);
    MoveFocusOff(window, IDC_TETHER_GO, IDC_TETHER_STOP);  // before Go is disabled: a disabled button keeps no focus
    EnableWindow(GetDlgItem(window, IDC_TETHER_GO), FALSE);
    DisableServiceRadiosAtGo(window);

    main.probeTimer = SetTimer(window, kTickTimer, kTickMs, nullptr);
    PostMessageA(window, WM_TIMER, 0, 0);
    HoldAwake(main.keepAwake, main.core.Probing());
    if (main.settings.GoMin < 1)
        MinimiseAtGo(main);

    char added[300];
    if (AddHostAtGo(window, added, sizeof added))
        main.core.ReportStatus(added, false);
    SaveDefaultSettings(main);
    char unsaved[MAX_PATH * 2 + 300];
    if (SettingsWriteFault(unsaved, sizeof unsaved))
        main.core.ReportStatus(unsaved, main.settings.LogErrors != 0);
}

// Stop while stopped (pressed again, or posted twice for one failure, or by a second start) does
// nothing: there is nothing to end, and the error action has had its turn. Only the user's own
// press of Stop hands the focus to Go: after a Stop the program made (the failure count, the
// count to stop at), an Enter meant for Stop would start a new session. The focus goes to the
// host box instead, where Enter does nothing.
void OnStop(MainWindowState &main, bool pressed)
{
    if (!main.core.Probing())
        return;
    HWND window = main.window;
    if (main.probeTimer != 0) {
        KillTimer(window, main.probeTimer);
        Platform.MessageBeep(0xFFFFFFFF);
    }
    ReleaseAwake(main.keepAwake);
    main.core.EndRunForStop();
    EnableWindow(GetDlgItem(window, IDC_TETHER_GO), TRUE);
    MoveFocusOff(window, IDC_TETHER_STOP, pressed ? IDC_TETHER_GO : IDC_TETHER_HOST);  // before Stop is disabled
    EnableWindow(GetDlgItem(window, IDC_TETHER_STOP), FALSE);
    EnableServiceRadiosAtStop(window);
    main.hiddenUntilStop = !IsWindowVisible(window) || IsIconic(window);
    ShowWindow(window, SW_RESTORE);
    RefreshTrayTip(main);
    main.core.FinishStop();
    main.hiddenUntilStop = false;
}

void OnExit(MainWindowState &main)
{
    HWND window = main.window;
    CancelRestartWarning();  // the program ends, and no restart outlives it
    KillTimer(window, main.probeTimer);
    ReleaseAwake(main.keepAwake);
    Platform.ShowHelp(window, kHelpFile, HELP_QUIT);
    CloseProbeHistory();  // before the window ends: it keeps its place
    // An icon left in the notification area would outlive the program until the mouse passes it.
    if (main.tray.iconShown)
        NotifyTray(main, NIM_DELETE);
    // The program icon is a shared resource icon (LoadIcon): the system owns it, so it is not
    // destroyed here.
    main.core.CloseProbeForExit();  // probing ends here
    EndDialog(window, 1);
}

// The notification code is kept for the handlers that need it; none of today's commands does.
INT_PTR OnCommand(MainWindowState &main, int id, HWND control, UINT /*codeNotify*/)
{
    HWND window = main.window;
    switch (id) {
    case IDC_TETHER_ADDHOST: OnAddHost(window); return FALSE;
    case IDC_TETHER_DELHOST: OnDeleteHost(window); return FALSE;
    case IDC_TETHER_HELP: Platform.ShowHelp(window, kHelpFile, HELP_CONTENTS); return TRUE;
    case IDC_TETHER_GO: OnGo(main); return TRUE;
    // A click, Space or Enter on the button names it; a posted Stop names no control.
    case IDC_TETHER_STOP: OnStop(main, control == GetDlgItem(window, IDC_TETHER_STOP)); return TRUE;
    case IDC_TETHER_EXIT: OnExit(main); return TRUE;
    case IDM_TETHER_SPECIAL: Platform.MessageBoxA(window, "Special", "", MB_OK); return TRUE;
    // A service's radio shows the fields its service reads; Enter, Escape and the host box's
    // notifications do nothing here.
    default: ShowFieldsOfRadio(window, id); return FALSE;
    }
}

// F1, here or in a dialog or box of this window (which hands the key's WM_HELP on to its owner),
// opens the help as the Help button does.
INT_PTR OnHelpKey(MainWindowState &main) { return OnCommand(main, IDC_TETHER_HELP, nullptr, 0); }

INT_PTR OnClose(HWND window)
{
    PostMessageA(window, WM_COMMAND, IDC_TETHER_EXIT, 0);
    return FALSE;
}

// The core runs inside the window's own messages: its tick and its Winsock events.
INT_PTR OnTimer(MainWindowState &main, UINT /*id*/)
{
    main.core.Tick();
    RefreshTrayTip(main);
    return FALSE;
}

// The probe's two messages are WM_USER + 1 and + 2, the numbers of the dialog manager's
// DM_SETDEFID and DM_REPOSITION: they are answered as handled, or the dialog manager would also
// take each socket event for a new default button (searching every control, redrawing the buttons,
// and leaving Enter to press a control numbered as the socket).
INT_PTR OnProbeSocket(MainWindowState &main, SOCKET socket, WORD event, WORD error)
{
    main.core.OnProbeSocket(static_cast<WPARAM>(socket), WSAMAKESELECTREPLY(event, error));
    return TRUE;
}

INT_PTR OnProbeResolved(MainWindowState &main, WPARAM request, LPARAM result)
{
    main.core.OnProbeResolved(request, result);
    return TRUE;
}

// The restart warning's end, or the sleep its countdown found, handed on to the core. The balloon
// the warning gave goes first, as the warning's window has.
INT_PTR OnRestartAnswer(MainWindowState &main, RestartAnswer answer, LPARAM detail)
{
    if (answer != RestartAnswer::Slept && detail != 0)
        ShowTrayBalloon(main, "", "");
    switch (answer) {
    case RestartAnswer::GoAhead: main.core.GoAheadWithRestart(); break;
    case RestartAnswer::Cancel: main.core.CancelRestart(); break;
    case RestartAnswer::Slept: main.core.SleptUnannounced(static_cast<uint32_t>(detail)); break;
    case RestartAnswer::Withdrawn: break;
    }
    return TRUE;
}

// However the window ends, the computer may sleep again.
INT_PTR OnDestroy(MainWindowState &main)
{
    main.controls.Forget(nullptr);  // the handles die with the window, and their numbers are reused
    ReleaseAwake(main.keepAwake);
    CloseProbeHistory();  // it reads the records of this window's probe core
    ReleaseTrayFaces(main.tray);
    WhenSettingsFileIsMade(nullptr, nullptr);  // after the history's place is kept: the window's service goes
    return FALSE;
}

// Explorer's restart, announced by a registered message: the icon is added again. A second start's
// switch comes by a registered message too.
INT_PTR OnOtherMessage(MainWindowState &main, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (OnTaskbarCreated(main, message))
        return FALSE;
    return OnSwitchMessage(main, message, wParam, lParam) ? TRUE : FALSE;
}

}  // namespace

// Each message is cracked into its typed handler; the handler's result is the dialog's "handled".
// Before WM_INITDIALOG (and in a window made without its record) there is nothing to handle.
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(window, reinterpret_cast<HWND>(wParam), lParam);
    MainWindowState *state = MainWindowOf(window);
    if (state == nullptr)
        return FALSE;
    MainWindowState &main = *state;
    switch (message) {
    case WM_COMMAND: return OnCommand(main, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case WM_SYSCOMMAND: return OnSysCommand(main, static_cast<UINT>(wParam));
    case WM_SIZE: return OnSize(main, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_CLOSE: return OnClose(window);
    case WM_HELP: return OnHelpKey(main);
    case WM_TIMER: return OnTimer(main, static_cast<UINT>(wParam));
    case WM_PROBE_SOCKET:
        return OnProbeSocket(main, static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
    case WM_PROBE_RESOLVED: return OnProbeResolved(main, wParam, lParam);
    case WM_ROUTE_TRACED: return OnRouteTraced(main, lParam);
    case WM_TRAY_NOTIFY: return OnTrayNotify(main, static_cast<UINT>(wParam), lParam);
    case WM_RBUTTONUP: return OnRightButtonUp(main);
    case WM_WINDOWPOSCHANGING: return OnPositionChanging(main, reinterpret_cast<WINDOWPOS *>(lParam));
    case WM_DESTROY: return OnDestroy(main);
    case WM_INITMENU: return OnInitMenu(main);
    case WM_INITMENUPOPUP: return HIWORD(lParam) != 0 ? OnInitMenu(main) : FALSE;
    case WM_POWERBROADCAST: return OnPowerBroadcast(main, wParam);
    case WM_RESTART_ANSWER: return OnRestartAnswer(main, static_cast<RestartAnswer>(wParam), lParam);
    default: return OnOtherMessage(main, message, wParam, lParam);
    }
}
