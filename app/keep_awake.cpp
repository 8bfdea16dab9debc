/*
 * Keeps one execution-state request in step with the setting and probing; held makes a repeated
 * hold or release do nothing.
 */
#include "app/keep_awake.h"

#include "common/seams.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

void ReadKeepAwake(KeepAwakeState &awake) { awake.wanted = ReadSettingNumber(Keys::KeepAwake) != 0; }

void HoldAwake(KeepAwakeState &awake, bool probing)
{
    if (!awake.wanted || !probing || awake.held)
        return;
    // ES_CONTINUOUS makes the request last until this thread's next continuous call, rather than
    // reset the idle timer once.
    Platform.SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    awake.held = true;
}

void ReleaseAwake(KeepAwakeState &awake)
{
    if (!awake.held)
        return;
    Platform.SetThreadExecutionState(ES_CONTINUOUS);
    awake.held = false;
}

void ToggleKeepAwake(KeepAwakeState &awake, HWND window, bool probing)
{
    awake.wanted = !awake.wanted;
    WriteSettingNumber(Keys::KeepAwake, awake.wanted ? 1 : 0);
    CheckMenuItem(GetSystemMenu(window, FALSE), IDM_TETHER_KEEPAWAKE,
                  MF_BYCOMMAND | (awake.wanted ? MF_CHECKED : MF_UNCHECKED));
    // Switched on while stopped, this takes no hold; the next Go does.
    if (awake.wanted)
        HoldAwake(awake, probing);
    else
        ReleaseAwake(awake);
}
