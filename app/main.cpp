// Start-up and shut-down of the program.
#include "app/main_dialog.h"
#include "app/startup.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "controls/bwcc.h"
#include "resources/resource.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    App.instance = instance;
    BwccAttach(instance);  // the control library's classes exist before anything reads them
    App.programIcon = LoadIconA(instance, IDI_TETHERPRO);
    RegisterTetherClasses(instance, App.programIcon);
    if (RestoreRunningCopy())
        return 0;

    BWCCRegister(instance);
    if (BWCCGetVersion() == 0)
        return 0;

    int failure = WSAStartup(0x0101, &App.wsaData);
    if (failure != 0) {
        char text[40];
        FormatText(text, sizeof text, "WSAStartup Error = %d", failure);
        Platform.MessageBoxA(nullptr, text, nullptr, MB_OK);
    }

    DialogBoxParamA(instance, "TETHER", nullptr, Pinger, 0);
    WSACleanup();
    return 0;
}
