// Every test program starts as the program does: its classes, its icon, Winsock 1.1.
#include <gtest/gtest.h>

#include "controls/help_viewer.h"
#include "app/main_dialog.h"
#include "app/startup.h"
#include "common/seams.h"
#include "controls/bwcc.h"
#include "resources/resource.h"
#include "tests/support/harness.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Set first, because the calls below that register classes and load the icon take it.
    App.instance = GetModuleHandleA(nullptr);
    BwccAttach(App.instance);
    InstallHelpViewer(ShowHelpFile);
    App.programIcon = LoadIconA(App.instance, IDI_TETHERPRO);
    RegisterTetherClasses(App.instance, App.programIcon);
    WSAStartup(0x0101, &App.wsaData);
    // The result is held while Winsock is closed, so the exit code still tells of failed tests.
    int result = RUN_ALL_TESTS();
    WSACleanup();
    return result;
}
