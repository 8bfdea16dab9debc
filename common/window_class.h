// A window class registered the first time a window of it is made: opened again, a window finds
// its class already there.
#pragma once
#include <windows.h>

// Registers kind unless its module already has a class of its name. True when the class is there
// to use (registered now or before).
bool RegisterClassOnce(const WNDCLASSEXA &kind);
