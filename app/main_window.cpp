#include "app/main_window.h"

// The dialog's own word of extra data holds the record: the class is a copy of the dialog class,
// which keeps DWLP_USER for the dialog procedure.
MainWindowState *MainWindowOf(HWND window)
{
    if (window == nullptr)
        return nullptr;
    return reinterpret_cast<MainWindowState *>(GetWindowLongPtrA(window, DWLP_USER));
}

void AttachMainWindow(HWND window, MainWindowState &state)
{
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    state.window = window;
}

MainWindowState::MainWindowState(MainWindowState &&other)
    : MainWindowFields(static_cast<MainWindowFields &&>(other)), core(static_cast<ProbeCore &&>(other.core))
{
    core.TieTo(side, records);
}

MainWindowState &MainWindowState::operator=(MainWindowState &&other)
{
    MainWindowFields::operator=(static_cast<MainWindowFields &&>(other));
    core = static_cast<ProbeCore &&>(other.core);
    core.TieTo(side, records);
    return *this;
}
