#include "app/keep_awake.h"

#include "app/main_window.h"
#include "common/seams.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

void ReadKeepAwake(MainWindowState &main) { main.KeepAwake = ReadSettingNumber(Keys::KeepAwake) != 0; }

void HoldAwake(MainWindowState &main)
{
    if (!main.KeepAwake || !main.core.Probing() || main.AwakeHeld)
        return;
    Platform.SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    main.AwakeHeld = true;
}

void ReleaseAwake(MainWindowState &main)
{
    if (!main.AwakeHeld)
        return;
    Platform.SetThreadExecutionState(ES_CONTINUOUS);
    main.AwakeHeld = false;
}

void ToggleKeepAwake(MainWindowState &main)
{
    main.KeepAwake = !main.KeepAwake;
    WriteSettingNumber(Keys::KeepAwake, main.KeepAwake ? 1 : 0);
    CheckMenuItem(GetSystemMenu(main.window, FALSE), IDM_TETHER_KEEPAWAKE,
                  MF_BYCOMMAND | (main.KeepAwake ? MF_CHECKED : MF_UNCHECKED));
    if (main.KeepAwake)
        HoldAwake(main);
    else
        ReleaseAwake(main);
}
