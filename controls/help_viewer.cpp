#include "controls/help_viewer.h"

#include <windowsx.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/dpi.h"
#include "common/modeless_windows.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/wide_text.h"
#include "common/window_class.h"
#include "common/window_place.h"
#include "controls/help_topics.h"
#include "controls/reading_font.h"

namespace {

constexpr const char kViewerClass[] = "TetherHelpViewer";
constexpr const char kViewerTitle[] = "TetherPro32 Help";
// Past IDOK and IDCANCEL, which are the dialog manager's Enter and Esc.
constexpr int kTopicList = 100;
constexpr int kTopicText = 101;
constexpr size_t kMostHelpBytes = 1u << 20;  // a help file is text of a few pages
// Laid out at 96 dpi and scaled to the screen's: the window, the text's size in points, the gap
// between the panes and the room a topic name keeps on either side.
constexpr int kViewerWidth = 560;
constexpr int kViewerHeight = 400;
constexpr int kTextPoints = 8;
constexpr int kPaneGap = 2;
constexpr int kTopicMargin = 4;

// What the viewer shows: the thread has one viewer, and the file it holds is freed with the window.
struct HelpViewer {
    HelpTopics pages;
    size_t wrapWidth = 0;  // the width the file was written to
    HFONT font = nullptr;  // made for the window's dpi, freed with the window
    int topicsWidth = 0;   // the topic list's width that holds the longest topic name whole
};
HelpViewer Viewer;

// Where the user left the viewer: it opens there again until HELP_QUIT ends help for the run.
WINDOWPLACEMENT LeftAt = {};
bool Left = false;

HWND TopicList(HWND window) { return GetDlgItem(window, kTopicList); }
HWND TopicText(HWND window) { return GetDlgItem(window, kTopicText); }

// The whole file in a heap block the caller frees, with a NUL after it.
bool ReadWholeFile(const wchar_t *path, char *&content, DWORD &size)
{
    unique_hfile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > kMostHelpBytes)
        return false;
    content = static_cast<char *>(malloc(size + 1));
    if (content == nullptr)
        return false;
    DWORD got = 0;
    if (size != 0 && !(ReadFile(file.get(), content, size, &got, nullptr) && got == size)) {
        free(content);
        content = nullptr;
        return false;
    }
    content[size] = '\0';
    return true;
}

// Only the file beside the program: the current folder may be anyone's, and a help file planted
// there would be shown as the program's own.
bool LoadHelp(const char *helpFile, HelpViewer &viewer)
{
    // Wide: the program's folder may have a name the code page cannot write.
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    wchar_t *slash = wcsrchr(path, L'\\');
    if (slash == nullptr)
        return false;
    slash[0] = L'\0';
    wchar_t name[MAX_PATH];
    wchar_t full[MAX_PATH * 2];
    if (!AnsiToWide(helpFile, name, MAX_PATH) || !JoinWidePath(full, MAX_PATH * 2, path, name))
        return false;
    char *content = nullptr;
    DWORD size = 0;
    if (!ReadWholeFile(full, content, size))
        return false;
    bool parsed = ParseHelpTopics(content, size, viewer.pages);
    viewer.wrapWidth = HelpWrapWidth(content, size);
    free(content);
    return parsed;
}

const char *TitleOf(const HelpTopic &topic) { return Viewer.pages.text + topic.titleStart; }

// The topic's paragraphs are flowed to the pane's own width: the file's line breaks inside a
// paragraph would break the pane's wrapping into ragged lines.
void ShowTopic(HWND window, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= Viewer.pages.count)
        return;
    SendMessageA(TopicList(window), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const HelpTopic &topic = Viewer.pages.topics[index];
    char *flowed = static_cast<char *>(malloc(topic.bodyLength + 1));
    if (flowed == nullptr)
        return;
    FlowHelpText(Viewer.pages.text + topic.bodyStart, topic.bodyLength, Viewer.wrapWidth, flowed, topic.bodyLength + 1);
    SetWindowTextA(TopicText(window), flowed);
    free(flowed);
}

// The viewer's text in the dialogs' face, at the window's dpi (the stock font keeps 96's size),
// made a pixel taller where its blanks would close: Liberation Sans, which Wine takes for the
// dialogs' face where Debian's desktop fonts are in, hints 8 pt at 96 dpi so that "window opens"
// reads "windowopens".
HFONT MakeViewerFont(int dpi)
{
    LOGFONTA face = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    return MakeReadingFont(face, kTextPoints, dpi);
}

// The topic list's width that shows every topic name whole, beside its scroll bar and its edge.
int TopicsWidth(HWND topics, HFONT font, int dpi)
{
    unique_hdc_window dc = GetWindowDc(topics);
    if (!dc)
        return 0;
    unique_select_object selected(dc.get(), font);
    int widest = 0;
    for (size_t i = 0; i < Viewer.pages.count; ++i) {
        const char *title = TitleOf(Viewer.pages.topics[i]);
        SIZE extent = {};
        GetTextExtentPoint32A(dc.get(), title, lstrlenA(title), &extent);
        if (extent.cx > widest)
            widest = extent.cx;
    }
    return widest + 2 * ScaledForDpi(kTopicMargin, dpi) + GetSystemMetrics(SM_CXVSCROLL) +
        4 * GetSystemMetrics(SM_CXEDGE);
}

// The topics take a third of the window, or what their longest name needs, but never so much
// that the page beside them goes.
void Layout(HWND window)
{
    RECT area;
    GetClientRect(window, &area);
    int gap = ScaledForDpi(kPaneGap, DpiOf(window));
    int listWidth = area.right / 3;
    if (listWidth < Viewer.topicsWidth)
        listWidth = Viewer.topicsWidth < area.right * 2 / 3 ? Viewer.topicsWidth : area.right * 2 / 3;
    MoveWindow(TopicList(window), 0, 0, listWidth, area.bottom, TRUE);
    MoveWindow(TopicText(window), listWidth + gap, 0, area.right - listWidth - gap, area.bottom, TRUE);
}

// The topic's text is a multi-line edit, which asks its dialog manager for every key: as a page
// to read it leaves Tab, Enter and Esc to the viewer's, and keeps its selection when Tab reaches
// it. The platform's own procedure is kept in the pane's user data.
LRESULT CALLBACK ReadingPaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC platform = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(pane, GWLP_USERDATA));
    LRESULT result = CallWindowProcA(platform, pane, message, wParam, lParam);
    if (message == WM_GETDLGCODE)
        result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE | DLGC_HASSETSEL);
    return result;
}

void MakeReadingPane(HWND pane)
{
    LONG_PTR platform = SetWindowLongPtrA(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReadingPaneProc));
    SetWindowLongPtrA(pane, GWLP_USERDATA, platform);
}

BOOL OnCreate(HWND window, LPCREATESTRUCT)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    // Made in the order Tab takes them.
    HWND topics =
        CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP,
                        0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTopicList), instance, nullptr);
    HWND text =
        CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_TABSTOP,
                        0, 0, 0, 0, window, reinterpret_cast<HMENU>(kTopicText), instance, nullptr);
    int dpi = DpiOf(window);
    Viewer.font = MakeViewerFont(dpi);
    HGDIOBJ font = Viewer.font != nullptr ? Viewer.font : GetStockObject(DEFAULT_GUI_FONT);
    SendMessageA(topics, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (size_t i = 0; i < Viewer.pages.count; ++i)
        SendMessageA(topics, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TitleOf(Viewer.pages.topics[i])));
    Viewer.topicsWidth = TopicsWidth(topics, static_cast<HFONT>(font), dpi);
    MakeReadingPane(text);
    Layout(window);
    ShowTopic(window, 0);
    AddModelessWindow(window);  // Tab from pane to pane, Esc closes
    return TRUE;
}

void OnSize(HWND window, UINT, int, int) { Layout(window); }

void OnCommand(HWND window, int id, HWND, UINT codeNotify)
{
    if (id == IDCANCEL)  // Esc
        PostMessageA(window, WM_CLOSE, 0, 0);
    else if (id == kTopicList && codeNotify == LBN_SELCHANGE)
        ShowTopic(window, static_cast<int>(SendMessageA(TopicList(window), LB_GETCURSEL, 0, 0)));
}

void OnSetFocus(HWND window, HWND) { SetFocus(TopicList(window)); }

void OnDestroy(HWND window)
{
    RemoveModelessWindow(window);
    LeftAt.length = sizeof LeftAt;
    Left = GetWindowPlacement(window, &LeftAt) != FALSE;
}

// After the panes, which drew with the font, are gone.
void OnNcDestroy(HWND)
{
    FreeHelpTopics(Viewer.pages);
    if (Viewer.font != nullptr)
        DeleteObject(Viewer.font);
    Viewer.font = nullptr;
}

// The first opening stands beside the owner, on its monitor, as the program's other windows do;
// where only a smaller viewer leaves the owner's buttons in view, it opens smaller, down to a size
// that still shows the topics and a few lines of text.
void PlaceBeside(HWND owner, HWND window)
{
    const int dpi = DpiOf(window);
    PlaceBesideWindow(window, owner, LineUp::Edge, SIZE{ScaledForDpi(400, dpi), ScaledForDpi(300, dpi)});
}

LRESULT CALLBACK HelpViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        HANDLE_MSG(window, WM_CREATE, OnCreate);
        HANDLE_MSG(window, WM_SIZE, OnSize);
        HANDLE_MSG(window, WM_COMMAND, OnCommand);
        HANDLE_MSG(window, WM_SETFOCUS, OnSetFocus);
        HANDLE_MSG(window, WM_DESTROY, OnDestroy);
    case WM_NCDESTROY: OnNcDestroy(window); break;  // and on to the platform's own
    default: break;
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
    WNDCLASSEXA viewer = WindowClassOf(instance, kViewerClass, HelpViewerProc);
    viewer.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    viewer.hIcon = LoadIconA(instance, "TETHERPRO");
    return RegisterClassOnce(viewer);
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
        Left = false;
        return TRUE;
    }
    HelpViewer loaded;
    if (helpFile == nullptr || !LoadHelp(helpFile, loaded)) {
        FreeHelpTopics(loaded.pages);
        char text[MAX_PATH + 60];
        FormatText(text, sizeof text, "Cannot open the help file %s.", helpFile ? helpFile : "");
        Platform.MessageBoxA(owner, text, kViewerTitle, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (open != nullptr)
        DestroyWindow(open);  // opened again: show the file as it is now, at its contents
    Viewer = loaded;          // the blocks are the window's now
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterViewerClass(instance)) {
        FreeHelpTopics(Viewer.pages);
        return FALSE;
    }
    int dpi = DpiOf(owner);
    HWND window = CreateWindowExA(0, kViewerClass, kViewerTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  ScaledForDpi(kViewerWidth, dpi), ScaledForDpi(kViewerHeight, dpi), nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        FreeHelpTopics(Viewer.pages);
        return FALSE;
    }
    if (Left) {
        LeftAt.showCmd = SW_SHOWNORMAL;
        SetWindowPlacement(window, &LeftAt);
    } else {
        PlaceBeside(owner, window);
        ShowWindow(window, SW_SHOWNORMAL);
    }
    SetForegroundWindow(window);
    return TRUE;
}
