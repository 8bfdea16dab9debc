// The special options dialog (template PROCFG).
#pragma once
#include <windows.h>

INT_PTR CALLBACK ProConfig(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
