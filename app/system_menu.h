// The system menu, the main window's only menu: the program's items added to it, their dialogs,
// Start with Windows, Keep computer awake and Tell me when the link goes down.
#pragma once
#include <windows.h>

struct MainWindowState;

// Adds the program's items to the window's system menu.
void AppendSystemMenu(MainWindowState &main);
// WM_INITMENU: every opening is the system menu's; its check marks are brought up to date.
INT_PTR OnInitMenu(MainWindowState &main);
// WM_SYSCOMMAND: the program's items; everything else is the platform's.
INT_PTR OnSysCommand(MainWindowState &main, UINT command);
