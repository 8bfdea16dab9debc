#include "controls/bwcc.h"

#include "common/dpi.h"
#include "common/unique_handle.h"
#include "common/window_class.h"
#include "controls/button_faces.h"
#include "controls/control_tips.h"
#include "controls/face_bitmap.h"
#include "resources/resource.h"

#include <windowsx.h>

namespace {

const COLORREF kFace = RGB(192, 192, 192);
constexpr char kGrayDialogClass[] = "BorDlg_Gray";
constexpr char kShadeFont[] = "BorShadeFont";  // the property a shade keeps its font in

// Made once and never changed: the brush lives as long as the process, like the classes that use it.
HBRUSH FaceBrush()
{
    static const HBRUSH brush = CreateSolidBrush(kFace);
    return brush;
}

// The platform's own button procedure, which our button kinds hand every message on to.
WNDPROC PlatformButtonProc()
{
    static const WNDPROC proc = [] {
        WNDCLASSEXA button = {};
        button.cbSize = sizeof button;
        GetClassInfoExA(nullptr, "BUTTON", &button);
        return button.lpfnWndProc;
    }();
    return proc;
}

// Attached once every class is registered: the library's state is the platform's class table.
bool Attached()
{
    for (const char *name : {kGrayDialogClass, "BorBtn", "BorCheck", "BorRadio", "BorShade"}) {
        WNDCLASSEXA kind = {};
        kind.cbSize = sizeof kind;
        if (!GetClassInfoExA(nullptr, name, &kind))
            return false;
    }
    return true;
}

bool IsPictureButton(HWND control)
{
    char name[16] = {};
    GetClassNameA(control, name, sizeof name);
    return lstrcmpiA(name, "BorBtn") == 0;
}

// A picture button's face drawn once for its picture, state, size and dpi, and kept for the run:
// a paint only copies it. The program's four buttons in three states, at a size or two, fill a
// few rows; a run that moves between many sizes starts over when the table is full.
struct CachedFace {
    FacePicture picture;
    FaceState state;
    int width;
    int height;
    int dpi;
    unique_hbitmap bitmap;
};
constexpr int kMostFaces = 48;
CachedFace gFaces[kMostFaces];  // released with the process's statics at exit
int gFaceCount = 0;

// The picture of a button of ours by its id, or false for a button with none (drawn plain).
bool PictureOf(UINT id, FacePicture &picture)
{
    switch (id) {
    case IDC_TETHER_HELP: picture = FacePicture::Help; return true;
    case IDC_TETHER_GO: picture = FacePicture::Go; return true;
    case IDC_TETHER_STOP: picture = FacePicture::Stop; return true;
    case IDC_TETHER_EXIT: picture = FacePicture::Exit; return true;
    default: return false;
    }
}

HBITMAP DrawnFace(FacePicture picture, FaceState state, int width, int height, int dpi)
{
    FacePixel *pixels = nullptr;
    HBITMAP bitmap = MakeFaceBitmap(width, height, &pixels);
    if (bitmap == nullptr)
        return nullptr;
    DrawButtonFace({pixels, width, height}, picture, state, dpi);
    GdiFlush();
    return bitmap;
}

// The face of the picture in the state at the size and dpi: drawn the first time, kept after.
HBITMAP FaceFor(FacePicture picture, FaceState state, int width, int height, int dpi)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    for (int i = 0; i < gFaceCount; ++i) {
        const CachedFace &face = gFaces[i];
        if (face.picture == picture && face.state == state && face.width == width && face.height == height &&
            face.dpi == dpi)
            return face.bitmap.get();
    }
    if (gFaceCount == kMostFaces) {
        for (CachedFace &face : gFaces)
            face.bitmap.reset();
        gFaceCount = 0;
    }
    CachedFace &made = gFaces[gFaceCount];
    made = {picture, state, width, height, dpi, unique_hbitmap(DrawnFace(picture, state, width, height, dpi))};
    if (!made.bitmap)
        return nullptr;
    ++gFaceCount;
    return made.bitmap.get();
}

// Inside the face's raised edge (two of its lines deep on every side), or inside the two-pixel
// frame of a button drawn without a face.
RECT InsideTheEdge(const RECT &area, bool hasFace, int dpi)
{
    const int edge = hasFace ? 2 * FaceLineWidth(dpi) : 2;
    RECT inside = area;
    InflateRect(&inside, -edge, -edge);
    return inside;
}

// Draws a picture button from its face, drawn for its size, or as a plain push button when it has none. A button
// that is off shows no focus, even when it is told it has it: the keyboard cannot press it, and
// Windows (unlike Wine) leaves the focus on a control that is disabled while it holds it.
void DrawPictureButton(const DRAWITEMSTRUCT &item)
{
    const bool off = (item.itemState & ODS_DISABLED) != 0;
    FaceState look = FaceState::Normal;
    if (!off && (item.itemState & ODS_SELECTED))
        look = FaceState::Pressed;
    else if (!off && (item.itemState & ODS_FOCUS))
        look = FaceState::Focused;
    RECT area = item.rcItem;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const int dpi = DpiOf(item.hwndItem);
    FacePicture picture = FacePicture::Help;
    HBITMAP face = PictureOf(item.CtlID, picture) ? FaceFor(picture, look, width, height, dpi) : nullptr;
    if (face != nullptr) {
        unique_hdc memory(CreateCompatibleDC(item.hDC));
        unique_select_object selected(memory.get(), face);  // put back before the DC goes
        BitBlt(item.hDC, area.left, area.top, width, height, memory.get(), 0, 0, SRCCOPY);
    } else {
        UINT state = DFCS_BUTTONPUSH | ((item.itemState & ODS_SELECTED) ? DFCS_PUSHED : 0);
        DrawFrameControl(item.hDC, &area, DFC_BUTTON, state);
        char caption[64] = {};
        GetWindowTextA(item.hwndItem, caption, sizeof caption);
        SetBkMode(item.hDC, TRANSPARENT);
        DrawTextA(item.hDC, caption, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if ((item.itemState & ODS_FOCUS) && !off) {
            InflateRect(&area, -3, -3);
            DrawFocusRect(item.hDC, &area);
        }
    }
    if (off) {
        // A face that is off is veiled with the dialog colour so it reads as unavailable; the veil
        // stops inside the raised edge, which a hatch would break into the dashes of a focus outline.
        RECT inside = InsideTheEdge(item.rcItem, face != nullptr, dpi);
        unique_hbrush veil(CreateHatchBrush(HS_DIAGCROSS, kFace));
        int oldMode = SetBkMode(item.hDC, TRANSPARENT);
        FillRect(item.hDC, &inside, veil.get());
        SetBkMode(item.hDC, oldMode);
    }
}

HBRUSH OnCtlColor(HWND, HDC dc, HWND, int)
{
    SetBkColor(dc, kFace);
    return FaceBrush();
}

// True when the item was a picture button, now drawn.
bool OnDrawItem(HWND, const DRAWITEMSTRUCT *item)
{
    if (item == nullptr || item->CtlType != ODT_BUTTON || !IsPictureButton(item->hwndItem))
        return false;
    DrawPictureButton(*item);
    return true;
}

// Enter presses the focused push button however the focus came to it: the dialog manager makes a
// button the default only when Tab reaches it, not as the dialog opens on it, nor at a click or
// its Alt key. Elsewhere the dialog's own default (OK, where it has none).
LRESULT OnGetDefaultId(HWND dialog)
{
    HWND focus = GetFocus();
    if (focus != nullptr && GetParent(focus) == dialog && IsWindowEnabled(focus) &&
        (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    return DefDlgProcA(dialog, DM_GETDEFID, 0, 0);
}

// The gray dialog class: an ordinary dialog whose face and static texts are gray.
LRESULT CALLBACK GrayDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_CTLCOLORDLG, OnCtlColor);
        HANDLE_MSG(window, WM_CTLCOLORSTATIC, OnCtlColor);
        HANDLE_MSG(window, WM_CTLCOLORBTN, OnCtlColor);
    case DM_GETDEFID: return OnGetDefaultId(window);
    case WM_DRAWITEM:
        if (OnDrawItem(window, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)))
            return TRUE;
        break;  // another owner-drawn control: the dialog's own procedure draws it
    default: break;
    }
    return DefDlgProcA(window, message, wParam, lParam);
}

// An owner-drawn button's style has no room for "default", so a picture button keeps it here:
// kMadeDefault when its template said BS_DEFPUSHBUTTON, kNowDefault while it is the default.
constexpr char kDefaultMark[] = "BorBtnDefault";
constexpr UINT_PTR kMadeDefault = 2;
constexpr UINT_PTR kNowDefault = 1;

UINT_PTR DefaultMarkOf(HWND window) { return reinterpret_cast<UINT_PTR>(GetPropA(window, kDefaultMark)); }

void SetDefaultMark(HWND window, UINT_PTR mark)
{
    if (mark == 0)
        RemovePropA(window, kDefaultMark);
    else
        SetPropA(window, kDefaultMark, reinterpret_cast<HANDLE>(mark));
}

// Picture buttons are push buttons drawn by their dialog from the face bitmaps. To the dialog
// manager they are push buttons too: the focused one becomes the default, so Enter presses it as
// Space does; when the focus leaves, the template's default (if any) is the default again.
LRESULT CALLBACK PictureButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        LONG style = GetWindowLongA(window, GWL_STYLE);
        if ((style & 0x0F) == BS_DEFPUSHBUTTON)
            SetDefaultMark(window, kMadeDefault | kNowDefault);
        SetWindowLongA(window, GWL_STYLE, (style & ~0x0F) | BS_OWNERDRAW);
        break;
    }
    case WM_GETDLGCODE:
        return DLGC_BUTTON | ((DefaultMarkOf(window) & kNowDefault) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE: {
        UINT_PTR made = DefaultMarkOf(window) & kMadeDefault;
        SetDefaultMark(window, made | ((wParam & 0x0F) == BS_DEFPUSHBUTTON ? kNowDefault : 0));
        wParam = (wParam & ~static_cast<WPARAM>(0x0F)) | BS_OWNERDRAW;  // still drawn from its faces
        break;
    }
    case WM_SETFOCUS:
        SetDefaultMark(window, DefaultMarkOf(window) | kNowDefault);
        MakeOfferedTips(window, message, wParam, lParam);
        break;
    case WM_MOUSEMOVE: MakeOfferedTips(window, message, wParam, lParam); break;
    case WM_KILLFOCUS: {
        UINT_PTR made = DefaultMarkOf(window) & kMadeDefault;
        SetDefaultMark(window, made ? made | kNowDefault : 0);
        break;
    }
    case WM_NCDESTROY: RemovePropA(window, kDefaultMark); break;
    default: break;
    }
    return CallWindowProcA(PlatformButtonProc(), window, message, wParam, lParam);
}

// Check boxes and radio buttons behave exactly as the platform's.
LRESULT CALLBACK PlainButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(PlatformButtonProc(), window, message, wParam, lParam);
}

void OnPaintShade(HWND window)
{
    unique_hdc_paint paint = BeginPaintDc(window);
    HDC dc = paint.get();
    RECT area;
    GetClientRect(window, &area);
    LONG kind = GetWindowLongA(window, GWL_STYLE) & 0x0F;
    if (kind == BSS_HDIP) {
        area.bottom = area.top + 2;
        DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_TOP | BF_BOTTOM);
    } else if (kind == BSS_VDIP) {
        area.right = area.left + 2;
        DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_LEFT | BF_RIGHT);
    } else {
        char caption[128] = {};
        GetWindowTextA(window, caption, sizeof caption);
        unique_select_object font(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
        SIZE text = {};
        GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &text);
        RECT frame = area;
        frame.top += caption[0] ? text.cy / 2 : 0;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (caption[0]) {
            RECT label = {area.left + 6, area.top, area.left + 10 + text.cx, area.top + text.cy};
            FillRect(dc, &label, FaceBrush());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            TextOutA(dc, area.left + 8, area.top, caption, lstrlenA(caption));
        }
    }
}

BOOL OnEraseShade(HWND, HDC) { return TRUE; }  // the frame is transparent: the dialog below shows through
UINT OnShadeHitTest(HWND, int, int) { return HTTRANSPARENT; }
UINT OnShadeDialogCode(HWND, LPMSG) { return DLGC_STATIC; }
void OnSetShadeFont(HWND window, HFONT font, BOOL) { SetPropA(window, kShadeFont, font); }
HFONT OnGetShadeFont(HWND window) { return static_cast<HFONT>(GetPropA(window, kShadeFont)); }

// Shades are decoration: frames and lines that never take the mouse or the focus.
LRESULT CALLBACK ShadeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_PAINT, OnPaintShade);
        HANDLE_MSG(window, WM_ERASEBKGND, OnEraseShade);
        HANDLE_MSG(window, WM_NCHITTEST, OnShadeHitTest);
        HANDLE_MSG(window, WM_GETDLGCODE, OnShadeDialogCode);
        HANDLE_MSG(window, WM_SETFONT, OnSetShadeFont);
        HANDLE_MSG(window, WM_GETFONT, OnGetShadeFont);
    case WM_NCDESTROY: RemovePropA(window, kShadeFont); break;  // and on to the platform's own
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterButtonKind(HINSTANCE instance, const WNDCLASSEXA &button, const char *name, WNDPROC proc)
{
    WNDCLASSEXA kind = button;
    kind.cbSize = sizeof kind;
    kind.style |= CS_GLOBALCLASS;
    kind.hInstance = instance;
    kind.lpszClassName = name;
    kind.lpfnWndProc = proc;
    RegisterClassOnce(kind);
}

}  // namespace

// Each class is registered once: a second attach finds them there.
void BwccAttach(HINSTANCE instance)
{
    if (Attached())
        return;

    WNDCLASSEXA dialog = WindowClassOf(instance, kGrayDialogClass, GrayDialogProc);
    dialog.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
    dialog.cbWndExtra = DLGWINDOWEXTRA;
    dialog.hbrBackground = FaceBrush();
    RegisterClassOnce(dialog);

    WNDCLASSEXA button = {};
    button.cbSize = sizeof button;
    GetClassInfoExA(nullptr, "BUTTON", &button);
    RegisterButtonKind(instance, button, "BorBtn", PictureButtonProc);
    RegisterButtonKind(instance, button, "BorCheck", PlainButtonProc);
    RegisterButtonKind(instance, button, "BorRadio", PlainButtonProc);

    WNDCLASSEXA shade = WindowClassOf(instance, "BorShade", ShadeProc);
    shade.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    RegisterClassOnce(shade);
}

BOOL WINAPI BWCCRegister(HINSTANCE instance)
{
    BwccAttach(instance);
    return TRUE;
}

WORD WINAPI BWCCGetVersion() { return Attached() ? 0x0100 : 0; }

COLORREF BwccFaceColor() { return kFace; }
