#include "common/modeless_windows.h"

namespace {

// Three windows at most are open at once; room for a few more.
constexpr int kMostWindows = 8;

struct ModelessWindow {
    HWND window = nullptr;
    HACCEL accelerators = nullptr;
};

struct ModelessList {
    ModelessWindow windows[kMostWindows];
    int count = 0;
    HHOOK hook = nullptr;  // set while the list has a window
    // The key being offered: the dialog manager calls the message filter again for the key it is
    // given, which must not be offered a second time.
    MSG offering = {};
    bool busy = false;
};
ModelessList List;

bool IsKey(const MSG &message) { return message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST; }

bool SameMessage(const MSG &a, const MSG &b)
{
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

// The dialog boxes' loops (the main window, the option dialogs, the file pickers, and message
// boxes, which are dialog boxes too) call the message filter for each message before their own
// dialog manager sees it: one hook there serves every loop the program runs. A menu's loop
// (MSGF_MENU) and the scroll bars' keep their keys, which are for the menu or the scroll bar; a
// hook on every message taken from the queue (WH_GETMESSAGE) would hand the arrows and Esc meant
// for a tool window's open system menu to the window's dialog manager as well.
LRESULT CALLBACK FilterDialogBoxMessages(int code, WPARAM wParam, LPARAM lParam)
{
    if ((code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX) && OfferToModelessWindows(*reinterpret_cast<MSG *>(lParam)))
        return TRUE;
    return CallNextHookEx(List.hook, code, wParam, lParam);
}

}  // namespace

bool AddModelessWindow(HWND window, HACCEL accelerators)
{
    if (window == nullptr)
        return false;
    for (int i = 0; i < List.count; ++i)
        if (List.windows[i].window == window) {
            List.windows[i].accelerators = accelerators;
            return true;
        }
    if (List.count == kMostWindows)
        return false;
    if (List.hook == nullptr) {
        List.hook = SetWindowsHookExA(WH_MSGFILTER, FilterDialogBoxMessages, nullptr, GetCurrentThreadId());
        if (List.hook == nullptr)
            return false;
    }
    List.windows[List.count++] = ModelessWindow{window, accelerators};
    return true;
}

void RemoveModelessWindow(HWND window)
{
    for (int i = 0; i < List.count; ++i)
        if (List.windows[i].window == window) {
            List.windows[i] = List.windows[--List.count];
            List.windows[List.count] = ModelessWindow{};
            break;
        }
    if (List.count == 0 && List.hook != nullptr) {
        UnhookWindowsHookEx(List.hook);
        List.hook = nullptr;
    }
}

// Keys only: every other message is dispatched the same whether the dialog manager or the loop
// hands it on.
bool OfferToModelessWindows(MSG &message)
{
    if (!IsKey(message) || message.hwnd == nullptr || (List.busy && SameMessage(message, List.offering)))
        return false;
    for (int i = 0; i < List.count; ++i) {
        const ModelessWindow meant = List.windows[i];
        if (message.hwnd != meant.window && !IsChild(meant.window, message.hwnd))
            continue;
        // What the window does with the key may open a modal loop of its own (a file picker),
        // whose keys are offered again; this key is the one not to offer twice.
        const MSG before = List.offering;
        const bool wasBusy = List.busy;
        List.offering = message;
        List.busy = true;
        bool taken =
            (meant.accelerators != nullptr && TranslateAcceleratorA(meant.window, meant.accelerators, &message)) ||
            IsDialogMessageA(meant.window, &message);
        List.offering = before;
        List.busy = wasBusy;
        return taken;
    }
    return false;
}
