// The program's modeless windows take their keys inside every modal loop the program runs (an
// option dialog's, a message box's, the main window's): Tab and Shift+Tab along the controls with
// WS_TABSTOP in the order they were made, a button's underlined letter, Enter, Esc and the
// window's own accelerators; and only while the window is in the list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "common/modeless_windows.h"
#include "common/unique_handle.h"
#include "common/window_class.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

namespace {

using ModelessWindows = ProgramTest;

constexpr const char kToolClass[] = "TetherTestToolWindow";
constexpr const char kBoxCaption[] = "A box of the program";
enum ToolChild { kOne = 101, kLabel, kTwo, kThree };
constexpr WORD kOpenCommand = 150;  // the tool window's accelerator, Ctrl+O

// The commands the tool window was sent, in order.
std::vector<int> Commands;

LRESULT CALLBACK ToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        Commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A plain window with three buttons and a label between them, made in the order Tab takes them,
// and Ctrl+O for its accelerator: as a tool window of the program is made.
struct ToolWindow {
    HWND window = nullptr;
    unique_haccel accelerators;

    ToolWindow()
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSEXA kind = {};
        kind.cbSize = sizeof kind;
        kind.lpfnWndProc = ToolProc;
        kind.hInstance = instance;
        kind.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        kind.lpszClassName = kToolClass;
        EXPECT_TRUE(RegisterClassOnce(kind));
        window = CreateWindowExA(0, kToolClass, "Tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 120, nullptr,
                                 nullptr, instance, nullptr);
        Child("BUTTON", "&One", WS_TABSTOP, kOne);
        Child("STATIC", "A label", 0, kLabel);
        Child("BUTTON", "T&wo", WS_TABSTOP, kTwo);
        Child("BUTTON", "T&hree", WS_TABSTOP, kThree);
        ACCEL open = {FCONTROL | FVIRTKEY, 'O', kOpenCommand};
        accelerators.reset(CreateAcceleratorTableA(&open, 1));
    }
    ~ToolWindow()
    {
        RemoveModelessWindow(window);
        DestroyWindow(window);
    }
    void Child(const char *kind, const char *text, DWORD style, int id)
    {
        CreateWindowExA(0, kind, text, WS_CHILD | WS_VISIBLE | style, 10 + 70 * (id - kOne), 10, 64, 24, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    }
    HWND Item(int id) const { return GetDlgItem(window, id); }
};

void HoldKey(int key, bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

void PostKey(UINT key)
{
    HWND focus = GetFocus();
    PostMessageA(focus, WM_KEYDOWN, key, 1);
    PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// One key the user presses, and what it has done once the modal loop has handed it on.
struct KeyRow {
    const char *label;
    std::function<void()> press;
    std::function<void()> check;
};

std::vector<KeyRow> KeyRows(const ToolWindow &tool)
{
    auto focusIs = [&tool](int id) { return [&tool, id] { EXPECT_EQ(GetFocus(), tool.Item(id)); }; };
    auto commandIs = [](int id) {
        return [id] {
            ASSERT_EQ(Commands.size(), 1u);
            EXPECT_EQ(Commands[0], id);
        };
    };
    return {
        {"Tab to the next control made",
         [&tool] {
             SetFocus(tool.Item(kOne));
             PostKey(VK_TAB);
         },
         focusIs(kTwo)},
        {"Tab passes over the label", [] { PostKey(VK_TAB); }, focusIs(kThree)},
        {"Tab goes round", [] { PostKey(VK_TAB); }, focusIs(kOne)},
        {"Shift+Tab goes back",
         [] {
             HoldKey(VK_SHIFT, true);
             PostKey(VK_TAB);
         },
         [&tool] {
             HoldKey(VK_SHIFT, false);
             EXPECT_EQ(GetFocus(), tool.Item(kThree));
         }},
        {"Alt+W presses Two", [] { PostMessageA(GetFocus(), WM_SYSCHAR, 'w', (1 << 29) | 1); }, commandIs(kTwo)},
        {"Enter", [] { PostKey(VK_RETURN); }, commandIs(IDOK)},
        {"Esc", [] { PostKey(VK_ESCAPE); }, commandIs(IDCANCEL)},
        {"Ctrl+O, the accelerator",
         [] {
             HoldKey(VK_CONTROL, true);
             PostKey('O');
         },
         [] {
             HoldKey(VK_CONTROL, false);
             ASSERT_EQ(Commands.size(), 1u);
             EXPECT_EQ(Commands[0], kOpenCommand);
         }},
    };
}

// Runs the rows one a turn of the modal loop: each key is handed on by the loop itself between
// two turns. True when every row has run.
struct KeyScript {
    std::vector<KeyRow> rows;
    size_t next = 0;
    bool checking = false;

    bool Turn()
    {
        if (checking) {
            SCOPED_TRACE(rows[next].label);
            rows[next].check();
            checking = false;
            ++next;
        }
        if (next == rows.size())
            return true;
        Commands.clear();
        rows[next].press();
        checking = true;
        return false;
    }
};

KeyScript *Running = nullptr;
DWORD BoxDeadline = 0;

// A thread timer inside a real message box's loop: the script, then the box is answered.
void CALLBACK BoxTurn(HWND, UINT, UINT_PTR, DWORD)
{
    bool done = Running->Turn();
    if (done || static_cast<LONG>(GetTickCount() - BoxDeadline) >= 0) {
        HWND box = FindThreadWindow(kBoxCaption);
        if (box != nullptr)
            PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}

TEST_F(ModelessWindows, KeysReachAToolWindowInsideAnOptionDialogsLoop)
{
    OpenMainDialog();
    ToolWindow tool;
    ASSERT_TRUE(AddModelessWindow(tool.window, tool.accelerators.get()));
    KeyScript script{KeyRows(tool)};
    EXPECT_TRUE(RunModalFromMainWindow(
        IDM_TETHER_SPECIAL, [&](HWND) { return script.Turn(); }, IDCANCEL));
    EXPECT_EQ(script.next, script.rows.size());
}

TEST_F(ModelessWindows, KeysReachAToolWindowInsideAMessageBoxsLoop)
{
    OpenMainDialog();
    ToolWindow tool;
    ASSERT_TRUE(AddModelessWindow(tool.window, tool.accelerators.get()));
    KeyScript script{KeyRows(tool)};
    Running = &script;
    BoxDeadline = GetTickCount() + 10000;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, BoxTurn);
    MessageBoxA(App.window, "Keys go on to the tool window meanwhile.", kBoxCaption, MB_OK);
    KillTimer(nullptr, timer);
    Running = nullptr;
    EXPECT_EQ(script.next, script.rows.size());
}

TEST_F(ModelessWindows, KeysReachAToolWindowThroughTheMainWindowsLoopOnlyWhileItIsInTheList)
{
    HWND main = OpenMainDialog();
    ToolWindow tool;
    ASSERT_TRUE(AddModelessWindow(tool.window, tool.accelerators.get()));
    SetFocus(tool.Item(kOne));
    PressKey(main, VK_TAB);
    EXPECT_EQ(GetFocus(), tool.Item(kTwo));

    RemoveModelessWindow(tool.window);
    Commands.clear();
    PressKey(main, VK_TAB);
    PressKey(main, VK_ESCAPE);
    EXPECT_EQ(GetFocus(), tool.Item(kTwo)) << "a window that has left the list is offered no key";
    EXPECT_TRUE(Commands.empty());

    // Joined again, and once more: one place in the list.
    ASSERT_TRUE(AddModelessWindow(tool.window));
    ASSERT_TRUE(AddModelessWindow(tool.window));
    RemoveModelessWindow(tool.window);
    PressKey(main, VK_TAB);
    EXPECT_EQ(GetFocus(), tool.Item(kTwo)) << "left once, it is out of the list";
}

TEST_F(ModelessWindows, OnlyKeysMeantForAWindowOfTheListAreTaken)
{
    ToolWindow tool, other;
    ASSERT_TRUE(AddModelessWindow(tool.window));
    SetFocus(tool.Item(kOne));
    struct Row {
        const char *label;
        MSG message;
        bool taken;
    } rows[] = {
        {"Tab on its button", {tool.Item(kOne), WM_KEYDOWN, VK_TAB, 1, 0, {}}, true},
        {"Tab on another window's button", {other.Item(kOne), WM_KEYDOWN, VK_TAB, 1, 0, {}}, false},
        {"a message that is not a key", {tool.Item(kOne), WM_TIMER, 1, 0, 0, {}}, false},
        {"a key for no window", {nullptr, WM_KEYDOWN, VK_TAB, 1, 0, {}}, false},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(OfferToModelessWindows(row.message), row.taken);
    }
}

}  // namespace
