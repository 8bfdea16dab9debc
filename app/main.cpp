// Start-up and shut-down of the program.
#include "controls/help_viewer.h"
#include "app/main_window.h"
#include "app/report_switch.h"
#include "app/startup.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "controls/bwcc.h"
#include "resources/resource.h"

#ifdef TETHER_STARTUP_MARKS
void StartUpMark(const char *step);  // the bench's start-up timing build alone (bench/startup_marks.cpp)
#else
inline void StartUpMark(const char *) {}
#endif

namespace {

// The main window's record lives here, for the window's whole life: the window reaches it from its
// handle. One record a process, made at the first start and never moved.
int RunProgram(HINSTANCE instance, const CommandLine &line)
{
    static MainWindowState main;
    main.instance = instance;
    main.startSwitches = line;
    BwccAttach(instance);  // the control library's classes exist before anything reads them
    StartUpMark("control classes registered");
    InstallHelpViewer(ShowHelpFile);
    main.programIcon = LoadIconA(instance, IDI_TETHERPRO);
    DWORD failure = RegisterTetherClasses(instance, main.programIcon);
    if (failure != 0)
        return StartUpFailed("register its window classes", failure);
    StartUpMark("program icon and classes");

    BWCCRegister(instance);
    if (BWCCGetVersion() == 0)
        return 0;

    int started = WSAStartup(0x0101, &main.wsaData);
    StartUpMark("WSAStartup");
    if (started != 0) {
        char text[40];
        FormatText(text, sizeof text, "WSAStartup Error = %d", started);
        Platform.MessageBoxA(nullptr, text, nullptr, MB_OK);
    }

    int code = RunMainDialog(main, "TETHER");
    WSACleanup();
    return code;
}

}  // namespace

// A command line that is not understood does nothing and says what is: for /? with code 0, for
// an unknown switch with code 2, so that a script sees its mistake.
int ShowSwitches(const CommandLine &line)
{
    char text[1200];
    FormatSwitchesBox(text, sizeof text, line);
    bool unknown = line.kind == CommandLine::Unknown;
    Platform.MessageBoxA(nullptr, text, kSwitchesBoxCaption, MB_OK | (unknown ? MB_ICONERROR : MB_ICONINFORMATION));
    return unknown ? 2 : 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int)
{
    StartUpMark("WinMain");
    RestrictLibraryLoadsToSystemFolder();  // before anything loads a library by its name
    // A report asked for is written and the start ends, a copy running or not.
    const int reported = RunReportSwitch(GetCommandLineW());
    if (reported >= 0)
        return reported;
    CommandLine line = ParseCommandLine(arguments);
    if (line.kind != CommandLine::Run)
        return ShowSwitches(line);
    unique_handle oneCopy;  // held until the program ends
    int handedOver = 0;
    if (!BecomeTheRunningCopy(oneCopy, line, handedOver))
        return handedOver;
    StartUpMark("one running copy (mutex, no other window)");
    return RunProgram(instance, line);
}
