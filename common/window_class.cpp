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

DWORD RegisterWindowClass(WNDCLASSEXA kind)
{
    kind.cbSize = sizeof kind;
    if (RegisterClassExA(&kind) != 0)
        return 0;
    DWORD error = GetLastError();
    return error == ERROR_CLASS_ALREADY_EXISTS ? 0 : error;
}
