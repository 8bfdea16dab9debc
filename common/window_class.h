// The program's window classes, registered one way: each record starts from the same parts, and a
// class registered the first time a window of it is made is found already there the next time.
#pragma once
#include <windows.h>

// A class record with what every class of the program has: its name, its procedure, the module
// and the arrow cursor. The caller adds its style, extra bytes, background and icon.
WNDCLASSEXA WindowClassOf(HINSTANCE instance, const char *name, WNDPROC procedure);

// Registers kind unless its module already has a class of its name. True when the class is there
// to use (registered now or before); false leaves the system's reason in GetLastError.
bool RegisterClassOnce(const WNDCLASSEXA &kind);
