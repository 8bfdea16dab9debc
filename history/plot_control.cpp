/*
 * Runs the plot's window class and leaves layout and drawing to DrawPlot and PlotTipAt. CreatePlot
 * hands the source pointer through the create parameter to WM_NCCREATE, which keeps it in a
 * PlotState hung on the window. Mouse messages only store a position and invalidate, and the next
 * WM_PAINT draws plot and tip together from that state. The class must be registered before
 * CreatePlot. Nothing here watches the source for changes, so its holder has to invalidate the
 * control after altering it.
 */
#include "history/plot_control.h"

#include <windowsx.h>

#include <new>

#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/window_class.h"

namespace {

constexpr const char kPlotClass[] = "TetherProbeHistoryPlot";

// The control's own state: what it draws, and where the mouse is (x below 0: elsewhere).
struct PlotState {
    const PlotSource *source = nullptr;
    POINT mouse = {-1, -1};
};

// Null before WM_NCCREATE has stored the state and again after WM_NCDESTROY, so callers check it.
PlotState *StateOf(HWND plot) { return reinterpret_cast<PlotState *>(GetWindowLongPtrA(plot, GWLP_USERDATA)); }

// Drawn into a bitmap first, then copied whole.
void PaintPlot(HWND plot, HDC target, POINT mouse)
{
    RECT area;
    GetClientRect(plot, &area);
    unique_hdc memory(CreateCompatibleDC(target));
    // Made from target, as a fresh memory DC would give a monochrome bitmap. The control is
    // created 0 by 0, hence the floor of 1.
    unique_hbitmap bitmap(
        CreateCompatibleBitmap(target, area.right > 0 ? area.right : 1, area.bottom > 0 ? area.bottom : 1));
    if (!memory || !bitmap)
        return;
    auto canvas = SelectInto(memory.get(), bitmap.get());
    const PlotState *state = StateOf(plot);
    DrawPlot(memory.get(), area, state != nullptr && state->source != nullptr ? *state->source : PlotSource{}, mouse);
    BitBlt(target, 0, 0, area.right, area.bottom, memory.get(), 0, 0, SRCCOPY);
}

void OnPaint(HWND plot)
{
    unique_hdc_paint paint = BeginPaintDc(plot);
    const PlotState *state = StateOf(plot);
    PaintPlot(plot, paint.get(), state != nullptr ? state->mouse : POINT{-1, -1});
}

void OnMouseMove(HWND plot, int x, int y)
{
    PlotState *state = StateOf(plot);
    if (state == nullptr)
        return;
    // A leave request is spent once WM_MOUSELEAVE comes. OnMouseLeave sets x back to -1, so the
    // next entry asks again while moves in between do not.
    if (state->mouse.x < 0) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, plot, 0};
        TrackMouseEvent(&track);
    }
    state->mouse = {x, y};
    InvalidateRect(plot, nullptr, FALSE);
}

void OnMouseLeave(HWND plot)
{
    if (PlotState *state = StateOf(plot)) {
        state->mouse = {-1, -1};
        InvalidateRect(plot, nullptr, FALSE);
    }
}

LRESULT CALLBACK PlotProc(HWND plot, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        PlotState *state = new (std::nothrow) PlotState;
        // FALSE here makes CreateWindowExA return null.
        if (state == nullptr)
            return FALSE;
        state->source = static_cast<const PlotSource *>(reinterpret_cast<CREATESTRUCTA *>(lParam)->lpCreateParams);
        SetWindowLongPtrA(plot, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcA(plot, message, wParam, lParam);
    }
    case WM_NCDESTROY:
        delete StateOf(plot);
        SetWindowLongPtrA(plot, GWLP_USERDATA, 0);
        return DefWindowProcA(plot, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_PAINT: OnPaint(plot); return 0;
    case WM_MOUSEMOVE: OnMouseMove(plot, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(plot); return 0;
    case WM_PRINTCLIENT:  // a picture of the plot, into the DC given (PrintWindow), without the tip
        PaintPlot(plot, reinterpret_cast<HDC>(wParam), POINT{-1, -1});
        return 0;
    default: return DefWindowProcA(plot, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterPlotClass(HINSTANCE instance) { return RegisterClassOnce(WindowClassOf(instance, kPlotClass, PlotProc)); }

// Created without a size, so the parent has to place it before anything shows.
HWND CreatePlot(HWND parent, int id, const PlotSource *source)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    return CreateWindowExA(WS_EX_CLIENTEDGE, kPlotClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                           const_cast<PlotSource *>(source));
}

// Lays the plot out afresh, since the columns start after a label margin of 8 average characters:
// at 6 pixels each, x = 50 is column 2.
size_t PlotTip(HWND plot, int x, char *out, size_t size)
{
    CopyText(out, size, "");
    const PlotState *state = StateOf(plot);
    if (state == nullptr || state->source == nullptr)
        return 0;
    RECT area;
    GetClientRect(plot, &area);
    unique_hdc_window dc = GetWindowDc(plot);
    return PlotTipAt(dc.get(), area, *state->source, x, out, size);
}
