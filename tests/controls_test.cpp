// Our control library and help viewer: the classes, the picture faces, the help file.
#include <gtest/gtest.h>

#include <string>

#include "controls/help_topics.h"
#include "app/main_dialog.h"
#include "controls/help_viewer.h"
#include "common/seams.h"
#include "controls/bwcc.h"
#include "resources/resource.h"
#include "tests/support/harness.h"

namespace {

using ControlsTest = ProgramTest;

TEST_F(ControlsTest, ClassesAreRegisteredForEveryone)
{
    EXPECT_NE(BWCCGetVersion(), 0);
    EXPECT_TRUE(BWCCRegister(App.instance)) << "registering again is harmless";
    for (const char *name : {"BorDlg_Gray", "BorBtn", "BorCheck", "BorRadio", "BorShade", "TetherPro", "TetherClass"}) {
        WNDCLASSEXA info = {};
        info.cbSize = sizeof info;
        EXPECT_TRUE(GetClassInfoExA(name[0] == 'T' ? App.instance : nullptr, name, &info)) << name;
        if (name[0] == 'T' || name[3] == 'D') {
            EXPECT_GE(info.cbWndExtra, DLGWINDOWEXTRA) << name << " must hold a dialog's extra bytes";
        }
    }
}

// Draws a picture button into a memory bitmap as its dialog would and returns a pixel row.
COLORREF DrawnPixel(HWND dialog, int id, UINT state, int x, int y)
{
    HWND button = GetDlgItem(dialog, id);
    RECT area;
    GetClientRect(button, &area);
    HDC screen = GetDC(button);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, area.right, area.bottom);
    HGDIOBJ previous = SelectObject(memory, canvas);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = button;
    item.hDC = memory;
    item.rcItem = area;
    SendMessageA(dialog, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
    COLORREF pixel = GetPixel(memory, x * area.right / 66, y * area.bottom / 32);
    SelectObject(memory, previous);
    DeleteObject(canvas);
    DeleteDC(memory);
    ReleaseDC(button, screen);
    return pixel;
}

// The face bitmap's own pixel, for comparison.
COLORREF FacePixel(int resource, int x, int y)
{
    HBITMAP face = LoadBitmapA(App.instance, MAKEINTRESOURCEA(resource));
    EXPECT_NE(face, nullptr) << resource;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, face);
    COLORREF pixel = GetPixel(memory, x, y);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(face);
    return pixel;
}

TEST_F(ControlsTest, PictureButtonsShowTheFaceOfTheirState)
{
    for (int id = IDC_TETHER_HELP; id <= IDC_TETHER_EXIT; ++id)
        for (int base : {FACE_NORMAL, FACE_PRESSED, FACE_FOCUSED}) {
            HBITMAP face = LoadBitmapA(App.instance, MAKEINTRESOURCEA(base + id));
            ASSERT_NE(face, nullptr) << "face " << base + id;
            DeleteObject(face);
        }
    HWND dialog = OpenMainDialog();
    // The dialog's real buttons are 44 x 21 units; pick a pixel in the picture area, where the faces
    // differ between states (the pressed face is shifted).
    struct Row {
        UINT state;
        int face;
    } rows[] = {{0, FACE_NORMAL}, {ODS_SELECTED, FACE_PRESSED}, {ODS_FOCUS, FACE_FOCUSED}};
    for (const Row &row : rows) {
        int matches = 0;
        for (int x = 4; x < 62; x += 6)
            for (int y = 4; y < 30; y += 5)
                matches += DrawnPixel(dialog, IDC_TETHER_GO, row.state, x, y) == FacePixel(row.face + IDC_TETHER_GO, x, y);
        EXPECT_GE(matches, 40) << "state " << row.state << " draws face " << row.face + IDC_TETHER_GO;
    }
}

TEST_F(ControlsTest, PictureButtonsAnswerTheDialogManagerAsPushButtons)
{
    HWND dialog = OpenMainDialog();
    HWND go = GetDlgItem(dialog, IDC_TETHER_GO);
    HWND made = CreateWindowExA(0, "BorBtn", "Made", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 10, 10, dialog,
                                reinterpret_cast<HMENU>(900), App.instance, nullptr);
    ASSERT_NE(made, nullptr);
    auto code = [](HWND button) { return SendMessageA(button, WM_GETDLGCODE, 0, 0); };
    auto kind = [](HWND button) { return GetWindowLongA(button, GWL_STYLE) & 0x0F; };
    const LRESULT plain = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    const LRESULT standing = DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    EXPECT_EQ(code(go), plain);
    EXPECT_EQ(code(made), standing) << "the template's BS_DEFPUSHBUTTON is kept";
    EXPECT_EQ(kind(made), BS_OWNERDRAW);

    SendMessageA(go, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(code(go), standing);
    EXPECT_EQ(kind(go), BS_OWNERDRAW) << "still drawn from its faces";
    SendMessageA(go, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(code(go), plain);
    EXPECT_EQ(kind(go), BS_OWNERDRAW);
    SendMessageA(made, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(code(made), plain);

    // The focused button is the default while it holds the focus; the template's default returns.
    SetFocus(go);
    EXPECT_EQ(code(go), standing);
    SetFocus(made);
    EXPECT_EQ(code(go), plain);
    EXPECT_EQ(code(made), standing);
    SetFocus(GetDlgItem(dialog, IDC_TETHER_INTERVAL));
    EXPECT_EQ(code(made), standing);
    DestroyWindow(made);
}

TEST_F(ControlsTest, ChecksRadiosAndShadesBehaveAsThePlatformsOwn)
{
    HWND dialog = OpenMainDialog();
    HWND check = GetDlgItem(dialog, IDC_TETHER_AUTOSTOP);
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_AUTOSTOP), BST_CHECKED);
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_AUTOSTOP), BST_UNCHECKED);

    SendDlgItemMessageA(dialog, IDC_TETHER_WWW, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_WWW), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_KNOCK), BST_UNCHECKED) << "radios of one group exclude each other";

    HWND shade = FindWindowExA(dialog, nullptr, "BorShade", "Results");
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(SendMessageA(shade, WM_NCHITTEST, 0, 0), HTTRANSPARENT) << "frames never take the mouse";
}

TEST(HelpTopics, TitleLinesStartTopics)
{
    std::vector<HelpTopic> topics = ParseHelpTopics("before\r\n= Contents\r\nline one\n= Go\r\n\r\nstarts\r\n");
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].title, "Contents");
    EXPECT_EQ(topics[0].body, "line one\r\n");
    EXPECT_EQ(topics[1].title, "Go");
    EXPECT_EQ(topics[1].body, "\r\nstarts\r\n");
    topics = ParseHelpTopics("no titles at all");
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(topics[0].title, "Contents");
    EXPECT_TRUE(ParseHelpTopics("").size() == 1u);
}

TEST(HelpFile, TheShippedFileOpensAtItsContents)
{
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    ASSERT_FALSE(shipped.empty());
    std::vector<HelpTopic> topics = ParseHelpTopics(shipped);
    ASSERT_GE(topics.size(), 1u);
    EXPECT_EQ(topics[0].title, "Contents");
}

// A help file beside this test program, where the viewer reads the program's own; removed at the end.
class BesideTheProgram {
  public:
    BesideTheProgram(const char *name, const std::string &bytes)
    {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        path_ = self;
        path_ = path_.substr(0, path_.find_last_of('\\') + 1) + name;
        WriteFileBytes(path_, bytes);
    }
    ~BesideTheProgram() { DeleteFileA(path_.c_str()); }
    BesideTheProgram(const BesideTheProgram &) = delete;
    BesideTheProgram &operator=(const BesideTheProgram &) = delete;

  private:
    std::string path_;
};

TEST_F(ControlsTest, HelpViewerOpensAtTheContentsAndQuits)
{
    RestorePlatformSeams();
    InstallRecordingSeams();
    BesideTheProgram help("VIEWER.HLP", "= Contents\r\nWelcome\r\n= Go\r\nStarts probing\r\n");
    ASSERT_TRUE(ShowHelpFile(nullptr, "VIEWER.HLP", HELP_CONTENTS));
    HWND viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(IsWindowVisible(viewer));
    HWND list = FindWindowExA(viewer, nullptr, "ListBox", nullptr);
    HWND text = FindWindowExA(viewer, nullptr, "Edit", nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    char shown[256] = {};
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "Welcome\r\n");
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "Starts probing\r\n");

    EXPECT_TRUE(ShowHelpFile(nullptr, "VIEWER.HLP", HELP_QUIT));
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_TRUE(ShowHelpFile(nullptr, "VIEWER.HLP", HELP_QUIT)) << "quitting with no viewer open is harmless";
    EXPECT_TRUE(Seen.boxes.empty());
}

// What the viewer shows after a notification from its topic list with topic index selected.
std::string ShownAfter(HWND viewer, int index, WORD notification)
{
    HWND list = FindWindowExA(viewer, nullptr, "ListBox", nullptr);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(1, notification), reinterpret_cast<LPARAM>(list));
    char shown[64] = {};
    GetWindowTextA(FindWindowExA(viewer, nullptr, "Edit", nullptr), shown, sizeof shown);
    return shown;
}

TEST_F(ControlsTest, HelpOpenedAgainShowsTheFileAsItIsNowInOneViewer)
{
    HWND before = nullptr;
    {
        BesideTheProgram help("AGAIN.HLP", "= Contents\r\nBefore\r\n");
        ASSERT_TRUE(ShowHelpFile(nullptr, "AGAIN.HLP", HELP_CONTENTS));
        before = HelpViewerWindow();
        ASSERT_NE(before, nullptr);
    }
    BesideTheProgram help("AGAIN.HLP", "= Contents\r\nAfter\r\n= More\r\nLater\r\n");
    ASSERT_TRUE(ShowHelpFile(nullptr, "AGAIN.HLP", HELP_CONTENTS));
    HWND viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(IsWindow(before)) << "the viewer opened first is gone";
    EXPECT_EQ(SendMessageA(FindWindowExA(viewer, nullptr, "ListBox", nullptr), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ShownAfter(viewer, 1, LBN_SELCHANGE), "Later\r\n");
    EXPECT_EQ(ShownAfter(viewer, 0, LBN_DBLCLK), "Later\r\n") << "only a change of selection shows another topic";
    EXPECT_EQ(ShownAfter(viewer, 0, LBN_SELCHANGE), "After\r\n");
    EXPECT_TRUE(ShowHelpFile(nullptr, "AGAIN.HLP", HELP_QUIT));
    EXPECT_EQ(HelpViewerWindow(), nullptr);
}

TEST_F(ControlsTest, HelpIsReadOnlyFromTheProgramsFolder)
{
    // The current folder holds a file of the name, the program's folder another one.
    WriteFileBytes(directory + "\\PLANTED.HLP", "= Contents\r\nPlanted\r\n");
    EXPECT_FALSE(ShowHelpFile(nullptr, "PLANTED.HLP", HELP_CONTENTS)) << "the current folder is never read";
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text, "Cannot open the help file PLANTED.HLP.");

    WriteFileBytes(directory + "\\OWN.HLP", "= Contents\r\nPlanted\r\n");
    BesideTheProgram own("OWN.HLP", "= Contents\r\nOwn\r\n");
    ASSERT_TRUE(ShowHelpFile(nullptr, "OWN.HLP", HELP_CONTENTS));
    HWND text = FindWindowExA(HelpViewerWindow(), nullptr, "Edit", nullptr);
    ASSERT_NE(text, nullptr);
    char shown[64] = {};
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "Own\r\n");
    EXPECT_TRUE(ShowHelpFile(nullptr, "OWN.HLP", HELP_QUIT));
}

TEST_F(ControlsTest, MissingHelpFileSaysSo)
{
    EXPECT_FALSE(ShowHelpFile(nullptr, "NOSUCH.HLP", HELP_CONTENTS));
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text, "Cannot open the help file NOSUCH.HLP.");
    EXPECT_EQ(Seen.boxes[0].caption, "TetherPro32 Help");
}

}  // namespace
