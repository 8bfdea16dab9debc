#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"

BOOL NotifyTray(HWND window, DWORD action)
{
    if (action == NIM_ADD)
        App.TrayIconShown = true;
    else if (action == NIM_DELETE)
        App.TrayIconShown = false;
    else if (action == NIM_MODIFY && !App.TrayIconShown)
        return TRUE;

    // The first form of the record: the shell of every version accepts it.
    NOTIFYICONDATAA icon = {};
    icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon.hWnd = window;
    icon.uID = kTrayIconId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = WM_TRAY_NOTIFY;
    icon.hIcon = App.programIcon;
    Platform.Shell_NotifyIconA(action, &icon);
    return TRUE;
}

// The balloon needs the record's second form; an empty text takes a balloon on show away.
void ShowTrayBalloon(HWND window, const char *title, const char *text)
{
    if (!App.TrayIconShown)
        return;
    NOTIFYICONDATAA icon = {};
    icon.cbSize = NOTIFYICONDATAA_V2_SIZE;
    icon.hWnd = window;
    icon.uID = kTrayIconId;
    icon.uFlags = NIF_INFO;
    CopyField(icon.szInfoTitle, title);
    CopyField(icon.szInfo, text);
    icon.uTimeout = 30000;
    icon.dwInfoFlags = NIIF_WARNING;
    Platform.Shell_NotifyIconA(NIM_MODIFY, &icon);
}
