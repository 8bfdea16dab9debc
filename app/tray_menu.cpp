#include "app/tray_menu.h"

#include "app/main_window.h"
#include "app/tray.h"
#include "resources/resource.h"

namespace {

enum class Enabled { Always, AsItsButton, AsTheWindow };

struct TrayMenuRow {
    UINT id;
    const char *text;
    Enabled enabled;
    int button;  // the button whose state it takes (AsItsButton)
};
// The underlined letters are the buttons' own (Alt+G, Alt+S, Alt+X, Alt+H); Show and Probe History
// take letters the others leave free.
constexpr TrayMenuRow kTrayMenu[] = {
    {IDM_TETHER_SHOW, "Sh&ow", Enabled::Always, 0},
    {IDC_TETHER_GO, "&Go", Enabled::AsItsButton, IDC_TETHER_GO},
    {IDC_TETHER_STOP, "&Stop", Enabled::AsItsButton, IDC_TETHER_STOP},
    {IDM_TETHER_HISTORY, "Probe H&istory...", Enabled::AsTheWindow, 0},
    {IDM_TETHER_TRACE, "Trace ro&ute...", Enabled::AsTheWindow, 0},
    {IDC_TETHER_HELP, "&Help", Enabled::AsItsButton, IDC_TETHER_HELP},
    {0, nullptr, Enabled::Always, 0},  // a line before Exit
    {IDC_TETHER_EXIT, "E&xit", Enabled::AsItsButton, IDC_TETHER_EXIT},
};

// A button can be pressed only while the window takes input: a modal dialog of the window (the
// options, a question) leaves Show alone.
bool RowEnabled(HWND window, const TrayMenuRow &row)
{
    switch (row.enabled) {
    case Enabled::Always: return true;
    case Enabled::AsTheWindow: return IsWindowEnabled(window) != FALSE;
    default: return IsWindowEnabled(window) && IsWindowEnabled(GetDlgItem(window, row.button));
    }
}

HMENU MakeTrayMenu(HWND window)
{
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return nullptr;
    for (const TrayMenuRow &row : kTrayMenu) {
        if (row.text == nullptr) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuA(menu, MF_STRING | (RowEnabled(window, row) ? MF_ENABLED : MF_GRAYED), row.id, row.text);
    }
    SetMenuDefaultItem(menu, IDM_TETHER_SHOW, FALSE);
    return menu;
}

// The choice, as its button or menu item does it. Go and Stop may have changed while the menu was
// open (a failure Stop): each ignores what does not fit the state, as the buttons do.
void RunTrayChoice(MainWindowState &main, UINT id)
{
    HWND window = main.window;
    switch (id) {
    case IDM_TETHER_SHOW: ShowFromTray(main); break;
    case IDM_TETHER_HISTORY: SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0); break;
    case IDM_TETHER_TRACE: SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_TRACE, 0); break;
    // Stop named by its button: the user's own press.
    case IDC_TETHER_STOP: {
        HWND stop = GetDlgItem(window, IDC_TETHER_STOP);
        SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, reinterpret_cast<LPARAM>(stop));
        break;
    }
    case IDC_TETHER_GO:
    case IDC_TETHER_HELP:
    case IDC_TETHER_EXIT: SendMessageA(window, WM_COMMAND, id, 0); break;
    default: break;
    }
}

}  // namespace

void OpenTrayMenu(MainWindowState &main)
{
    HWND window = main.window;
    if (main.tray.button.menuOpen)
        return;
    HMENU menu = MakeTrayMenu(window);
    if (menu == nullptr)
        return;
    POINT at = {};
    GetCursorPos(&at);
    // A menu of a window that is not in the foreground does not close when the user clicks
    // elsewhere; and the message after it lets the menu's loop end at once.
    SetForegroundWindow(window);
    main.tray.button.menuOpen = true;
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window, nullptr));
    main.tray.button.menuOpen = false;
    PostMessageA(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen != 0 && IsWindow(window))
        RunTrayChoice(main, chosen);
}
