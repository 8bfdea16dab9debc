#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "report/tray_tip.h"
#include "resources/resource.h"

#include <cstring>

namespace {

// The tip as the state stands: the program's run, the host box, the core's clock and counts.
void ComposeTrayTip(HWND window, char (&tip)[sizeof App.TrayTip])
{
    char host[128] = {};  // more than a tip can show, so a longer host is seen to be cut
    GetWindowTextA(MainControl(window, IDC_TETHER_HOST), host, sizeof host);
    char failure[64];
    ShortFailureText(failure, sizeof failure, App.core.LastErrorCode);
    TrayTipFacts facts;
    facts.probing = App.core.Probing();
    facts.host = host;
    facts.onlineTime = App.core.OnlineTime;
    facts.sent = App.core.counters.SentCount;
    facts.received = App.core.counters.ReceivedCount;
    facts.failures = App.core.counters.FailureCount;
    facts.failureText = failure;
    facts.secondsToNextProbe = App.core.SecondsToNextProbe();
    FormatTrayTip(tip, sizeof tip, facts);
}

// The first form of the record: the shell of every version accepts it.
NOTIFYICONDATAA IconRecord(HWND window, UINT flags)
{
    NOTIFYICONDATAA icon = {};
    icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon.hWnd = window;
    icon.uID = kTrayIconId;
    icon.uFlags = flags;
    icon.uCallbackMessage = WM_TRAY_NOTIFY;
    icon.hIcon = App.programIcon;
    return icon;
}

}  // namespace

BOOL NotifyTray(HWND window, DWORD action)
{
    if (action == NIM_ADD)
        App.TrayIconShown = true;
    else if (action == NIM_DELETE)
        App.TrayIconShown = false;
    else if (action == NIM_MODIFY && !App.TrayIconShown)
        return TRUE;

    NOTIFYICONDATAA icon = IconRecord(window, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if (action != NIM_DELETE) {
        ComposeTrayTip(window, App.TrayTip);
        CopyField(icon.szTip, App.TrayTip);
    }
    Platform.Shell_NotifyIconA(action, &icon);
    return TRUE;
}

// Runs every second while probing: the tip goes to the shell only when its text changes.
void RefreshTrayTip(HWND window)
{
    if (!App.TrayIconShown)
        return;
    char tip[sizeof App.TrayTip];
    ComposeTrayTip(window, tip);
    if (strcmp(tip, App.TrayTip) == 0)
        return;
    CopyField(App.TrayTip, tip);
    NOTIFYICONDATAA icon = IconRecord(window, NIF_TIP);
    CopyField(icon.szTip, tip);
    Platform.Shell_NotifyIconA(NIM_MODIFY, &icon);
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
