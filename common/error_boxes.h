// The two boxes that tell of something not done: an entry refused (its reason, and that nothing
// was added) and a step the system refused (what failed, then the system's own words for why).
#pragma once
#include <windows.h>

// why: the reason, one or more lines; the box adds "Nothing was added." under it.
void ShowRefusalBox(HWND owner, const char *caption, const char *why);

// what: the step that failed, as a sentence ("Start with Windows could not be turned on.");
// error: the system's code. icon: MB_ICONERROR, or MB_ICONEXCLAMATION where the program goes on
// as before.
void ShowSystemErrorBox(HWND owner, const char *caption, const char *what, DWORD error, UINT icon = MB_ICONERROR);
