/*
 * Shows a help file in a window of its own, with a list of topics on the left and the chosen
 * topic's text on the right. ShowHelpFile reads and parses the file into Viewer.pages, then
 * creates the window, whose WM_CREATE handler builds the two panes from those pages. Picking a
 * title sends a notification that brings ShowTopic into play. All of it shares the one Viewer
 * record, so there is at most one viewer, and opening help again replaces it.
 */
#include "app/help_viewer.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/seams.h"
#include "app/help_topics.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"

namespace {

constexpr const char kViewerClass[] = "TetherHelpViewer";
constexpr const char kViewerTitle[] = "TetherPro32 Help";
constexpr int kTopicList = 1;
constexpr int kTopicText = 2;
constexpr size_t kMostHelpBytes = 1u << 20;  // a help file is text of a few pages

// The handles are null while no viewer is open; WM_DESTROY clears them. The pages stay until the
// next file is loaded.
struct HelpViewer {
    HWND window = nullptr;
    HWND topics = nullptr;
    HWND text = nullptr;
    std::vector<HelpTopic> pages;
};
HelpViewer Viewer;

bool ReadWholeFile(const char *path, std::string &content)
{
    unique_hfile file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > kMostHelpBytes)
        return false;
    content.resize(size);
    DWORD got = 0;
    // An empty file succeeds with empty content, without a read; otherwise a read that falls short
    // counts as a failure.
    return size == 0 || (ReadFile(file.get(), &content[0], size, &got, nullptr) && got == size);
}

// Only the file beside the program: the current folder may be anyone's, and a help file planted
// there would be shown as the program's own.
bool LoadHelp(const char *helpFile, std::string &content)
{
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path too long for the buffer is cut and reported as MAX_PATH characters, so that length is
    // refused as well as 0.
    if (length == 0 || length >= MAX_PATH)
        return false;
    char *slash = strrchr(path, '\\');
    if (slash == nullptr)
        return false;
    // Cuts just after the last backslash: "C:\Apps\Tether.exe" leaves "C:\Apps\", ready for the
    // file name.
    slash[1] = '\0';
    char full[MAX_PATH * 2];
    FormatText(full, sizeof full, "%s%s", path, helpFile);
    return ReadWholeFile(full, content);
}

void ShowTopic(int index)
{
    // Covers a file with no topics, and the -1 that LB_GETCURSEL gives when nothing is selected.
    if (index < 0 || static_cast<size_t>(index) >= Viewer.pages.size())
        return;
    // Setting the selection from code sends no LBN_SELCHANGE, so this does not call ShowTopic
    // again.
    SendMessageA(Viewer.topics, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SetWindowTextA(Viewer.text, Viewer.pages[static_cast<size_t>(index)].body.c_str());
}

void Layout(HWND window)
{
    RECT area;
    GetClientRect(window, &area);
    // The list takes a third and a gap of 2 pixels follows: in a client area 600 wide, the list is
    // 200 and the text starts at 202 with 398.
    int listWidth = (area.right - area.left) / 3;
    MoveWindow(Viewer.topics, 0, 0, listWidth, area.bottom, TRUE);
    MoveWindow(Viewer.text, listWidth + 2, 0, area.right - listWidth - 2, area.bottom, TRUE);
}

// Runs inside CreateWindowExA, before Viewer.window is assigned, so it works from the handle it is
// given.
void OnCreate(HWND window)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    Viewer.topics = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP,
                                    0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTopicList), instance, nullptr);
    Viewer.text = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_TABSTOP,
                                  0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTopicText), instance, nullptr);
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    SendMessageA(Viewer.topics, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(Viewer.text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The list box has no sorting style, so a title's position equals its index in pages, which
    // ShowTopic relies on.
    for (const HelpTopic &page : Viewer.pages)
        SendMessageA(Viewer.topics, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(page.title.c_str()));
    Layout(window);
    ShowTopic(0);
}

LRESULT CALLBACK HelpViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_SIZE:
        Layout(window);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kTopicList && HIWORD(wParam) == LBN_SELCHANGE)
            ShowTopic(static_cast<int>(SendMessageA(Viewer.topics, LB_GETCURSEL, 0, 0)));
        return 0;
    case WM_SETFOCUS:
        // Focus given to the frame passes to the list, so the arrow keys choose topics at once.
        SetFocus(Viewer.topics);
        return 0;
    case WM_DESTROY:
        // Reached both when the user closes the viewer and from DestroyWindow; a stale handle here
        // would make ShowHelpFile destroy a window already gone.
        Viewer.window = nullptr;
        Viewer.topics = nullptr;
        Viewer.text = nullptr;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterViewerClass(HINSTANCE instance)
{
    WNDCLASSEXA viewer = {};
    viewer.cbSize = sizeof viewer;
    // The class outlives the window, and registering it twice would fail, so one already there
    // counts as success.
    if (GetClassInfoExA(instance, kViewerClass, &viewer))
        return true;
    viewer.cbSize = sizeof viewer;
    viewer.lpfnWndProc = HelpViewerProc;
    viewer.hInstance = instance;
    viewer.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    viewer.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    viewer.hIcon = LoadIconA(instance, "TETHERPRO");
    viewer.lpszClassName = kViewerClass;
    return RegisterClassExA(&viewer) != 0;
}

}  // namespace

HWND HelpViewerWindow() { return Viewer.window; }

// HELP_QUIT closes the viewer; any other command opens the file at its first topic.
BOOL ShowHelpFile(HWND owner, LPCSTR helpFile, UINT command)
{
    if (command == HELP_QUIT) {
        if (Viewer.window != nullptr)
            DestroyWindow(Viewer.window);
        return TRUE;
    }
    // The file is loaded before the old viewer is touched, so a failure leaves an open one as it
    // was.
    std::string content;
    if (helpFile == nullptr || !LoadHelp(helpFile, content)) {
        char text[MAX_PATH + 60];
        FormatText(text, sizeof text, "Cannot open the help file %s.", helpFile ? helpFile : "");
        Platform.MessageBoxA(owner, text, kViewerTitle, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Must come before the window is created, because OnCreate fills the list from these pages.
    Viewer.pages = ParseHelpTopics(content);
    if (Viewer.window != nullptr)
        DestroyWindow(Viewer.window);  // opened again: show the file as it is now, at its contents
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterViewerClass(instance))
        return FALSE;
    // Created without an owner, so it can go behind the main window and does not close with it;
    // OnExit sends HELP_QUIT for that.
    Viewer.window = CreateWindowExA(0, kViewerClass, kViewerTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                    560, 400, nullptr, nullptr, instance, nullptr);
    if (Viewer.window == nullptr)
        return FALSE;
    ShowWindow(Viewer.window, SW_SHOWNORMAL);
    SetForegroundWindow(Viewer.window);
    return TRUE;
}
