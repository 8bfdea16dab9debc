#include "app/tray.h"

#include "app/main_window.h"
#include "app/tray_menu.h"
#include "common/local_time.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "controls/button_faces.h"
#include "controls/face_bitmap.h"
#include "report/tray_tip.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

#include <cstring>

namespace {

using TipText = char[sizeof TrayState::tip];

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

// The icon's faces, in the order of TrayState::faces.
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
    FacePixel *pixels = nullptr;
    unique_hbitmap colour(MakeFaceBitmap(size, size, &pixels));
    if (!colour)
        return nullptr;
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
    if (face != kFaceProbing && main.tray.faces[face] == nullptr)
        main.tray.faces[face] = DrawnIcon(kFaces[face], GetSystemMetrics(SM_CXSMICON));
    HICON icon = face == kFaceProbing ? main.programIcon : main.tray.faces[face];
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
void TellWhereHiddenOnce(MainWindowState &main)
{
    if (main.tray.hintGiven || !main.tray.iconShown)
        return;
    main.tray.hintGiven = true;
    if (ReadSettingNumber(Keys::TrayHintGiven) != 0)
        return;
    ShowTrayBalloon(main, kHintTitle, kHintText, NIIF_INFO);
    WriteSettingNumber(Keys::TrayHintGiven, 1);
}

// A hold of the right button on the icon shows the window once it has lasted the double-click
// time: a shorter press is a click, which opens the menu instead. The timer's call names only the
// window, whose record it finds.
void CALLBACK TrayHoldElapsed(HWND window, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(window, timer);
    MainWindowState *main = MainWindowOf(window);
    if (main == nullptr || !main->tray.button.held)
        return;
    main->tray.button.holding = true;
    if (IsWindowVisible(window))
        return;  // on show already: there is nothing to look at that is not in view
    main->tray.button.shownByHold = true;
    SetCapture(window);
    ShowWindow(window, SW_SHOWNORMAL);
}

void OnTrayButtonDown(MainWindowState &main)
{
    main.tray.button.held = true;
    main.tray.button.holding = false;
    main.tray.button.released = false;
    SetTimer(main.window, kTrayHoldTimer, GetDoubleClickTime(), TrayHoldElapsed);
}

// The release: a hold ends (the window it showed hidden again), a click opens the menu.
void OnTrayButtonUp(MainWindowState &main)
{
    HWND window = main.window;
    KillTimer(window, kTrayHoldTimer);
    const bool click = main.tray.button.held && !main.tray.button.holding;
    main.tray.button.held = false;
    main.tray.button.holding = false;
    if (main.tray.button.shownByHold) {
        main.tray.button.shownByHold = false;
        ReleaseCapture();
        ShowWindow(window, SW_HIDE);
    }
    if (click)
        OpenTrayMenu(main);
    main.tray.button.released = true;
    main.tray.button.releasedAt = Platform.GetTickCount();
}

// The shell's own word for the menu: after a release (which has had its turn) and from the
// keyboard's context key on the icon. Only the keyboard's opens it.
void OnTrayContextMenu(MainWindowState &main)
{
    const bool afterRelease =
        main.tray.button.released && Platform.GetTickCount() - main.tray.button.releasedAt <= GetDoubleClickTime();
    main.tray.button.released = false;
    if (!afterRelease)
        OpenTrayMenu(main);
}

}  // namespace

// A record with no window yet (or no more) has no icon to change.
BOOL NotifyTray(MainWindowState &main, DWORD action)
{
    if (main.window == nullptr)
        return FALSE;
    TrayState &tray = main.tray;
    if (action == NIM_ADD)
        tray.iconShown = true;
    else if (action == NIM_DELETE)
        tray.iconShown = false;
    else if (action == NIM_MODIFY && !tray.iconShown)
        return TRUE;

    NOTIFYICONDATAA icon = IconRecord(main.window, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if (action != NIM_DELETE) {
        tray.face = FaceOfState(main);
        icon.hIcon = FaceIcon(main, tray.face);
        ComposeTrayTip(main, tray.tip);
        CopyField(icon.szTip, tray.tip);
    }
    Platform.Shell_NotifyIconA(action, &icon);
    // The shell of Windows 2000 and after then tells the keyboard too: the context key on the icon
    // (WM_CONTEXTMENU) and Enter (NIN_KEYSELECT). An older one goes on with the mouse's messages.
    if (action == NIM_ADD) {
        NOTIFYICONDATAA version = IconRecord(main.window, 0);
        version.uVersion = NOTIFYICON_VERSION;
        Platform.Shell_NotifyIconA(NIM_SETVERSION, &version);
    }
    return TRUE;
}

// Runs every second while probing, and at every change of the state: the face and the tip go to the
// shell only when they have changed.
void RefreshTrayTip(MainWindowState &main)
{
    TrayState &tray = main.tray;
    if (main.window == nullptr || !tray.iconShown)
        return;
    TipText tip;
    ComposeTrayTip(main, tip);
    const int face = FaceOfState(main);
    UINT changed = (strcmp(tip, tray.tip) != 0 ? NIF_TIP : 0) | (face != tray.face ? NIF_ICON : 0);
    if (changed == 0)
        return;
    CopyField(tray.tip, tip);
    tray.face = face;
    NOTIFYICONDATAA icon = IconRecord(main.window, changed);
    icon.hIcon = FaceIcon(main, face);
    CopyField(icon.szTip, tip);
    Platform.Shell_NotifyIconA(NIM_MODIFY, &icon);
}

// An empty text takes a balloon on show away.
void ShowTrayBalloon(const MainWindowState &main, const char *title, const char *text, DWORD kind)
{
    if (!main.tray.iconShown)
        return;
    NOTIFYICONDATAA icon = IconRecord(main.window, NIF_INFO);
    CopyField(icon.szInfoTitle, title);
    CopyField(icon.szInfo, text);
    icon.uTimeout = 30000;
    icon.dwInfoFlags = kind;
    Platform.Shell_NotifyIconA(NIM_MODIFY, &icon);
}

// Minimising hides the window into the tray (WM_SIZE). Before the window's first showing, a
// minimise would be undone by that showing: the icon is added and the showing held back instead.
void MinimiseAtGo(MainWindowState &main)
{
    if (main.window == nullptr)
        return;
    if (main.shownOnce) {
        ShowWindow(main.window, SW_MINIMIZE);
        return;
    }
    NotifyTray(main, NIM_ADD);
    main.keepHiddenAtFirstShow = true;
    TellWhereHiddenOnce(main);
}

// The start that sent /show let this copy take the foreground.
void ShowFromTray(MainWindowState &main)
{
    if (main.window == nullptr)
        return;
    main.keepHiddenAtFirstShow = false;
    ShowWindow(main.window, SW_SHOWNORMAL);
    if (main.tray.iconShown)
        NotifyTray(main, NIM_DELETE);
    SetForegroundWindow(main.window);
}

// The window off the screen and the taskbar, the icon on.
void HideInTray(MainWindowState &main)
{
    ShowWindow(main.window, SW_HIDE);
    NotifyTray(main, NIM_ADD);
    TellWhereHiddenOnce(main);
}

INT_PTR OnSize(MainWindowState &main, UINT kind, int /*width*/, int /*height*/)
{
    if (kind == SIZE_MINIMIZED)
        HideInTray(main);
    return TRUE;
}

// Every showing passes here; the first one is held back when Go has already hidden the window.
INT_PTR OnPositionChanging(MainWindowState &main, WINDOWPOS *position)
{
    if (position == nullptr || (position->flags & SWP_SHOWWINDOW) == 0)
        return FALSE;
    if (main.keepHiddenAtFirstShow) {
        main.keepHiddenAtFirstShow = false;
        position->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
        position->flags |= SWP_NOACTIVATE;
    } else {
        main.shownOnce = true;
    }
    return FALSE;
}

INT_PTR OnTrayNotify(MainWindowState &main, UINT /*icon*/, LPARAM mouse)
{
    if (main.tray.button.menuOpen)
        return FALSE;  // the menu's own loop is running: what the icon says waits for nothing
    switch (mouse) {
    case WM_LBUTTONDBLCLK:
        ShowWindow(main.window, SW_SHOWNORMAL);
        NotifyTray(main, NIM_DELETE);
        break;
    case NIN_KEYSELECT:  // Enter on the icon: the menu's default, Show
        ShowFromTray(main);
        break;
    case WM_RBUTTONDOWN: OnTrayButtonDown(main); break;
    case WM_RBUTTONUP: OnTrayButtonUp(main); break;
    case WM_CONTEXTMENU: OnTrayContextMenu(main); break;
    default: break;
    }
    return FALSE;
}

INT_PTR OnRightButtonUp(MainWindowState &main)
{
    if (!main.tray.button.shownByHold)
        return FALSE;
    OnTrayButtonUp(main);  // the hold's capture brought the release here rather than to the icon
    return TRUE;
}

bool OnTaskbarCreated(MainWindowState &main, UINT message)
{
    if (message == 0 || message != TaskbarCreatedMessage())
        return false;
    if (main.tray.iconShown)
        NotifyTray(main, NIM_ADD);
    return true;
}

void ReleaseTrayFaces(TrayState &tray)
{
    for (HICON &face : tray.faces)
        if (face != nullptr) {
            DestroyIcon(face);
            face = nullptr;
        }
}
