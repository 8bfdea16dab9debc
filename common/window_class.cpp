#include "common/window_class.h"

bool RegisterClassOnce(const WNDCLASSEXA &kind)
{
    WNDCLASSEXA known = {};
    known.cbSize = sizeof known;
    if (GetClassInfoExA(kind.hInstance, kind.lpszClassName, &known))
        return true;
    return RegisterClassExA(&kind) != 0;
}
