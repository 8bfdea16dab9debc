#include "route/route_window.h"

#include <windowsx.h>

#include <memory>
#include <new>
#include <vector>

#include "common/dpi.h"
#include "common/file_time.h"
#include "common/modeless_windows.h"
#include "common/text_rules.h"
#include "common/window_class.h"
#include "common/window_place.h"
#include "probe/route_tracer.h"
#include "route/route_stats.h"

namespace {

constexpr const char kWindowClass[] = "TetherRouteTrace";
constexpr const char kCaption[] = "TetherPro32 - Trace route";
// A first start has no host yet: the window says what to do rather than tracing nothing.
constexpr const char kNoHostToTrace[] = "No host to trace: type one in the Host box, then choose Trace route again.";
constexpr UINT_PTR kRoundTimer = 1;
constexpr UINT kRoundMs = 1000;
constexpr UINT WM_ROUTE_ROUND = WM_APP + 2;
constexpr int kWidth = 440;
constexpr int kHeight = 360;

struct RouteView {
    char host[80] = {};
    RouteFigures figures;
    HFONT font = nullptr;  // the system's, not ours to delete
    int dpi = kBaseDpi;
};

HWND OpenWindow = nullptr;
// The view handed to CreateWindowExA until its WM_CREATE takes it: one never taken is deleted.
RouteView *Handed = nullptr;

RouteView *ViewOf(HWND window) { return reinterpret_cast<RouteView *>(GetWindowLongPtrA(window, GWLP_USERDATA)); }
HWND Item(HWND window, int id) { return GetDlgItem(window, id); }

void ShowTable(HWND window, const RouteView &view)
{
    const HWND list = Item(window, kRouteWindowList);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    char row[160];
    FormatRouteHeader(row, sizeof row, '\t');
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    for (size_t number = 1; number <= view.figures.Count(); ++number) {
        FormatRouteRow(row, sizeof row, view.figures, number, '\t');
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    char note[160];
    if (view.host[0] == '\0')
        CopyField(note, kNoHostToTrace);
    else
        FormatText(note, sizeof note, "Route to %s: %u rounds", view.host,
                   static_cast<unsigned>(view.figures.Rounds()));
    SetWindowTextA(Item(window, kRouteWindowNote), note);
}

// A round begins when none runs: the tracer takes one trace at a time, an outage's first.
void StartRound(HWND window, const RouteView &view)
{
    if (!RouteTraceRunning())
        StartRouteTrace(window, WM_ROUTE_ROUND, view.host, FileTimeTicksNow());
}

void OnRound(HWND window, LPARAM lParam)
{
    RouteTrace trace;
    TakeRouteTrace(lParam, trace);
    RouteView *view = ViewOf(window);
    if (view == nullptr)
        return;
    char note[200];
    if (trace.end != RouteEnd::Made) {
        FormatWhereItBroke(note, sizeof note, trace);
        SetWindowTextA(Item(window, kRouteWindowNote), note);
        return;
    }
    view->figures.Add(trace);
    ShowTable(window, *view);
}

void Copy(HWND window)
{
    std::vector<char> text;
    char row[200];
    for (size_t index = 0; RouteWindowRowText(index, row, sizeof row) > 0; ++index) {
        text.insert(text.end(), row, row + strlen(row));
        text.push_back('\r');
        text.push_back('\n');
    }
    text.push_back('\0');
    if (!OpenClipboard(window))
        return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size());
    if (memory != nullptr) {
        if (void *bytes = GlobalLock(memory)) {
            memcpy(bytes, text.data(), text.size());
            GlobalUnlock(memory);
            if (SetClipboardData(CF_TEXT, memory) == nullptr)
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void Layout(HWND window)
{
    const RouteView *view = ViewOf(window);
    if (view == nullptr)
        return;
    RECT area;
    GetClientRect(window, &area);
    const int margin = ScaledForDpi(8, view->dpi), line = ScaledForDpi(16, view->dpi);
    const int buttonWidth = ScaledForDpi(80, view->dpi), buttonHeight = ScaledForDpi(24, view->dpi);
    const int buttonsTop = area.bottom - margin - buttonHeight;
    MoveWindow(Item(window, kRouteWindowNote), margin, margin, area.right - 2 * margin, line, TRUE);
    MoveWindow(Item(window, kRouteWindowList), margin, margin + line + margin / 2, area.right - 2 * margin,
               buttonsTop - margin - (margin + line + margin / 2), TRUE);
    MoveWindow(Item(window, kRouteWindowCopy), area.right - margin - buttonWidth, buttonsTop, buttonWidth, buttonHeight,
               TRUE);
}

HWND MakeChild(HWND window, const char *className, const char *text, DWORD style, int id, HFONT font)
{
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

BOOL OnCreate(HWND window, LPCREATESTRUCT create)
{
    RouteView *view = static_cast<RouteView *>(create->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    Handed = nullptr;
    view->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    MakeChild(window, "STATIC", "", SS_LEFT | SS_NOPREFIX, kRouteWindowNote, view->font);
    HWND list = MakeChild(window, "LISTBOX", "",
                          WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_NOSEL,
                          kRouteWindowList, view->font);
    const int stops[] = {24, 100, 136, 180};  // dialog units: hop, address, lost, last, median
    SendMessageA(list, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
    MakeChild(window, "BUTTON", "&Copy", BS_PUSHBUTTON | WS_TABSTOP, kRouteWindowCopy, view->font);
    ShowTable(window, *view);
    Layout(window);
    SetTimer(window, kRoundTimer, kRoundMs, nullptr);
    AddModelessWindow(window);
    StartRound(window, *view);
    return TRUE;
}

void OnCommand(HWND window, int id, HWND, UINT)
{
    if (id == kRouteWindowCopy)
        Copy(window);
    else if (id == IDCANCEL)
        DestroyWindow(window);
}

void OnTimer(HWND window, UINT)
{
    if (const RouteView *view = ViewOf(window))
        StartRound(window, *view);
}

void OnSize(HWND window, UINT, int, int) { Layout(window); }

void OnDestroy(HWND window)
{
    KillTimer(window, kRoundTimer);
    RemoveModelessWindow(window);
    if (OpenWindow == window)
        OpenWindow = nullptr;
}

void OnNcDestroy(HWND window)
{
    delete ViewOf(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

LRESULT CALLBACK RouteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_CREATE, OnCreate);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_TIMER, OnTimer);
        HANDLE_MSG(window, WM_SIZE, OnSize);
        HANDLE_MSG(window, WM_DESTROY, OnDestroy);
        HANDLE_MSG(window, WM_NCDESTROY, OnNcDestroy);
    case WM_ROUTE_ROUND: OnRound(window, lParam); return 0;
    case WM_SETFOCUS: SetFocus(Item(window, kRouteWindowCopy)); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

HWND RouteWindow() { return OpenWindow; }

void CloseRouteWindow()
{
    if (OpenWindow != nullptr)
        DestroyWindow(OpenWindow);
}

size_t RouteWindowRowText(size_t index, char *out, size_t size)
{
    CopyText(out, size, "");
    if (OpenWindow == nullptr)
        return 0;
    const HWND list = Item(OpenWindow, kRouteWindowList);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count < 0 || index >= static_cast<size_t>(count))
        return 0;
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (length < 0 || static_cast<size_t>(length) >= size)
        return 0;
    SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(out));
    return strlen(out);
}

HWND ShowRouteWindow(HWND owner, const char *host)
{
    if (OpenWindow != nullptr) {
        RouteView *view = ViewOf(OpenWindow);
        if (view != nullptr && strcmp(view->host, host != nullptr ? host : "") != 0) {
            CopyField(view->host, host != nullptr ? host : "");
            view->figures.Clear();  // another path: its figures start afresh
            ShowTable(OpenWindow, *view);
        }
        SetForegroundWindow(OpenWindow);
        return OpenWindow;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA kind = WindowClassOf(instance, kWindowClass, RouteProc);
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    if (!RegisterClassOnce(kind))
        return nullptr;
    std::unique_ptr<RouteView> view(new (std::nothrow) RouteView);
    if (!view)
        return nullptr;
    CopyField(view->host, host != nullptr ? host : "");
    view->dpi = DpiOf(owner);
    const int dpi = view->dpi;
    Handed = view.release();  // the window owns it from WM_CREATE, and deletes it at its end
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, ScaledForDpi(kWidth, dpi), ScaledForDpi(kHeight, dpi),
                                  owner, nullptr, instance, Handed);
    delete Handed;  // null once the window took it
    Handed = nullptr;
    if (window == nullptr)
        return nullptr;
    OpenWindow = window;
    if (!PlaceBesideWindow(window, owner, LineUp::Edge))
        PlaceBesideOwner(window);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}
