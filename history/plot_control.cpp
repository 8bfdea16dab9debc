#include "history/plot_control.h"

#include "common/unique_handle.h"
#include "common/window_class.h"
#include "history/history_rows.h"

namespace {

constexpr const char kPlotClass[] = "TetherProbeHistoryPlot";

const PlotSource *SourceOf(HWND plot) { return reinterpret_cast<const PlotSource *>(GetWindowLongPtrA(plot, GWLP_USERDATA)); }

// Drawn into a bitmap first, then copied whole.
void PaintPlot(HWND plot, HDC target)
{
    RECT area;
    GetClientRect(plot, &area);
    unique_hdc memory(CreateCompatibleDC(target));
    unique_hbitmap bitmap(
        CreateCompatibleBitmap(target, area.right > 0 ? area.right : 1, area.bottom > 0 ? area.bottom : 1));
    if (!memory || !bitmap)
        return;
    auto canvas = SelectInto(memory.get(), bitmap.get());
    auto font = SelectInto(memory.get(), HistoryFont());
    const PlotSource *source = SourceOf(plot);
    DrawPlot(memory.get(), area, source != nullptr ? *source : PlotSource{});
    BitBlt(target, 0, 0, area.right, area.bottom, memory.get(), 0, 0, SRCCOPY);
}

void OnPaint(HWND plot)
{
    unique_hdc_paint paint = BeginPaintDc(plot);
    PaintPlot(plot, paint.get());
}

LRESULT CALLBACK PlotProc(HWND plot, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrA(plot, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA *>(lParam)->lpCreateParams));
        return DefWindowProcA(plot, message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_PAINT:
        OnPaint(plot);
        return 0;
    case WM_PRINTCLIENT:  // a picture of the plot, into the DC given (PrintWindow)
        PaintPlot(plot, reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return DefWindowProcA(plot, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterPlotClass(HINSTANCE instance)
{
    return RegisterClassOnce(WindowClassOf(instance, kPlotClass, PlotProc));
}

HWND CreatePlot(HWND parent, int id, const PlotSource *source)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    return CreateWindowExA(WS_EX_CLIENTEDGE, kPlotClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                           const_cast<PlotSource *>(source));
}
