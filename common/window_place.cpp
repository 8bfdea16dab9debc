#include "common/window_place.h"

namespace {

constexpr int kMostKept = 8;

// One main window a process: the controls of it that stay in view.
struct KeptInView {
    HWND main = nullptr;
    int controls[kMostKept] = {};
    int count = 0;
};
KeptInView Kept;

Box BoxOf(const RECT &rect) { return Box{rect.left, rect.top, rect.right, rect.bottom}; }

// The named controls' rectangle on the screen; the whole window when none is named or shown.
RECT PartInView(HWND main, const RECT &whole)
{
    // UnionRect ignores an empty rectangle, so the first visible control sets the part and later
    // ones widen it.
    RECT part = {};
    if (Kept.main == main)
        for (int i = 0; i < Kept.count; ++i) {
            HWND control = GetDlgItem(main, Kept.controls[i]);
            RECT rect;
            if (control != nullptr && IsWindowVisible(control) && GetWindowRect(control, &rect))
                UnionRect(&part, &part, &rect);
        }
    return IsRectEmpty(&part) ? whole : part;
}

}  // namespace

void KeepInView(HWND main, const int *controls, int count)
{
    // Starting afresh drops the ids of an earlier call; ids past kMostKept are ignored.
    Kept = KeptInView{};
    Kept.main = main;
    for (int i = 0; i < count && i < kMostKept; ++i)
        Kept.controls[Kept.count++] = controls[i];
}

bool PlaceBesideWindow(HWND window, HWND main, LineUp lineUp, SIZE least, SIZE reads)
{
    RECT mainRect, own;
    if (main == nullptr || !IsWindowVisible(main) || IsIconic(main) || !GetWindowRect(main, &mainRect) ||
        !GetWindowRect(window, &own))
        return false;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor))
        return false;
    const Extent size = {own.right - own.left, own.bottom - own.top};
    const Extent smallest = {least.cx > 0 ? static_cast<int>(least.cx) : size.width,
                             least.cy > 0 ? static_cast<int>(least.cy) : size.height};
    const Placing placing =
        PlaceBeside(BoxOf(mainRect), BoxOf(PartInView(main, mainRect)), size, smallest, BoxOf(monitor.rcWork), lineUp,
                    Extent{static_cast<int>(reads.cx), static_cast<int>(reads.cy)});
    // Moved only where the screen has no other room for the window beside the buttons.
    if (placing.main.left != mainRect.left || placing.main.top != mainRect.top)
        SetWindowPos(main, nullptr, placing.main.left, placing.main.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const Box &placed = placing.window;
    const int width = placed.right - placed.left, height = placed.bottom - placed.top;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (width == size.width && height == size.height)
        flags |= SWP_NOSIZE;
    return SetWindowPos(window, nullptr, placed.left, placed.top, width, height, flags) != FALSE;
}

// With no owner, GetWindow gives null and the dialog stays where it is.
bool PlaceBesideOwner(HWND dialog) { return PlaceBesideWindow(dialog, GetWindow(dialog, GW_OWNER), LineUp::Centre); }
