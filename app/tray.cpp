#include "app/main_dialog.h"
#include "common/seams.h"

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
