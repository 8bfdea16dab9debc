#include "controls/help_viewer.h"

#include <windowsx.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/seams.h"
#include "controls/help_topics.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"

namespace {

constexpr const char kViewerClass[] = "TetherHelpViewer";
constexpr const char kViewerTitle[] = "TetherPro32 Help";
constexpr int kTopicList = 1;
constexpr int kTopicText = 2;
constexpr size_t kMostHelpBytes = 1u << 20;  // a help file is text of a few pages

// What a viewer window shows, held in its GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY.
struct HelpViewer {
    std::vector<HelpTopic> pages;
};

HelpViewer *ViewerOf(HWND window) { return reinterpret_cast<HelpViewer *>(GetWindowLongPtrA(window, GWLP_USERDATA)); }
HWND TopicList(HWND window) { return GetDlgItem(window, kTopicList); }
HWND TopicText(HWND window) { return GetDlgItem(window, kTopicText); }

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
    return size == 0 || (ReadFile(file.get(), &content[0], size, &got, nullptr) && got == size);
}

// Only the file beside the program: the current folder may be anyone's, and a help file planted
// there would be shown as the program's own.
bool LoadHelp(const char *helpFile, std::string &content)
{
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    char *slash = strrchr(path, '\\');
    if (slash == nullptr)
        return false;
    slash[1] = '\0';
    char full[MAX_PATH * 2];
    FormatText(full, sizeof full, "%s%s", path, helpFile);
    return ReadWholeFile(full, content);
}

void ShowTopic(HWND window, int index)
{
    const HelpViewer *viewer = ViewerOf(window);
    if (viewer == nullptr || index < 0 || static_cast<size_t>(index) >= viewer->pages.size())
        return;
    SendMessageA(TopicList(window), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SetWindowTextA(TopicText(window), viewer->pages[static_cast<size_t>(index)].body.c_str());
}

void Layout(HWND window)
{
    RECT area;
    GetClientRect(window, &area);
    int listWidth = (area.right - area.left) / 3;
    MoveWindow(TopicList(window), 0, 0, listWidth, area.bottom, TRUE);
    MoveWindow(TopicText(window), listWidth + 2, 0, area.right - listWidth - 2, area.bottom, TRUE);
}

// The window takes the record over from ShowHelpFile as it is made (lpCreateParams holds the
// unique_ptr), so a window that fails later still frees it, and one never made leaves it to the caller.
BOOL OnNcCreate(HWND window, LPCREATESTRUCT create)
{
    auto *handover = static_cast<std::unique_ptr<HelpViewer> *>(create->lpCreateParams);
    if (handover != nullptr)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handover->release()));
    return FORWARD_WM_NCCREATE(window, create, DefWindowProcA);
}

BOOL OnCreate(HWND window, LPCREATESTRUCT)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    HWND topics = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP,
                                  0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTopicList), instance, nullptr);
    HWND text = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_TABSTOP,
                                0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTopicText), instance, nullptr);
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    SendMessageA(topics, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (const HelpViewer *viewer = ViewerOf(window))
        for (const HelpTopic &page : viewer->pages)
            SendMessageA(topics, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(page.title.c_str()));
    Layout(window);
    ShowTopic(window, 0);
    return TRUE;
}

void OnSize(HWND window, UINT, int, int) { Layout(window); }

void OnCommand(HWND window, int id, HWND, UINT codeNotify)
{
    if (id == kTopicList && codeNotify == LBN_SELCHANGE)
        ShowTopic(window, static_cast<int>(SendMessageA(TopicList(window), LB_GETCURSEL, 0, 0)));
}

void OnSetFocus(HWND window, HWND) { SetFocus(TopicList(window)); }

void OnNcDestroy(HWND window)
{
    delete ViewerOf(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

LRESULT CALLBACK HelpViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_NCCREATE, OnNcCreate);
        HANDLE_MSG(window, WM_CREATE, OnCreate);
        HANDLE_MSG(window, WM_SIZE, OnSize);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_SETFOCUS, OnSetFocus);
    case WM_NCDESTROY:
        OnNcDestroy(window);
        break;  // and on to the platform's own
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The viewer is a window of the GUI thread; another copy of the program may have its own.
BOOL CALLBACK FindViewerWindow(HWND window, LPARAM found)
{
    char name[sizeof kViewerClass + 1] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, kViewerClass) != 0)
        return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    return FALSE;
}

bool RegisterViewerClass(HINSTANCE instance)
{
    WNDCLASSEXA viewer = {};
    viewer.cbSize = sizeof viewer;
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

HWND HelpViewerWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindViewerWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL ShowHelpFile(HWND owner, LPCSTR helpFile, UINT command)
{
    HWND open = HelpViewerWindow();
    if (command == HELP_QUIT) {
        if (open != nullptr)
            DestroyWindow(open);
        return TRUE;
    }
    std::string content;
    if (helpFile == nullptr || !LoadHelp(helpFile, content)) {
        char text[MAX_PATH + 60];
        FormatText(text, sizeof text, "Cannot open the help file %s.", helpFile ? helpFile : "");
        Platform.MessageBoxA(owner, text, kViewerTitle, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::unique_ptr<HelpViewer> viewer(new HelpViewer{ParseHelpTopics(content)});
    if (open != nullptr)
        DestroyWindow(open);  // opened again: show the file as it is now, at its contents
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterViewerClass(instance))
        return FALSE;
    HWND window = CreateWindowExA(0, kViewerClass, kViewerTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  560, 400, nullptr, nullptr, instance, &viewer);
    if (window == nullptr)
        return FALSE;
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    return TRUE;
}
