// Test support for the option dialogs: the dialog templates as the resources hold them, and a
// driver that runs a dialog modally through the main window's own opening and acts inside the
// platform's modal loop.
#pragma once
#include <windows.h>

#include "controls/button_faces.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TemplateItem {
    int id;
    std::string kind;  // "Button", "Edit", "Static", "ListBox", "ComboBox" or a registered class name
    std::string text;
    DWORD style;
    int x, y, cx, cy;
};

struct DialogTemplate {
    DWORD style;
    int x, y, cx, cy;
    std::string windowClass;
    std::string caption;
    int pointSize;
    std::string font;
    std::vector<TemplateItem> items;
};

// The template named name among this program's resources, read field by field.
DialogTemplate LoadDialogTemplate(const char *name);

// One control as a template must hold it; kind is matched without regard to case.
struct ControlRow {
    int id;
    const char *kind;
    const char *text;
    int x, y, cx, cy;
    DWORD style;  // the whole style
};
// Expects the template's controls to be exactly these, in this order (which is the tab order).
void ExpectControls(const DialogTemplate &dialog, const std::vector<ControlRow> &rows);

// How RunModalFromMainWindow ends the dialog: a click on a button (IDOK, IDCANCEL), or these.
constexpr int kEndWithEscape = -1;    // the Esc key, through the modal loop's own key handling
constexpr int kEndWithCloseBox = -2;  // the close box of the system menu

// Sends the main window the system-menu command that opens a dialog, so that the program opens it
// modally as a user would. Inside the dialog's modal loop, step(dialog) is called about every 20 ms
// from a thread timer and returns true when its work is done; each call returns to the modal loop,
// so everything between two calls is dispatched by the platform, not by the test. When step is
// done, or after timeoutMs, the dialog is ended as end says; a dialog that does not end within
// 5 s of that is ended by force. Returns whether step finished and the dialog ended as asked.
bool RunModalFromMainWindow(UINT sysCommand, const std::function<bool(HWND dialog)> &step, int end,
                            DWORD timeoutMs = 10000);

// The top-level window of this thread with the given caption, or null.
HWND FindThreadWindow(const char *caption);
// A window's rectangle on the screen, and the work area of the monitor it is on.
RECT RectOf(HWND window);
RECT WorkAreaOf(HWND window);

// The notification-area icon's menu as it opened: its items in order (the lines between them left
// out), and whether it opened at all.
struct TrayMenuItem {
    UINT id;
    std::string text;
    bool enabled;
    bool isDefault;
};
struct TrayMenuSeen {
    bool opened = false;
    int opens = 0;                    // the events during which a menu opened
    std::vector<TrayMenuItem> items;  // the first menu's
};
// Sends the main window what the shell sends about its icon (each of events in turn, as
// WM_TRAY_NOTIFY), watching the menus of this thread meanwhile: a menu that opens is read, and the
// item choose is chosen by its underlined letter, as the keyboard chooses it (0: the menu closed
// with Escape; an item that is off leaves the menu open, and it is closed).
TrayMenuSeen SendTrayEvents(HWND window, const std::vector<LPARAM> &events, UINT choose = 0);

// A button click as the user makes it (BM_CLICK), and a combo box's field text.
void Click(HWND dialog, int id);
// A key pressed and let go on the focused control, handed on as the main window's modal loop does:
// offered to dialog's dialog manager first (which moves the focus and presses buttons itself).
void PressKey(HWND dialog, UINT key);
// An underlined letter pressed with Alt on the focused control, handed on as PressKey hands keys.
void PressAltLetter(HWND dialog, char letter);
// Every message waiting, handed on as the main window's modal loop hands it: offered to dialog's
// dialog manager (and so to the program's modeless windows) before it is dispatched.
void HandOnAsTheModalLoop(HWND dialog);
std::string ComboItem(HWND dialog, int id, int index);
std::vector<std::string> ComboItems(HWND dialog, int id);
std::vector<std::string> ListItems(HWND dialog, int id);

// Probing events while a dialog is open: a real tick of the main window's timer (kTickTimer, as
// the core's tick) and a real socket event (a loopback connect selected to the main window with
// WM_PROBE_SOCKET). A counter put in front of the main window's dialog procedure sees each one
// reach it and hands it on to Pinger.
struct ProbeTraffic {
    int ticks = 0;
    int socketEvents = 0;
    std::string failure;  // why the socket event could not be made, if it could not
};
extern ProbeTraffic Traffic;
void StartProbeTraffic();  // call while the dialog is open
bool ProbeTrafficSeen();   // a tick and the socket event have both reached Pinger
void StopProbeTraffic();   // kills the timer, closes the sockets, puts Pinger back

// What opening a dialog modally from the main window's system menu showed, with probe traffic
// running while it was open (see StartProbeTraffic).
struct ModalOpening {
    bool ended = false;
    std::string caption;
    HWND owner = nullptr;
    bool mainEnabled = true;  // the main window while the dialog was open
    int focusId = 0;          // the control with the keyboard focus as it opened
};
ModalOpening OpenModalWithTraffic(UINT sysCommand, int end);

// An option dialog as the program opens it over the main window (opened first when it is not),
// but modeless, so a test can work it step by step; and its closing. context is the dialog's lParam.
HWND OpenModeless(const char *templateName, DLGPROC procedure, LPARAM context = 0);
void CloseModeless(HWND &dialog);

// A picture's pixels, top row first, as blue, green, red words (the top byte 0).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};
// A bitmap's pixels; empty when it cannot be read.
Picture PixelsOf(HBITMAP bitmap);
// The face the program draws for a picture button of ours (by its id) in a state, at a size and dpi.
Picture FaceDrawnFor(int id, FaceState state, int width, int height, int dpi);
// Whether icon is the face of the program's icon that the program draws at the display's small icon
// size: that size, and its opaque pixels those of the drawing.
bool IsIconFace(HICON icon, IconFace face);
// A picture button as its dialog draws it (WM_DRAWITEM) in the given state, at its own size.
Picture DrawnButton(HWND dialog, int id, UINT state);
// A picture button as it paints itself now (WM_PRINTCLIENT): the state is the button's own, its
// focus, press and enabling as the platform keeps them.
Picture PaintedButton(HWND dialog, int id);
