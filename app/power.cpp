#include "app/power.h"

#include "app/main_window.h"
#include "app/tray.h"

INT_PTR OnPowerBroadcast(MainWindowState &main, WPARAM event)
{
    switch (event) {
    case PBT_APMSUSPEND: main.core.OnSuspend(); break;
    case PBT_APMRESUMEAUTOMATIC:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMECRITICAL:
        main.core.OnResume();
        RefreshTrayTip(main);
        break;
    default: break;
    }
    return FALSE;
}
