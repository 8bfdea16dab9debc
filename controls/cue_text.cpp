#include "controls/cue_text.h"

#include <cstring>

#include "common/text_rules.h"
#include "common/unique_handle.h"

namespace {

// The edit's own procedure and its forms, kept with it: the subclassing calls of the common
// controls are exported by name only from their version 6.
constexpr const char kOwnProc[] = "TetherCue.Proc";
constexpr const char kForms[] = "TetherCue.Forms";

const char *const *FormsOf(HWND edit) { return static_cast<const char *const *>(GetPropA(edit, kForms)); }

bool CueWanted(HWND edit) { return GetWindowTextLengthA(edit) == 0 && GetFocus() != edit && IsWindowEnabled(edit); }

// The first form whole within the edit's text area in dc (the edit's font selected); null when none
// fits: no words rather than words cut.
const char *FittingForm(HWND edit, HDC dc, const char *const *forms, RECT &area)
{
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const LONG room = area.right - area.left;
    for (; *forms != nullptr; ++forms) {
        SIZE size = {};
        if (GetTextExtentPoint32A(dc, *forms, static_cast<int>(strlen(*forms)), &size) && size.cx <= room)
            return *forms;
    }
    return nullptr;
}

// The form the edit shows now, drawn over what the edit has drawn in dc when draw is set.
const char *CueIn(HWND edit, HDC dc, bool draw)
{
    const char *const *forms = FormsOf(edit);
    if (forms == nullptr || dc == nullptr || !CueWanted(edit))
        return nullptr;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
    unique_select_object selected(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    RECT area = {};
    const char *form = FittingForm(edit, dc, forms, area);
    if (form != nullptr && draw) {
        const int mode = SetBkMode(dc, TRANSPARENT);
        const COLORREF colour = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextA(dc, form, -1, &area, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
        SetTextColor(dc, colour);
        SetBkMode(dc, mode);
    }
    return form;
}

LRESULT CALLBACK CueProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC own = reinterpret_cast<WNDPROC>(GetPropA(edit, kOwnProc));
    if (own == nullptr)
        return DefWindowProcA(edit, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        const LRESULT painted = CallWindowProcA(own, edit, message, wParam, lParam);
        unique_hdc_window dc = GetWindowDc(edit);
        CueIn(edit, dc.get(), true);
        return painted;
    }
    case WM_PRINTCLIENT: {
        const LRESULT printed = CallWindowProcA(own, edit, message, wParam, lParam);
        CueIn(edit, reinterpret_cast<HDC>(wParam), true);
        return printed;
    }
    // Each of these can bring the cue or take it away, where the edit repaints only what it changed.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETTEXT:
    case WM_ENABLE: {
        const LRESULT result = CallWindowProcA(own, edit, message, wParam, lParam);
        InvalidateRect(edit, nullptr, TRUE);
        return result;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(edit, kOwnProc);
        RemovePropA(edit, kForms);
        return CallWindowProcA(own, edit, message, wParam, lParam);
    default: return CallWindowProcA(own, edit, message, wParam, lParam);
    }
}

}  // namespace

bool AddCueText(HWND edit, const char *const *forms)
{
    if (edit == nullptr || forms == nullptr || GetPropA(edit, kOwnProc) != nullptr)
        return false;
    if (!SetPropA(edit, kForms, const_cast<char **>(forms)))
        return false;
    LONG_PTR own = GetWindowLongPtrA(edit, GWLP_WNDPROC);
    if (own == 0 || !SetPropA(edit, kOwnProc, reinterpret_cast<HANDLE>(own))) {
        RemovePropA(edit, kForms);
        return false;
    }
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CueProc));
    InvalidateRect(edit, nullptr, TRUE);
    return true;
}

void ShownCueText(HWND edit, char *out, size_t size)
{
    CopyText(out, size, "");
    unique_hdc_window dc = GetWindowDc(edit);
    if (const char *form = CueIn(edit, dc.get(), false))
        CopyText(out, size, form);
}
