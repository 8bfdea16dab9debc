/*
 * Drives the program's dialogs and tray menu from a test on the same thread and reads back what
 * they show. A modal dialog or menu holds the caller inside SendMessage, so thread timers do the
 * work: their callbacks run in the modal loop, inspect the open window and make it close. Results
 * pass through file-level state (Driver, MenuWatch, Traffic, Sockets), so one such run must end
 * before another of its kind starts. Other helpers parse dialog templates and turn bitmaps and
 * buttons into 0xRRGGBB pixels for comparison.
 */
#include "tests/support/dialog_support.h"

#include <cstring>

#include "app/main_dialog.h"
#include "app/tray.h"
#include "common/unique_handle.h"
#include "probe/probe_state.h"
#include "resources/resource.h"
#include "tests/support/answer_watch.h"
#include "tests/support/harness.h"

namespace {

// Reads a sz_Or_Ord field: an ordinal (0xFFFF and a number) or a zero-ended wide string.
const WORD *ReadNameOrOrdinal(const WORD *p, std::string &out, int *ordinal)
{
    out.clear();
    if (ordinal != nullptr)
        *ordinal = -1;
    // An ordinal takes two words: 0xFFFF 0x0080 gives ordinal 128, an empty out and p + 2. An
    // empty string is a single zero word. The -1 set above tells the caller that the field was a
    // string.
    if (*p == 0xFFFF) {
        if (ordinal != nullptr)
            *ordinal = p[1];
        return p + 2;
    }
    while (*p != 0)
        out += static_cast<char>(*p++ & 0xFF);
    return p + 1;
}

const WORD *AlignToDword(const WORD *p, const BYTE *base)
{
    // Rounds the offset from the template's start up to a multiple of 4: 26 becomes 28, and 28
    // stays.
    size_t offset = reinterpret_cast<const BYTE *>(p) - base;
    return reinterpret_cast<const WORD *>(base + ((offset + 3) & ~size_t(3)));
}

std::string PredefinedClass(int atom)
{
    switch (atom) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "#" + std::to_string(atom);
    }
}

struct ModalDriver {
    std::function<bool(HWND)> step;
    int end = IDCANCEL;
    DWORD deadline = 0;
    // Set while step runs: a step that pumps messages would otherwise be entered again by the
    // timer.
    bool busy = false;
    bool ended = false;
    bool finished = false;
    // The dialog outlived the ending asked for and was closed by EndDialog, which makes the run a
    // failure.
    bool forced = false;
    DWORD endedAt = 0;
};
ModalDriver Driver;

struct ThreadWindowSearch {
    const char *caption;
    HWND owner;
    HWND found;
};

// Stops at the first visible window that fits, since FALSE ends the enumeration; a null owner or
// caption is not checked.
BOOL CALLBACK MatchThreadWindow(HWND window, LPARAM extra)
{
    ThreadWindowSearch &search = *reinterpret_cast<ThreadWindowSearch *>(extra);
    if (!IsWindowVisible(window))
        return TRUE;
    if (search.owner != nullptr && GetWindow(window, GW_OWNER) != search.owner)
        return TRUE;
    if (search.caption != nullptr) {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof text);
        if (lstrcmpA(text, search.caption) != 0)
            return TRUE;
    }
    search.found = window;
    return FALSE;
}

HWND FindOwnedWindow(HWND owner)
{
    ThreadWindowSearch search = {nullptr, owner, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchThreadWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void EndAsAsked(HWND dialog)
{
    switch (Driver.end) {
    // The key is posted, not sent, so the dialog's own loop takes it and turns Escape into a
    // cancel. It goes to the IDOK control when the focus lies outside the dialog.
    case kEndWithEscape: {
        HWND focus = GetFocus();
        if (focus == nullptr || !IsChild(dialog, focus))
            focus = GetDlgItem(dialog, IDOK);
        PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        break;
    }
    case kEndWithCloseBox: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    default: Click(dialog, Driver.end); break;
    }
}

void CALLBACK DriverTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (Driver.busy)
        return;
    HWND dialog = FindOwnedWindow(App.window);
    if (dialog == nullptr)
        return;
    if (Driver.ended) {
        // The ending was asked for but a dialog is still there. After 5 seconds it is closed by
        // force, once, so that the SendMessage in RunModalFromMainWindow can return instead of
        // hanging the test.
        if (GetTickCount() - Driver.endedAt >= 5000 && !Driver.forced) {
            Driver.forced = true;
            EndDialog(dialog, 0);
        }
        return;
    }
    Driver.busy = true;
    Driver.finished = Driver.step(dialog);
    Driver.busy = false;
    // The signed difference keeps working when the tick count wraps: with a deadline of 0x10, a
    // tick of 0xFFFFFFF0 gives -32, not yet due. A timeout still ends the dialog, but finished
    // stays false.
    if (Driver.finished || static_cast<LONG>(GetTickCount() - Driver.deadline) >= 0) {
        // Set before the ending is asked for: Click runs the dialog's code at once, and a message
        // loop in there could tick again and repeat the step.
        Driver.ended = true;
        Driver.endedAt = GetTickCount();
        EndAsAsked(dialog);
    }
}

}  // namespace

// Walks the plain DLGTEMPLATE layout by hand: fixed head, menu, class, caption, optional font,
// then the items. A DIALOGEX resource is laid out differently and would be misread. A name that is
// not found gives a zeroed result without items.
DialogTemplate LoadDialogTemplate(const char *name)
{
    DialogTemplate result = {};
    HRSRC resource = FindResourceA(nullptr, name, reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (resource == nullptr)
        return result;
    const BYTE *base = static_cast<const BYTE *>(LockResource(LoadResource(nullptr, resource)));
    const DLGTEMPLATE *head = reinterpret_cast<const DLGTEMPLATE *>(base);
    result.style = head->style;
    result.x = head->x;
    result.y = head->y;
    result.cx = head->cx;
    result.cy = head->cy;
    const WORD *p = reinterpret_cast<const WORD *>(head + 1);
    std::string menu;
    p = ReadNameOrOrdinal(p, menu, nullptr);
    p = ReadNameOrOrdinal(p, result.windowClass, nullptr);
    p = ReadNameOrOrdinal(p, result.caption, nullptr);
    // Point size and font name are present only with this style; reading them without it would eat
    // into the first item.
    if (head->style & DS_SETFONT) {
        result.pointSize = *p++;
        p = ReadNameOrOrdinal(p, result.font, nullptr);
    }
    for (int i = 0; i < head->cdit; ++i) {
        // Items start on a four-byte boundary, and the strings before them can end off it.
        p = AlignToDword(p, base);
        const DLGITEMTEMPLATE *item = reinterpret_cast<const DLGITEMTEMPLATE *>(p);
        TemplateItem row = {};
        // Sign-extended, so an id stored as 0xFFFF compares equal to -1.
        row.id = static_cast<short>(item->id);
        row.style = item->style;
        row.x = item->x;
        row.y = item->y;
        row.cx = item->cx;
        row.cy = item->cy;
        p = reinterpret_cast<const WORD *>(item + 1);
        int atom = -1;
        p = ReadNameOrOrdinal(p, row.kind, &atom);
        if (atom >= 0)
            row.kind = PredefinedClass(atom);
        int textOrdinal = -1;
        p = ReadNameOrOrdinal(p, row.text, &textOrdinal);
        WORD extra = *p++;
        p = reinterpret_cast<const WORD *>(reinterpret_cast<const BYTE *>(p) + extra);
        result.items.push_back(row);
    }
    return result;
}

void ExpectControls(const DialogTemplate &dialog, const std::vector<ControlRow> &rows)
{
    // Leaves the function on a mismatch, so the loop cannot index past the shorter list. Controls
    // are matched by position, so their order counts too.
    ASSERT_EQ(dialog.items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ControlRow &want = rows[i];
        const TemplateItem &got = dialog.items[i];
        SCOPED_TRACE(testing::Message() << "control " << i << " (" << want.id << " \"" << want.text << "\")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(lstrcmpiA(got.kind.c_str(), want.kind), 0) << got.kind;
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style, want.style) << std::hex << got.style << " wanted " << want.style;
    }
}

// Returns true when step finished and the dialog closed without force; a timeout, a forced close
// or a command that opens no dialog gives false.
bool RunModalFromMainWindow(UINT sysCommand, const std::function<bool(HWND dialog)> &step, int end, DWORD timeoutMs)
{
    Driver = ModalDriver{};
    Driver.step = step;
    Driver.end = end;
    Driver.deadline = GetTickCount() + timeoutMs;
    // A timer without a window calls DriverTick from whichever loop dispatches the thread's
    // messages, here the dialog's own while the SendMessage below waits for it to close.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, DriverTick);
    SendMessageA(App.window, WM_SYSCOMMAND, sysCommand, 0);
    KillTimer(nullptr, timer);
    bool finished = Driver.finished && !Driver.forced;
    // Drops the copy of step, whose captures may refer to the caller's locals.
    Driver = ModalDriver{};
    return finished;
}

RECT RectOf(HWND window)
{
    RECT area = {};
    GetWindowRect(window, &area);
    return area;
}

RECT WorkAreaOf(HWND window)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

HWND FindThreadWindow(const char *caption)
{
    ThreadWindowSearch search = {caption, nullptr, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchThreadWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

namespace {

// The watch on the tray menu: the open menu's window, read once, then answered.
struct TrayMenuWatch {
    TrayMenuSeen seen;
    UINT choose = 0;
    bool answered = false;
    DWORD answeredAt = 0;
};
TrayMenuWatch MenuWatch;

BOOL CALLBACK FindOpenMenu(HWND candidate, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(candidate, name, sizeof name);
    if (strcmp(name, "#32768") != 0 || !IsWindowVisible(candidate))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = candidate;
    return FALSE;
}

void ReadTrayMenu(HMENU menu, TrayMenuSeen &seen)
{
    if (seen.opened)
        return;  // the first menu's items are kept
    seen.opened = true;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        char text[100] = {};
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
        item.dwTypeData = text;
        // The call overwrites cch with the text's length, so the structure is built afresh for
        // each item.
        item.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item) || (item.fType & MFT_SEPARATOR) != 0)
            continue;
        seen.items.push_back({item.wID, text, (item.fState & MFS_DISABLED) == 0, (item.fState & MFS_DEFAULT) != 0});
    }
}

// The first tick that finds an open menu reads and answers it; later ticks wait for it to go. The
// answer is the letter after the & of the item with the id choose ("E&xit" gives x), or Escape
// when choose is 0 or no such item has a letter.
void CALLBACK WatchTrayMenu(HWND, UINT, UINT_PTR, DWORD)
{
    HWND open = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOpenMenu, reinterpret_cast<LPARAM>(&open));
    if (open == nullptr)
        return;
    if (MenuWatch.answered) {
        if (GetTickCount() - MenuWatch.answeredAt > 300)
            EndMenu();  // the letter of an item that is off: the menu stayed open
        return;
    }
    ReadTrayMenu(reinterpret_cast<HMENU>(SendMessageA(open, MN_GETHMENU, 0, 0)), MenuWatch.seen);
    MenuWatch.answered = true;
    MenuWatch.answeredAt = GetTickCount();
    for (const TrayMenuItem &item : MenuWatch.seen.items) {
        const size_t mark = item.text.find('&');
        if (MenuWatch.choose != 0 && item.id == MenuWatch.choose && mark != std::string::npos &&
            mark + 1 < item.text.size()) {
            PostMessageA(open, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(item.text[mark + 1])), 1);
            return;
        }
    }
    PostMessageA(open, WM_KEYDOWN, VK_ESCAPE, 1);
}

}  // namespace

// Two events that each open a menu give opens 2, with the items of the first menu. An event that
// opens none leaves answered false and is not counted.
TrayMenuSeen SendTrayEvents(HWND window, const std::vector<LPARAM> &events, UINT choose)
{
    MenuWatch = TrayMenuWatch{};
    MenuWatch.choose = choose;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, WatchTrayMenu);
    for (LPARAM event : events) {
        MenuWatch.answered = false;
        SendMessageA(window, WM_TRAY_NOTIFY, kTrayIconId, event);  // a menu's loop runs inside
        if (MenuWatch.answered)
            ++MenuWatch.seen.opens;
    }
    KillTimer(nullptr, timer);
    TrayMenuSeen seen = MenuWatch.seen;
    MenuWatch = TrayMenuWatch{};
    return seen;
}

void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }

void PressKey(HWND dialog, UINT key)
{
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr) << "no control has the keyboard focus";
    PostMessageA(focus, WM_KEYDOWN, key, 1);
    // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat count.
    PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    HandOnAsTheModalLoop(dialog);
}

void PressAltLetter(HWND dialog, char letter)
{
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr) << "no control has the keyboard focus";
    // Bit 29 of a key message's lParam tells that Alt is held.
    constexpr LPARAM kAltDown = 1 << 29;
    PostMessageA(focus, WM_SYSCHAR, static_cast<WPARAM>(letter), kAltDown | 1);
    HandOnAsTheModalLoop(dialog);
}

void HandOnAsTheModalLoop(HWND dialog)
{
    MSG message;
    // Stops when the queue is empty. The limit keeps messages that bring new ones from holding the
    // test here forever.
    for (int i = 0; i < 10000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchWatched(message, dialog);
}

std::string ComboItem(HWND dialog, int id, int index)
{
    LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return "<none>";
    // Has room for the closing zero, which the resize below drops again: a 4-letter item needs 5
    // bytes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::vector<std::string> ComboItems(HWND dialog, int id)
{
    std::vector<std::string> items;
    LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    // An error count of -1 runs no rounds, so the list comes back empty.
    for (int i = 0; i < count; ++i)
        items.push_back(ComboItem(dialog, id, i));
    return items;
}

std::vector<std::string> ListItems(HWND dialog, int id)
{
    std::vector<std::string> items;
    LRESULT count = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        LRESULT length = SendDlgItemMessageA(dialog, id, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        items.push_back(text);
    }
    return items;
}

ProbeTraffic Traffic;

namespace {

struct TrafficSockets {
    SOCKET listener = INVALID_SOCKET;
    SOCKET client = INVALID_SOCKET;
    bool counting = false;
};
TrafficSockets Sockets;

// Takes the place of the main window's dialog procedure: it counts, then hands the message on to
// MainDialogProc, so the program still handles it.
INT_PTR CALLBACK CountingPinger(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTickTimer) {
        ++Traffic.ticks;
        KillTimer(window, kTickTimer);  // one tick is enough to show it
    }
    if (message == WM_PROBE_SOCKET && static_cast<SOCKET>(wParam) == Sockets.client)
        ++Traffic.socketEvents;
    return MainDialogProc(window, message, wParam, lParam);
}

void CloseTrafficSocket(SOCKET &s)
{
    if (s != INVALID_SOCKET)
        closesocket(s);
    s = INVALID_SOCKET;
}

}  // namespace

// Gives the main window two kinds of traffic, a timer tick and a socket event, with CountingPinger
// in front to count them. A socket failure is left in Traffic.failure; StopProbeTraffic undoes the
// setup either way.
void StartProbeTraffic()
{
    Traffic = ProbeTraffic{};
    SetWindowLongPtrA(App.window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(CountingPinger));
    Sockets.counting = true;
    SetTimer(App.window, kTickTimer, 10, nullptr);

    Sockets.listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one; getsockname writes it back into address, which
    // connect then uses.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    sockaddr *name = reinterpret_cast<sockaddr *>(&address);
    if (Sockets.listener == INVALID_SOCKET || bind(Sockets.listener, name, sizeof address) != 0 ||
        listen(Sockets.listener, 1) != 0 || getsockname(Sockets.listener, name, &length) != 0) {
        Traffic.failure = "no loopback listener: " + std::to_string(WSAGetLastError());
        return;
    }
    Sockets.client = socket(AF_INET, SOCK_STREAM, 0);
    // Makes the socket non-blocking, so connect normally reports WSAEWOULDBLOCK and its outcome
    // arrives as WM_PROBE_SOCKET. The listener's backlog completes the connection without an
    // accept.
    WSAAsyncSelect(Sockets.client, App.window, WM_PROBE_SOCKET, FD_CONNECT);
    if (connect(Sockets.client, name, sizeof address) != 0 && WSAGetLastError() != WSAEWOULDBLOCK)
        Traffic.failure = "loopback connect failed: " + std::to_string(WSAGetLastError());
}

// A failure counts as seen too, so a wait ends at once rather than at its deadline;
// Traffic.failure tells the two apart.
bool ProbeTrafficSeen() { return !Traffic.failure.empty() || (Traffic.ticks > 0 && Traffic.socketEvents > 0); }

void StopProbeTraffic()
{
    // Skipped when no traffic was started or the main window is gone; the sockets are closed
    // regardless.
    if (Sockets.counting && App.window != nullptr) {
        KillTimer(App.window, kTickTimer);
        SetWindowLongPtrA(App.window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(MainDialogProc));
    }
    Sockets.counting = false;
    CloseTrafficSocket(Sockets.client);
    CloseTrafficSocket(Sockets.listener);
}

ModalOpening OpenModalWithTraffic(UINT sysCommand, int end)
{
    ModalOpening seen;
    bool started = false;
    seen.ended = RunModalFromMainWindow(
        sysCommand,
        [&](HWND open) {
            // The first tick records the dialog as it opened and starts the traffic. Later ticks
            // wait until the main window has received both kinds behind the modal dialog, or until
            // setting them up has failed.
            if (!started) {
                started = true;
                char text[100] = {};
                GetWindowTextA(open, text, sizeof text);
                seen.caption = text;
                seen.owner = GetWindow(open, GW_OWNER);
                seen.mainEnabled = IsWindowEnabled(App.window) != FALSE;
                seen.focusId = GetFocus() != nullptr && IsChild(open, GetFocus()) ? GetDlgCtrlID(GetFocus()) : 0;
                StartProbeTraffic();
                return false;
            }
            return ProbeTrafficSeen();
        },
        end);
    StopProbeTraffic();
    return seen;
}

HWND OpenModeless(const char *templateName, DLGPROC procedure, LPARAM context)
{
    if (App.window == nullptr)
        OpenMainDialog();
    HWND dialog = CreateDialogParamA(App.instance, templateName, App.window, procedure, context);
    EXPECT_NE(dialog, nullptr) << templateName;
    ShowWindow(dialog, SW_SHOW);
    DrainMessages();
    return dialog;
}

void CloseModeless(HWND &dialog)
{
    // The dialog may already have been destroyed. Clearing the caller's handle makes a second call
    // skip the destroy.
    if (dialog != nullptr && IsWindow(dialog))
        DestroyWindow(dialog);
    dialog = nullptr;
    DrainMessages();
}

// Gives pixels as 0x00RRGGBB, top row first, or an empty picture when the bitmap is missing or
// cannot be read in full. The bitmap must not be selected into a DC, as GetDIBits requires.
Picture PixelsOf(HBITMAP bitmap)
{
    Picture picture;
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return picture;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = info.bmWidth;
    format.bmiHeader.biHeight = -info.bmHeight;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(info.bmWidth) * size_t(info.bmHeight));
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != info.bmHeight)
        return picture;
    for (uint32_t &pixel : pixels)
        pixel &= 0xFFFFFFu;
    picture.width = info.bmWidth;
    picture.height = info.bmHeight;
    picture.pixels = std::move(pixels);
    return picture;
}

bool IsIconFace(HICON icon, IconFace face)
{
    ICONINFO info = {};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return false;
    // GetIconInfo hands out new bitmaps that the caller must delete.
    unique_hbitmap colour(info.hbmColor), mask(info.hbmMask);
    const Picture shown = PixelsOf(colour.get());
    const int size = GetSystemMetrics(SM_CXSMICON);
    if (shown.width != size || shown.height != size)
        return false;
    std::vector<FacePixel> drawn(size_t(size) * size_t(size));
    DrawIconFace({drawn.data(), size, size}, face);
    int opaque = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Pixels that are not fully opaque are skipped; a drawn r 0x12, g 0x34, b 0x56 must show
        // as 0x123456.
        if (drawn[i].a != 255)
            continue;
        ++opaque;
        if (shown.pixels[i] != (uint32_t(drawn[i].r) << 16 | uint32_t(drawn[i].g) << 8 | drawn[i].b))
            return false;
    }
    // Without an opaque pixel nothing was compared, so that is no match.
    return opaque > 0;
}

Picture FaceDrawnFor(int id, FaceState state, int width, int height, int dpi)
{
    Picture picture;
    if (width <= 0 || height <= 0 || id < IDC_TETHER_HELP || id > IDC_TETHER_EXIT)
        return picture;
    std::vector<FacePixel> pixels(size_t(width) * size_t(height));
    // Relies on the button ids running in the same order as FacePicture: IDC_TETHER_HELP + 2 gives
    // the picture with value 2.
    DrawButtonFace({pixels.data(), width, height}, static_cast<FacePicture>(id - IDC_TETHER_HELP), state, dpi);
    picture.width = width;
    picture.height = height;
    for (const FacePixel &pixel : pixels)
        picture.pixels.push_back(uint32_t(pixel.r) << 16 | uint32_t(pixel.g) << 8 | pixel.b);
    return picture;
}

Picture PaintedButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    RECT area = {};
    GetClientRect(button, &area);
    unique_hdc_window screen = GetWindowDc(button);
    unique_hdc memory(CreateCompatibleDC(screen.get()));
    // Made from the window's DC: a new memory DC holds a one-pixel monochrome bitmap, and a canvas
    // compatible with that would lose the colours.
    unique_hbitmap canvas(CreateCompatibleBitmap(screen.get(), area.right, area.bottom));
    {
        // The inner scope ends the selection before PixelsOf reads the canvas.
        unique_select_object selected(memory.get(), canvas.get());
        SendMessageA(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.get()), PRF_CLIENT);
    }
    return PixelsOf(canvas.get());
}

// Sends the dialog the owner-draw request itself, so a state such as ODS_SELECTED can be pictured
// without pressing the button.
Picture DrawnButton(HWND dialog, int id, UINT state)
{
    HWND button = GetDlgItem(dialog, id);
    RECT area = {};
    GetClientRect(button, &area);
    unique_hdc_window screen = GetWindowDc(button);
    unique_hdc memory(CreateCompatibleDC(screen.get()));
    unique_hbitmap canvas(CreateCompatibleBitmap(screen.get(), area.right, area.bottom));
    {
        unique_select_object selected(memory.get(), canvas.get());
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(id);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = button;
        item.hDC = memory.get();
        item.rcItem = area;
        SendMessageA(dialog, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
    }
    return PixelsOf(canvas.get());
}
