/*
 * Keeps the balloon setting in step with its saved value and menu check mark, and turns link
 * changes into a tray refresh and, if the setting allows, a balloon.
 */
#include "app/outage_notices.h"

#include "app/main_window.h"
#include "app/tray.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

void ReadNotify(MainWindowState &main) { main.Notify = ReadSettingNumber(Keys::Notify) != 0; }

void ToggleNotify(MainWindowState &main)
{
    // Turned over first: the saved number and the check mark are both taken from the new value.
    main.Notify = !main.Notify;
    WriteSettingNumber(Keys::Notify, main.Notify ? 1 : 0);
    CheckMenuItem(GetSystemMenu(main.MainWindow, FALSE), IDM_TETHER_NOTIFY,
                  MF_BYCOMMAND | (main.Notify ? MF_CHECKED : MF_UNCHECKED));
}

void TellLinkDown(MainWindowState &main, const char *notice)
{
    // Outside the Notify test, so the icon follows the link even with balloons off.
    ShowLinkState(main);
    if (main.Notify)
        ShowTrayBalloon(main.MainWindow, kLinkDownCaption, notice, NIIF_WARNING);
}

void TellLinkBack(MainWindowState &main, const char *notice)
{
    ShowLinkState(main);
    if (main.Notify)
        ShowTrayBalloon(main.MainWindow, kLinkBackCaption, notice, NIIF_INFO);
}

void ShowLinkState(MainWindowState &main) { RefreshTrayTip(main.MainWindow); }
