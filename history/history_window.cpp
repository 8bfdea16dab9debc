#include "history/history_window.h"

#include <windowsx.h>

#include <memory>
#include <new>

#include "common/modeless_windows.h"
#include "common/unique_handle.h"
#include "common/window_class.h"
#include "history/history_export.h"
#include "history/history_list.h"
#include "history/history_place.h"
#include "history/history_rows.h"
#include "history/plot_control.h"

namespace {

constexpr const char kWindowClass[] = "TetherProbeHistory";
constexpr const char kCaption[] = "TetherPro32 - Probe History";

enum Child { kPlot = 1, kFigures, kList, kCopy, kSave };
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 500;
constexpr int kAxisRefreshTurns = 10;  // the time axis moves on every 5 s even with no new probe

constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kDefaultWidth = 680;
constexpr int kDefaultHeight = 520;
constexpr UINT kFromAccelerator = 1;  // a WM_COMMAND's notification from an accelerator

// The window's own state, made with it and gone with it (GWLP_USERDATA).
struct HistoryView {
    PlotSource source;  // what it shows; the plot reads it too
    HistoryListLayout layout;
    HistoryListShown listShown;
    unique_haccel accelerators;  // Ctrl+C as the Copy button
    uint32_t shownRevision = 0;
    int turns = 0;  // refreshes without a new probe since the plot was last drawn
};

// The program's one history window, while it is open.
HWND OpenWindow = nullptr;

HistoryView *ViewOf(HWND window) { return reinterpret_cast<HistoryView *>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

HWND Item(HWND window, int id) { return GetDlgItem(window, id); }

// ---- What it shows

void Refresh(HWND window, HistoryView &view)
{
    if (view.source.history == nullptr)
        return;
    const ProbeHistory &history = *view.source.history;
    FillHistoryList(Item(window, kList), history, view.listShown);
    char figures[200];
    FormatProbeFigures(figures, sizeof figures, SummariseProbes(history));
    SetWindowTextA(Item(window, kFigures), figures);
    InvalidateRect(Item(window, kPlot), nullptr, FALSE);
    view.shownRevision = history.Revision();
}

void Copy(HWND window)
{
    if (HistoryView *view = ViewOf(window))
        CopyProbeHistory(window, *view->source.history);
}

void Save(HWND window)
{
    if (HistoryView *view = ViewOf(window))
        SaveProbeHistory(window, *view->source.history, kCaption);
}

// ---- The window

void Layout(HWND window, const HistoryView &view)
{
    RECT area;
    GetClientRect(window, &area);
    const int lineHeight = view.layout.lineHeight;
    int width = area.right - 2 * kMargin;
    int buttonsTop = area.bottom - kMargin - kButtonHeight;
    int plotHeight = (area.bottom - 2 * kMargin) * 45 / 100;
    if (plotHeight < 120)
        plotHeight = 120;
    int figuresTop = kMargin + plotHeight + 4;
    int headingTop = figuresTop + lineHeight + 6;
    int listTop = headingTop + lineHeight + 2;
    int listHeight = buttonsTop - 6 - listTop;
    MoveWindow(Item(window, kPlot), kMargin, kMargin, width, plotHeight, TRUE);
    MoveWindow(Item(window, kFigures), kMargin, figuresTop, width, lineHeight + 2, TRUE);
    MoveWindow(Item(window, kList), kMargin, listTop, width, listHeight > 20 ? listHeight : 20, TRUE);
    MoveWindow(Item(window, kSave), area.right - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight,
               TRUE);
    MoveWindow(Item(window, kCopy), area.right - 2 * (kMargin + kButtonWidth) + kMargin, buttonsTop, kButtonWidth,
               kButtonHeight, TRUE);
    InvalidateRect(window, nullptr, TRUE);
}

HWND MakeChild(HWND window, const char *className, const char *text, DWORD style, int id)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(HistoryFont()), FALSE);
    return child;
}

// The view made by ShowProbeHistory goes with the window from here on; WM_NCDESTROY deletes it.
BOOL OnNcCreate(HWND window, LPCREATESTRUCT create)
{
    auto &made = *static_cast<std::unique_ptr<HistoryView> *>(create->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made.release()));
    return FORWARD_WM_NCCREATE(window, create, DefWindowProcA);
}

void OnNcDestroy(HWND window)
{
    delete ViewOf(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    FORWARD_WM_NCDESTROY(window, DefWindowProcA);
}

BOOL OnCreate(HWND window, LPCREATESTRUCT)
{
    HistoryView &view = *ViewOf(window);
    OpenWindow = window;
    view.layout = MeasureHistoryList(window);  // before the list, which asks its line height at once
    CreatePlot(window, kPlot, &view.source);
    MakeChild(window, "STATIC", "", SS_LEFT | SS_NOPREFIX, kFigures);
    // Made in the order Tab takes them.
    CreateHistoryList(window, kList);
    MakeChild(window, "BUTTON", "&Copy", BS_PUSHBUTTON | WS_TABSTOP, kCopy);
    MakeChild(window, "BUTTON", "&Save...", BS_PUSHBUTTON | WS_TABSTOP, kSave);
    Layout(window, view);
    Refresh(window, view);
    SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
    AddModelessWindow(window, view.accelerators.get());
    return TRUE;
}

void OnTimer(HWND window, UINT)
{
    HistoryView *view = ViewOf(window);
    if (view == nullptr || view->source.history == nullptr)
        return;
    if (view->source.history->Revision() != view->shownRevision) {
        Refresh(window, *view);
        view->turns = 0;
    } else if (++view->turns >= kAxisRefreshTurns) {
        InvalidateRect(Item(window, kPlot), nullptr, FALSE);
        view->turns = 0;
    }
}

// A button's click, its key (Ctrl+C), or the dialog manager's Esc (IDCANCEL, which no control
// of the window has for its own: the figures line sends no commands).
void OnCommand(HWND window, int id, HWND, UINT codeNotify)
{
    if (codeNotify != BN_CLICKED && codeNotify != kFromAccelerator)
        return;
    if (id == kCopy)
        Copy(window);
    else if (id == kSave)
        Save(window);
    else if (id == IDCANCEL)
        PostMessageA(window, WM_CLOSE, 0, 0);
}

// Enter presses the focused button, as in a dialog; elsewhere it does nothing.
LRESULT OnGetDefaultId(HWND window)
{
    HWND focus = GetFocus();
    if (focus == Item(window, kCopy) || focus == Item(window, kSave))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    return 0;
}

void OnSize(HWND window, UINT, int, int)
{
    if (const HistoryView *view = ViewOf(window))
        Layout(window, *view);
}

void OnSetFocus(HWND window, HWND) { SetFocus(Item(window, kList)); }

void OnPaint(HWND window)
{
    unique_hdc_paint paint = BeginPaintDc(window);
    if (const HistoryView *view = ViewOf(window))
        DrawHistoryListTitles(paint.get(), Item(window, kList), view->layout);
}

void OnDrawItem(HWND window, const DRAWITEMSTRUCT *item)
{
    const HistoryView *view = ViewOf(window);
    if (view != nullptr && item->CtlID == kList)
        DrawHistoryListItem(*item, view->layout);
}

void OnMeasureItem(HWND window, MEASUREITEMSTRUCT *item)
{
    if (const HistoryView *view = ViewOf(window))
        MeasureHistoryListItem(*item, view->layout);
}

void OnGetMinMaxInfo(HWND, MINMAXINFO *limits)
{
    limits->ptMinTrackSize.x = kHistoryMinWidth;
    limits->ptMinTrackSize.y = kHistoryMinHeight;
}

void OnDestroy(HWND window)
{
    KillTimer(window, kRefreshTimer);
    KeepHistoryPlace(window);
    RemoveModelessWindow(window);
    OpenWindow = nullptr;
}

LRESULT CALLBACK HistoryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_NCCREATE, OnNcCreate);
        HANDLE_MSG(window, WM_CREATE, OnCreate);
        HANDLE_MSG(window, WM_SIZE, OnSize);
        HANDLE_MSG(window, WM_TIMER, OnTimer);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_PAINT, OnPaint);
        HANDLE_MSG(window, WM_DRAWITEM, OnDrawItem);
        HANDLE_MSG(window, WM_MEASUREITEM, OnMeasureItem);
        HANDLE_MSG(window, WM_SETFOCUS, OnSetFocus);
        HANDLE_MSG(window, WM_GETMINMAXINFO, OnGetMinMaxInfo);
        HANDLE_MSG(window, WM_DESTROY, OnDestroy);
        HANDLE_MSG(window, WM_NCDESTROY, OnNcDestroy);
    case DM_GETDEFID:
        return OnGetDefaultId(window);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterClasses(HINSTANCE instance)
{
    WNDCLASSEXA history = WindowClassOf(instance, kWindowClass, HistoryProc);
    history.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    history.hIcon = LoadIconA(instance, "TETHERPRO");
    return RegisterPlotClass(instance) && RegisterClassOnce(history);
}

// Shown at the kept place when there is one, else where it was made.
void ShowAtItsPlace(HWND window)
{
    RECT kept;
    if (!KeptHistoryPlace(kept)) {
        ShowWindow(window, SW_SHOWNORMAL);
        return;
    }
    WINDOWPLACEMENT place = {};
    place.length = sizeof place;
    place.showCmd = SW_SHOWNORMAL;
    place.rcNormalPosition = kept;
    SetWindowPlacement(window, &place);
}

}  // namespace

HWND ProbeHistoryWindow() { return OpenWindow; }

void CloseProbeHistory()
{
    if (OpenWindow != nullptr)
        DestroyWindow(OpenWindow);
}

HWND ShowProbeHistory(HWND owner, const ProbeHistory &history, const ProbeSettings &settings)
{
    if (OpenWindow != nullptr) {
        HistoryView &view = *ViewOf(OpenWindow);
        view.source.history = &history;
        view.source.settings = &settings;
        if (IsIconic(OpenWindow))
            ShowWindow(OpenWindow, SW_RESTORE);
        SetForegroundWindow(OpenWindow);
        return OpenWindow;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterClasses(instance))
        return nullptr;
    std::unique_ptr<HistoryView> view(new (std::nothrow) HistoryView);
    if (!view)
        return nullptr;
    view->source.history = &history;
    view->source.settings = &settings;
    ACCEL copy = {FCONTROL | FVIRTKEY, 'C', kCopy};
    view->accelerators.reset(CreateAcceleratorTableA(&copy, 1));
    // The window takes the view at WM_NCCREATE; one it never took goes with the unique_ptr here.
    HWND window = CreateWindowExA(0, kWindowClass, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                  kDefaultWidth, kDefaultHeight, nullptr, nullptr, instance, &view);
    if (window == nullptr)
        return nullptr;
    PlaceHistoryBeside(window, owner);
    ShowAtItsPlace(window);
    SetForegroundWindow(window);
    return window;
}
