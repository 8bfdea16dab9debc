#include "app/outage_notices.h"

#include "app/main_window.h"
#include "app/tray.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

void ReadNotify(MainWindowState &main) { main.notify = ReadSettingNumber(Keys::Notify) != 0; }

void ToggleNotify(MainWindowState &main)
{
    main.notify = !main.notify;
    WriteSettingNumber(Keys::Notify, main.notify ? 1 : 0);
    CheckMenuItem(GetSystemMenu(main.window, FALSE), IDM_TETHER_NOTIFY,
                  MF_BYCOMMAND | (main.notify ? MF_CHECKED : MF_UNCHECKED));
}

void TellLinkDown(MainWindowState &main, const char *notice)
{
    ShowLinkState(main);
    if (main.notify)
        ShowTrayBalloon(main, kLinkDownCaption, notice, NIIF_WARNING);
}

void TellLinkBack(MainWindowState &main, const char *notice)
{
    ShowLinkState(main);
    if (main.notify)
        ShowTrayBalloon(main, kLinkBackCaption, notice, NIIF_INFO);
}

void ShowLinkState(MainWindowState &main) { RefreshTrayTip(main); }
