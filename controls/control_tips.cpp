#include "controls/control_tips.h"

#include <commctrl.h>

#include "common/wide_text.h"

namespace {

// The common controls' library, loaded when the first tips are made rather than imported: it is no
// known DLL, so its plain name (an import too) takes a COMCTL32.DLL beside the program first, one
// that waits in the Downloads folder the program was started from. Taken by its full path in the
// system's folder, and kept for the run.
HMODULE CommonControls()
{
    static const HMODULE library = [] {
        wchar_t folder[MAX_PATH] = {};
        wchar_t path[MAX_PATH] = {};
        UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH || !JoinWidePath(path, MAX_PATH, folder, L"comctl32.dll"))
            return static_cast<HMODULE>(nullptr);
        return LoadLibraryW(path);
    }();
    return library;
}

// The tip control's class registered, through the library as loaded.
bool RegisterTipClass()
{
    using InitCall = BOOL(WINAPI *)(const INITCOMMONCONTROLSEX *classes);
    const HMODULE library = CommonControls();
    const auto init = library != nullptr
        ? reinterpret_cast<InitCall>(reinterpret_cast<void (*)()>(GetProcAddress(library, "InitCommonControlsEx")))
        : nullptr;
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
    return init != nullptr && init(&classes);
}

TOOLINFOA ToolOf(HWND window, HWND control)
{
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;  // the record every version of the tip control takes
    // The id is the control's own handle, and the tip control subclasses it to see the mouse, so
    // no message loop has to relay events.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}

struct TipsSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindTips(HWND candidate, LPARAM param)
{
    auto &search = *reinterpret_cast<TipsSearch *>(param);
    // One char more than the class name and its NUL, so a longer name sharing that beginning is
    // cut to 17 characters and still differs from the 16 wanted.
    char name[sizeof TOOLTIPS_CLASSA + 1] = {};
    GetClassNameA(candidate, name, sizeof name);
    if (GetWindow(candidate, GW_OWNER) != search.owner || lstrcmpiA(name, TOOLTIPS_CLASSA) != 0)
        return TRUE;
    search.found = candidate;
    return FALSE;
}

// The tip window window owns, found among the windows of its thread.
HWND TipsOf(HWND window)
{
    TipsSearch search = {window, nullptr};
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), FindTips, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

constexpr char kOfferedTips[] = "TetherOfferedTips";  // the window's ControlTipSet, until made

bool IsTipped(const ControlTipSet &set, int id)
{
    for (int i = 0; i < set.count; ++i)
        if (set.tips[i].id == id)
            return true;
    return false;
}

}  // namespace

void OfferControlTips(HWND window, const ControlTipSet *set)
{
    SetPropA(window, kOfferedTips, reinterpret_cast<HANDLE>(const_cast<ControlTipSet *>(set)));
}

void MakeOfferedTips(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = GetParent(control);
    const auto *set = window != nullptr ? static_cast<const ControlTipSet *>(GetPropA(window, kOfferedTips)) : nullptr;
    if (set == nullptr || !IsTipped(*set, GetDlgCtrlID(control)))
        return;
    RemovePropA(window, kOfferedTips);  // once, made or not: a tip window that cannot be made is not tried at each move
    if (!AddControlTips(window, set->tips, set->count) || message != WM_MOUSEMOVE)
        return;
    // The tips watch the controls' messages from now on; this first move they missed.
    MSG move = {control, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    GetCursorPos(&move.pt);
    SendMessageA(TipsOf(window), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
}

bool AddControlTips(HWND window, const ControlTip *tips, int count)
{
    if (!RegisterTipClass())
        return false;
    HWND shown = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
    if (shown == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        HWND control = GetDlgItem(window, tips[i].id);
        if (control == nullptr)
            continue;
        TOOLINFOA tool = ToolOf(window, control);
        tool.lpszText = const_cast<char *>(tips[i].text);
        SendMessageA(shown, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return true;
}

void ReadControlTip(HWND window, int id, char *out, size_t size)
{
    if (size == 0)
        return;
    // Emptied first, so each early return below leaves an empty string.
    out[0] = '\0';
    HWND shown = TipsOf(window);
    HWND control = GetDlgItem(window, id);
    if (shown == nullptr || control == nullptr || size < 80)
        return;  // the tip control writes up to 80 characters, with no size to keep to
    TOOLINFOA tool = ToolOf(window, control);
    tool.lpszText = out;
    SendMessageA(shown, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}
