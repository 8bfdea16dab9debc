// The notification-area icon's menu: Show, Go, Stop, Probe History, Help and Exit, each enabled as
// the window's own button or menu item is (none but Show while a dialog of the window is open),
// Show the default in bold. A choice does what its button does.
#pragma once
#include <windows.h>

struct MainWindowState;

// Opens the menu at the mouse pointer and runs the item chosen, if any. Probing goes on while it
// is open: the menu's loop hands the ticks and the probe's events on.
void OpenTrayMenu(MainWindowState &main);
