/*
 * Fills in window class records and registers them, asking the system each time whether the name
 * is taken.
 */
#include "common/window_class.h"

WNDCLASSEXA WindowClassOf(HINSTANCE instance, const char *name, WNDPROC procedure)
{
    WNDCLASSEXA kind = {};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = procedure;
    kind.hInstance = instance;
    kind.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    kind.lpszClassName = name;
    return kind;
}

bool RegisterClassOnce(const WNDCLASSEXA &kind)
{
    WNDCLASSEXA known = {};
    known.cbSize = sizeof known;
    // A class already there stays as it is, whatever else kind holds.
    if (GetClassInfoExA(kind.hInstance, kind.lpszClassName, &known))
        return true;
    return RegisterClassExA(&kind) != 0;
}
