#include "app/window_switches.h"

#include "app/main_window.h"
#include "app/open_dialogs.h"
#include "app/tray.h"
#include "resources/resource.h"

namespace {

// A switch does what its button does, through the window's own command.
void PressCommand(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }

}  // namespace

UINT SwitchMessage()
{
    static const UINT message = RegisterWindowMessageA(kSwitchMessageName);
    return message;
}

void PostStartSwitches(HWND window, const CommandLine &line)
{
    for (size_t i = 0; i < line.count; ++i)
        PostMessageA(window, SwitchMessage(), static_cast<WPARAM>(line.switches[i]), 0);
}

void RunSwitch(MainWindowState &main, Switch which)
{
    HWND window = main.window;
    bool probing = main.core.Probing();
    switch (which) {
    case Switch::Go:
        if (!probing)
            PressCommand(window, IDC_TETHER_GO);
        break;
    case Switch::Stop:
        if (probing)
            PressCommand(window, IDC_TETHER_STOP);
        break;
    case Switch::Tray:
        if (IsWindowVisible(window) || !main.tray.iconShown)
            MinimiseAtGo(main);
        break;
    case Switch::Show: ShowFromTray(main); break;
    case Switch::Exit:
        // A dialog or box left open would keep the program running, hidden, until someone
        // answered it: /exit answers each as Cancel does.
        CancelOpenDialogs(window);
        PostMessageA(window, WM_COMMAND, IDC_TETHER_EXIT, 0);  // as the close box does
        break;
    }
}

bool OnSwitchMessage(MainWindowState &main, UINT message, WPARAM wParam, LPARAM lParam)
{
    Switch which = Switch::Go;
    if (message == 0 || message != SwitchMessage() || lParam != 0 || !SwitchOfNumber(wParam, which))
        return false;
    RunSwitch(main, which);
    return true;
}
