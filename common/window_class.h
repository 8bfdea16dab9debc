// The program's window classes, registered one way: each record starts from the same parts, and a
// class this program registered before counts as registered.
#pragma once
#include <windows.h>

// A class record with what every class of the program has: its name, its procedure, the module
// and the arrow cursor. The caller adds its style, extra bytes, background and icon.
WNDCLASSEXA WindowClassOf(HINSTANCE instance, const char *name, WNDPROC procedure);

// Registers kind (its cbSize is set here); 0 when the class exists now, also when this program had
// registered it before, else the system's error code.
DWORD RegisterWindowClass(WNDCLASSEXA kind);
