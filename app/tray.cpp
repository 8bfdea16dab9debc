#include "app/tray.h"

#include "app/main_window.h"
#include "app/tray_menu.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "controls/button_faces.h"
#include "probe/probe_log_files.h"
#include "report/tray_tip.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

#include <cstring>

namespace {

using TipText = char[sizeof MainWindowState::TrayTip];

// The tip as the state stands: the program's run, the host box, the core's clock and counts.
void ComposeTrayTip(MainWindowState &main, TipText &tip)
{
    char host[128] = {};  // more than a tip can show, so a longer host is seen to be cut
    GetWindowTextA(MainControl(main, IDC_TETHER_HOST), host, sizeof host);
    const ProbeCore &core = main.core;
    char failure[64];
    ShortFailureText(failure, sizeof failure, core.texts.LastErrorCode);
    TrayTipFacts facts;
    facts.probing = core.Probing();
    facts.host = host;
    facts.onlineTime = core.texts.OnlineTime;
    facts.sent = core.counters.SentCount;
    facts.received = core.counters.ReceivedCount;
    facts.failures = core.counters.FailureCount;
    facts.failureText = failure;
    facts.secondsToNextProbe = core.SecondsToNextProbe();
    char since[16] = {};
    if (core.Probing() && core.linkDown.down)
        FormatLocalClock(since, sizeof since, core.linkDown.since);
    facts.downSince = since;
    FormatTrayTip(tip, sizeof tip, facts);
}

// The icon's faces, in the order of MainWindowState::trayFaces.
enum TrayFace { kFaceProbing, kFaceStopped, kFaceLinkDown };

// The face for the state now: stopped, probing with the link down, or probing.
int FaceOfState(const MainWindowState &main)
{
    if (!main.core.Probing())
        return kFaceStopped;
    return main.core.linkDown.down ? kFaceLinkDown : kFaceProbing;
}

// A face of the icon drawn at size (the display's small icon), with its soft edge: colour with
// alpha, and a mask for systems that ignore the alpha. Null when it cannot be made.
HICON DrawnIcon(IconFace face, int size)
{
    if (size <= 0 || size > 64)
        return nullptr;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;  // top row first, as the drawing fills it
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    unique_hbitmap colour(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour || bits == nullptr)
        return nullptr;
    auto *pixels = static_cast<FacePixel *>(bits);
    DrawIconFace({pixels, size, size}, face);
    GdiFlush();
    // The mask's rows are whole 16-bit words; a set bit is a clear pixel.
    const int stride = (size + 15) / 16 * 2;
    uint8_t mask[64 * 8] = {};  // room for a 64-pixel icon
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (pixels[y * size + x].a < 128)
                mask[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    unique_hbitmap clear(CreateBitmap(size, size, 1, 1, mask));
    if (!clear)
        return nullptr;
    ICONINFO info = {TRUE, 0, 0, clear.get(), colour.get()};
    return CreateIconIndirect(&info);  // copies the bitmaps, which go here
}

// The probing face is the program's icon; the others are drawn once, at the display's small icon
// size, from the icon's own drawing. A face that cannot be made shows as the program's icon.
HICON FaceIcon(MainWindowState &main, int face)
{
    static const IconFace kFaces[] = {IconFace::Probing, IconFace::Stopped, IconFace::LinkDown};
    if (face != kFaceProbing && main.trayFaces[face] == nullptr)
        main.trayFaces[face] = DrawnIcon(kFaces[face], GetSystemMetrics(SM_CXSMICON));
    HICON icon = face == kFaceProbing ? main.programIcon : main.trayFaces[face];
    return icon != nullptr ? icon : main.programIcon;
}

// The record of the shell of Windows 2000 and after: its tip holds 127 characters, and it carries
// the balloons.
NOTIFYICONDATAA IconRecord(HWND window, UINT flags)
{
    NOTIFYICONDATAA icon = {};
    icon.cbSize = NOTIFYICONDATAA_V2_SIZE;
    icon.hWnd = window;
    icon.uID = kTrayIconId;
    icon.uFlags = flags;
    if ((flags & NIF_MESSAGE) != 0)
        icon.uCallbackMessage = WM_TRAY_NOTIFY;
    return icon;
}

// Explorer gives the same number to every asker for the whole session.
UINT TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

constexpr const char kHintTitle[] = "TetherPro32 is in the notification area";
constexpr const char kHintText[] = "It goes on probing from here. Double-click this icon to bring the window back, or "
                                   "right-click it for Show, Go, Stop and more.";

// The first time the window hides in the notification area, a balloon says where it went and how
// it comes back; once per user, as the settings file remembers it.
void TellWhereHiddenOnce(HWND window)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr || main->TrayHintGiven || !main->TrayIconShown)
        return;
    main->TrayHintGiven = true;
    if (ReadSettingNumber(Keys::TrayHintGiven) != 0)
        return;
    ShowTrayBalloon(window, kHintTitle, kHintText, NIIF_INFO);
    WriteSettingNumber(Keys::TrayHintGiven, 1);
}

// A hold of the right button on the icon shows the window once it has lasted the double-click
// time: a shorter press is a click, which opens the menu instead.
void CALLBACK TrayHoldElapsed(HWND window, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(window, timer);
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr || !main->trayButton.held)
        return;
    main->trayButton.holding = true;
    if (IsWindowVisible(window))
        return;  // on show already: there is nothing to look at that is not in view
    main->trayButton.shownByHold = true;
    SetCapture(window);
    ShowWindow(window, SW_SHOWNORMAL);
}

void OnTrayButtonDown(MainWindowState &main)
{
    main.trayButton.held = true;
    main.trayButton.holding = false;
    main.trayButton.released = false;
    SetTimer(main.window, kTrayHoldTimer, GetDoubleClickTime(), TrayHoldElapsed);
}

// The release: a hold ends (the window it showed hidden again), a click opens the menu.
void OnTrayButtonUp(MainWindowState &main)
{
    HWND window = main.window;
    KillTimer(window, kTrayHoldTimer);
    const bool click = main.trayButton.held && !main.trayButton.holding;
    main.trayButton.held = false;
    main.trayButton.holding = false;
    if (main.trayButton.shownByHold) {
        main.trayButton.shownByHold = false;
        ReleaseCapture();
        ShowWindow(window, SW_HIDE);
    }
    if (click)
        OpenTrayMenu(window);
    main.trayButton.released = true;
    main.trayButton.releasedAt = Platform.GetTickCount();
}

// The shell's own word for the menu: after a release (which has had its turn) and from the
// keyboard's context key on the icon. Only the keyboard's opens it.
void OnTrayContextMenu(MainWindowState &main)
{
    const bool afterRelease =
        main.trayButton.released && Platform.GetTickCount() - main.trayButton.releasedAt <= GetDoubleClickTime();
    main.trayButton.released = false;
    if (!afterRelease)
        OpenTrayMenu(main.window);
}

}  // namespace

BOOL NotifyTray(HWND window, DWORD action)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr)
        return FALSE;
    if (action == NIM_ADD)
        main->TrayIconShown = true;
    else if (action == NIM_DELETE)
        main->TrayIconShown = false;
    else if (action == NIM_MODIFY && !main->TrayIconShown)
        return TRUE;

    NOTIFYICONDATAA icon = IconRecord(window, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if (action != NIM_DELETE) {
        main->TrayFace = FaceOfState(*main);
        icon.hIcon = FaceIcon(*main, main->TrayFace);
        ComposeTrayTip(*main, main->TrayTip);
        CopyField(icon.szTip, main->TrayTip);
    }
    Platform.Shell_NotifyIconA(action, &icon);
    // The shell of Windows 2000 and after then tells the keyboard too: the context key on the icon
    // (WM_CONTEXTMENU) and Enter (NIN_KEYSELECT). An older one goes on with the mouse's messages.
    if (action == NIM_ADD) {
        NOTIFYICONDATAA version = IconRecord(window, 0);
        version.uVersion = NOTIFYICON_VERSION;
        Platform.Shell_NotifyIconA(NIM_SETVERSION, &version);
    }
    return TRUE;
}

// Runs every second while probing, and at every change of the state: the face and the tip go to the
// shell only when they have changed.
void RefreshTrayTip(HWND window)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr || !main->TrayIconShown)
        return;
    TipText tip;
    ComposeTrayTip(*main, tip);
    const int face = FaceOfState(*main);
    UINT changed = (strcmp(tip, main->TrayTip) != 0 ? NIF_TIP : 0) | (face != main->TrayFace ? NIF_ICON : 0);
    if (changed == 0)
        return;
    CopyField(main->TrayTip, tip);
    main->TrayFace = face;
    NOTIFYICONDATAA icon = IconRecord(window, changed);
    icon.hIcon = FaceIcon(*main, face);
    CopyField(icon.szTip, tip);
    Platform.Shell_NotifyIconA(NIM_MODIFY, &icon);
}

// An empty text takes a balloon on show away.
void ShowTrayBalloon(HWND window, const char *title, const char *text, DWORD kind)
{
    if (!TrayIconShown(window))
        return;
    NOTIFYICONDATAA icon = IconRecord(window, NIF_INFO);
    CopyField(icon.szInfoTitle, title);
    CopyField(icon.szInfo, text);
    icon.uTimeout = 30000;
    icon.dwInfoFlags = kind;
    Platform.Shell_NotifyIconA(NIM_MODIFY, &icon);
}

bool TrayIconShown(HWND window)
{
    MainWindowState *main = MainWindowOf(window);
    return main != nullptr && main->TrayIconShown;
}

// Minimising hides the window into the tray (WM_SIZE). Before the window's first showing, a
// minimise would be undone by that showing: the icon is added and the showing held back instead.
void MinimiseAtGo(HWND window)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr)
        return;
    if (main->shownOnce) {
        ShowWindow(window, SW_MINIMIZE);
        return;
    }
    NotifyTray(window, NIM_ADD);
    main->keepHiddenAtFirstShow = true;
    TellWhereHiddenOnce(window);
}

// The start that sent /show let this copy take the foreground.
void ShowFromTray(HWND window)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr)
        return;
    main->keepHiddenAtFirstShow = false;
    ShowWindow(window, SW_SHOWNORMAL);
    if (main->TrayIconShown)
        NotifyTray(window, NIM_DELETE);
    SetForegroundWindow(window);
}

// The window off the screen and the taskbar, the icon on.
void HideInTray(HWND window)
{
    ShowWindow(window, SW_HIDE);
    NotifyTray(window, NIM_ADD);
    TellWhereHiddenOnce(window);
}

INT_PTR OnSize(HWND window, UINT kind, int /*width*/, int /*height*/)
{
    if (kind == SIZE_MINIMIZED)
        HideInTray(window);
    return TRUE;
}

// Every showing passes here; the first one is held back when Go has already hidden the window.
INT_PTR OnPositionChanging(HWND window, WINDOWPOS *position)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr || position == nullptr || (position->flags & SWP_SHOWWINDOW) == 0)
        return FALSE;
    if (main->keepHiddenAtFirstShow) {
        main->keepHiddenAtFirstShow = false;
        position->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
        position->flags |= SWP_NOACTIVATE;
    } else {
        main->shownOnce = true;
    }
    return FALSE;
}

INT_PTR OnTrayNotify(HWND window, UINT /*icon*/, LPARAM mouse)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr || main->trayButton.menuOpen)
        return FALSE;  // the menu's own loop is running: what the icon says waits for nothing
    switch (mouse) {
    case WM_LBUTTONDBLCLK:
        ShowWindow(window, SW_SHOWNORMAL);
        NotifyTray(window, NIM_DELETE);
        break;
    case NIN_KEYSELECT:  // Enter on the icon: the menu's default, Show
        ShowFromTray(window);
        break;
    case WM_RBUTTONDOWN: OnTrayButtonDown(*main); break;
    case WM_RBUTTONUP: OnTrayButtonUp(*main); break;
    case WM_CONTEXTMENU: OnTrayContextMenu(*main); break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR OnRightButtonUp(HWND window)
{
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr || !main->trayButton.shownByHold)
        return FALSE;
    OnTrayButtonUp(*main);  // the hold's capture brought the release here rather than to the icon
    return TRUE;
}

bool OnTaskbarCreated(HWND window, UINT message)
{
    if (message == 0 || message != TaskbarCreatedMessage())
        return false;
    if (TrayIconShown(window))
        NotifyTray(window, NIM_ADD);
    return true;
}

void ReleaseTrayFaces(MainWindowState &main)
{
    for (HICON &face : main.trayFaces)
        if (face != nullptr) {
            DestroyIcon(face);
            face = nullptr;
        }
}
