#include "app/system_menu.h"

#include "app/keep_awake.h"
#include "app/main_window.h"
#include "app/outage_notices.h"
#include "app/outage_trace.h"
#include "app/start_with_windows.h"
#include "buttons/button_list.h"
#include "common/error_boxes.h"
#include "common/program_identity.h"
#include "common/text_rules.h"
#include "options/special_options.h"
#include "history/history_window.h"
#include "resources/resource.h"

namespace {

// A dialog of the system menu that could not be made says so (a damaged template, no memory).
INT_PTR RunMenuDialog(MainWindowState &main, const char *templateName, DLGPROC procedure, LPARAM context,
                      const char *name)
{
    SetLastError(0);
    INT_PTR result = DialogBoxParamA(main.instance, templateName, main.window, procedure, context);
    if (result == -1) {
        DWORD error = GetLastError();
        char what[200];
        FormatText(what, sizeof what, "%s could not be opened.", name);
        ShowSystemErrorBox(main.window, kProgramTitle, what, error);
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
        char what[100];
        FormatText(what, sizeof what, "Start with Windows could not be %s.", start ? "turned on" : "turned off");
        ShowSystemErrorBox(window, kProgramTitle, what, static_cast<DWORD>(error));
    }
    ShowStartWithWindows(window);
}

}  // namespace

// Each item has its underlined letter, none taken by the platform's own items (Restore, Move,
// Size, Minimize, Maximize, Close); "..." follows the ones that open a window.
void AppendSystemMenu(MainWindowState &main)
{
    HWND window = main.window;
    HMENU menu = GetSystemMenu(window, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_SPECIAL, "Tether Pro &Options...");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_BUTTONS, "Program &Buttons to Press...");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_TETHER_STARTWITHWINDOWS, "Start with &Windows");
    AppendMenuA(menu, MF_STRING, IDM_TETHER_HISTORY, "Probe &History...");
    AppendMenuA(menu, MF_STRING, IDM_TETHER_TRACE, "Trace ro&ute...");
    AppendMenuA(menu, MF_STRING | (main.keepAwake.wanted ? MF_CHECKED : MF_UNCHECKED), IDM_TETHER_KEEPAWAKE,
                "&Keep computer awake while probing");
    AppendMenuA(menu, MF_STRING | (main.notify ? MF_CHECKED : MF_UNCHECKED), IDM_TETHER_NOTIFY,
                "&Tell me when the link goes down");
    // No DrawMenuBar: the window is not shown yet and has no menu bar; the system menu is drawn
    // as it opens.
}

INT_PTR OnInitMenu(MainWindowState &main)
{
    ShowStartWithWindows(main.window);
    return FALSE;
}

INT_PTR OnSysCommand(MainWindowState &main, UINT command)
{
    switch (LOWORD(command)) {
    case IDM_TETHER_SPECIAL: {
        // The dialog edits a copy; the settings in force change only at OK.
        SpecialOptionsChoice choice{main.settings.RotateHosts, main.settings.StopErrorCount};
        if (RunMenuDialog(main, "PROCFG", SpecialOptionsDialogProc, reinterpret_cast<LPARAM>(&choice),
                          "Tether Pro Options") == IDOK) {
            main.settings.RotateHosts = choice.RotateHosts;
            main.settings.StopErrorCount = choice.StopErrorCount;
        }
        return TRUE;
    }
    case IDM_TETHER_BUTTONS:
        RunMenuDialog(main, "ENUMWINS", ButtonListDialogProc, 0, "Program Buttons to Press");
        return TRUE;
    case IDM_TETHER_STARTWITHWINDOWS: ToggleStartWithWindows(main.window); return TRUE;
    case IDM_TETHER_HISTORY: ShowProbeHistory(main.window, main.core.history, main.settings); return TRUE;
    case IDM_TETHER_TRACE: ShowLiveRoute(main); return TRUE;
    case IDM_TETHER_KEEPAWAKE: ToggleKeepAwake(main.keepAwake, main.window, main.core.Probing()); return TRUE;
    case IDM_TETHER_NOTIFY: ToggleNotify(main); return TRUE;
    default: return FALSE;  // the platform minimises, moves and closes
    }
}
