#include "history/history_place.h"

#include "common/dpi.h"
#include "common/window_place.h"
#include "settings/settings_file.h"

namespace {

// How much of the caption must lie on a screen's work area for the window to be moved by it.
constexpr LONG kReachableCaption = 100;

struct CaptionSearch {
    RECT strip;
    bool reachable;
};

BOOL CALLBACK FindCaptionOnMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param)
{
    auto &search = *reinterpret_cast<CaptionSearch *>(param);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    RECT shared;
    if (GetMonitorInfoA(monitor, &info) && IntersectRect(&shared, &search.strip, &info.rcWork) &&
        shared.right - shared.left >= kReachableCaption &&
        shared.bottom - shared.top >= search.strip.bottom - search.strip.top)
        search.reachable = true;
    return !search.reachable;
}

}  // namespace

bool KeptHistoryPlace(RECT &place)
{
    int width = ReadSettingNumber(Keys::HistoryWidth);
    int height = ReadSettingNumber(Keys::HistoryHeight);
    if (width < kHistoryMinWidth || height < kHistoryMinHeight || width > 32767 || height > 32767)
        return false;
    // A place beyond any screen's coordinates is none, and the sums stay within their type.
    constexpr int kFarthest = 1 << 24;
    int left = ReadSettingNumber(Keys::HistoryLeft);
    int top = ReadSettingNumber(Keys::HistoryTop);
    if (left < -kFarthest || left > kFarthest || top < -kFarthest || top > kFarthest)
        return false;
    place.left = left;
    place.top = top;
    place.right = left + width;
    place.bottom = top + height;
    // The caption lies below the sizing border at the window's top.
    CaptionSearch search = {};
    search.strip = place;
    search.strip.top = top + GetSystemMetrics(SM_CYSIZEFRAME);
    search.strip.bottom = search.strip.top + GetSystemMetrics(SM_CYCAPTION);
    EnumDisplayMonitors(nullptr, nullptr, FindCaptionOnMonitor, reinterpret_cast<LPARAM>(&search));
    return search.reachable;
}

void PlaceHistoryBeside(HWND window, HWND owner)
{
    // It may be made smaller to stand beside the owner, never below the least size it can be dragged to.
    const int dpi = DpiOf(window);
    PlaceBesideWindow(window, owner, LineUp::Edge,
                      SIZE{ScaledForDpi(kHistoryMinWidth, dpi), ScaledForDpi(kHistoryMinHeight, dpi)},
                      SIZE{ScaledForDpi(kHistoryMinWidth, dpi), ScaledForDpi(kHistoryReadsHeight, dpi)});
}

void KeepHistoryPlace(HWND window)
{
    WINDOWPLACEMENT place = {};
    place.length = sizeof place;
    if (!GetWindowPlacement(window, &place))
        return;
    const RECT &normal = place.rcNormalPosition;
    WriteSettingNumber(Keys::HistoryLeft, normal.left);
    WriteSettingNumber(Keys::HistoryTop, normal.top);
    WriteSettingNumber(Keys::HistoryWidth, normal.right - normal.left);
    WriteSettingNumber(Keys::HistoryHeight, normal.bottom - normal.top);
}
