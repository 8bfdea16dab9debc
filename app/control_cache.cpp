/*
 * Answers control lookups from a small table filled on first use, asking Windows only for what it
 * lacks.
 */
#include "app/control_cache.h"

#include "app/main_window.h"

void ControlCache::Forget(HWND forWindow)
{
    window = forWindow;
    count = 0;
}

HWND ControlCache::Find(HWND inWindow, int id)
{
    if (inWindow != window)
        return GetDlgItem(inWindow, id);
    for (int i = 0; i < count; ++i)
        if (ids[i] == id)
            return handles[i];
    HWND control = GetDlgItem(inWindow, id);
    // A control not found is asked for again next time; a 65th is found but not kept.
    if (control != nullptr && count < static_cast<int>(sizeof ids / sizeof ids[0])) {
        ids[count] = id;
        handles[count] = control;
        ++count;
    }
    return control;
}

HWND MainControl(MainWindowState &main, int id) { return main.controls.Find(main.window, id); }
