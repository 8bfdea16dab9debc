// The program's windows at the display's dots per inch and on the screen of the run: every text
// whole in its control, the picture buttons drawn from faces made for their size, and every window
// in the work area with the main window's buttons in view. tests/dpi_test.sh runs this program at
// 96, 120, 144, 168 and 192 dpi, each in a prefix of its own, on the screens its rows name, and says which in
// TETHER_TEST_DPI and TETHER_TEST_SCREEN.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/restart_warning.h"
#include "common/dpi.h"
#include "controls/bwcc.h"
#include "controls/help_viewer.h"
#include "history/history_window.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/probe_core_steps.h"
#include "tests/support/text_fit.h"

namespace {

using AtTheDisplaysDpi = ProgramTest;

constexpr int kHistoryPlot = 1;  // the probe history window's plot, by its child id

// The dpi this run is for: the prefix's, as the script set it.
int DpiOfTheRun()
{
    const char *asked = getenv("TETHER_TEST_DPI");
    return asked != nullptr ? atoi(asked) : DpiOf(nullptr);
}

// The screen this run is for, as WIDTHxHEIGHT; empty when the script named none.
std::string ScreenOfTheRun()
{
    const char *asked = getenv("TETHER_TEST_SCREEN");
    return asked != nullptr ? asked : "";
}

std::string Text(const RECT &rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) + "," +
        std::to_string(rect.bottom) + ")";
}

bool Inside(const RECT &inner, const RECT &outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
        inner.bottom <= outer.bottom;
}

// Go, Stop, Exit and Help as one rectangle on the screen.
RECT ButtonsOf(HWND main)
{
    RECT row = {};
    for (int id : {IDC_TETHER_GO, IDC_TETHER_STOP, IDC_TETHER_EXIT, IDC_TETHER_HELP}) {
        RECT button = RectOf(GetDlgItem(main, id));
        UnionRect(&row, &row, &button);
    }
    return row;
}

TEST_F(AtTheDisplaysDpi, TheDisplayIsAtTheDpiOfTheRun)
{
    HWND main = OpenMainDialog();
    EXPECT_EQ(DpiOf(nullptr), DpiOfTheRun());
    EXPECT_EQ(DpiOf(main), DpiOfTheRun());
    if (!ScreenOfTheRun().empty()) {
        EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)),
                  ScreenOfTheRun());
    }
}

// The check itself: a window of texts too wide for their controls, a control outside its window and
// texts that fit, each found or passed as it should be.
TEST_F(AtTheDisplaysDpi, TheCheckFindsWhatIsCut)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, App.instance, nullptr);
    ASSERT_NE(window, nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    struct Row {
        const char *label;
        const char *kind;
        const char *text;
        DWORD style;
        int x, y, width, height;
        bool cut;
    } rows[] = {
        {"a label on one line, too narrow", "STATIC", "Interval (Sec.)", SS_LEFTNOWORDWRAP, 0, 0, 20, 20, true},
        {"a wrapped label, lines below its bottom", "STATIC", "one two three four", SS_LEFT, 0, 20, 40, 12, true},
        {"a wrapped label with room", "STATIC", "one two", SS_LEFT, 0, 40, 200, 40, false},
        {"a check box whose text runs under its box", "BUTTON", "Auto", BS_AUTOCHECKBOX, 0, 80, 30, 20, true},
        {"a push button with room", "BUTTON", "OK", BS_PUSHBUTTON, 0, 100, 80, 24, false},
        {"a field holding a long value", "EDIT", "123456789012345", ES_AUTOHSCROLL, 0, 130, 30, 20, true},
        {"a control past the window's edge", "BUTTON", "", BS_PUSHBUTTON, 290, 150, 30, 20, true},
    };
    int id = 1;
    for (const Row &row : rows) {
        HWND control = CreateWindowExA(0, row.kind, row.text, WS_CHILD | WS_VISIBLE | row.style, row.x, row.y,
                                       row.width, row.height, window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), App.instance, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    std::string found = JoinedLines(TextsCut(window));
    id = 1;
    for (const Row &row : rows) {
        std::string name = "control " + std::to_string(id++) + " (";
        EXPECT_EQ(found.find(name) != std::string::npos, row.cut) << row.label << "\n" << found;
    }
    DestroyWindow(window);
}

TEST_F(AtTheDisplaysDpi, TheMainWindowShowsItsTextsWhole)
{
    HWND main = OpenMainDialog();
    std::vector<std::string> cut = TextsCut(main);
    EXPECT_TRUE(cut.empty()) << JoinedLines(cut);
    // Probing shows the counters and the time on line in their widest usual form.
    SetDlgItemTextA(main, IDC_TETHER_SENT, "99999");
    SetDlgItemTextA(main, IDC_TETHER_RECEIVED, "99999");
    SetDlgItemTextA(main, IDC_TETHER_ONLINETIME, "99:59:59");
    SetDlgItemTextA(main, IDC_TETHER_CHARGE, "$999.99");
    cut = TextsCut(main);
    EXPECT_TRUE(cut.empty()) << "probing for a long time\n" << JoinedLines(cut);
}

// Each opened from the system menu as a user opens it, and looked at inside its modal loop.
TEST_F(AtTheDisplaysDpi, TheOptionDialogsShowTheirTextsWhole)
{
    struct Row {
        const char *label;
        UINT command;
    } rows[] = {{"Tether Pro Options", IDM_TETHER_SPECIAL}, {"Program Buttons to Press", IDM_TETHER_BUTTONS}};
    OpenMainDialog();
    for (const Row &row : rows) {
        std::vector<std::string> cut;
        HWND seen = nullptr;
        EXPECT_TRUE(RunModalFromMainWindow(
            row.command,
            [&](HWND dialog) {
                seen = dialog;
                cut = TextsCut(dialog);
                return true;
            },
            IDCANCEL))
            << row.label;
        EXPECT_NE(seen, nullptr) << row.label;
        EXPECT_TRUE(cut.empty()) << row.label << "\n" << JoinedLines(cut);
    }
}

// The shipped help file, every topic in turn.
TEST_F(AtTheDisplaysDpi, TheHelpViewerShowsItsTopicNamesAndPagesWhole)
{
    HWND main = OpenMainDialog();
    FileBesideTheProgram help("TETHER.HLP", ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP"));
    ASSERT_TRUE(ShowHelpFile(main, "TETHER.HLP", HELP_CONTENTS));
    HWND viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    // The size laid out at 96 dpi, scaled, where the screen has room for it beside the main window;
    // on a smaller screen no larger, and no smaller than its least.
    const RECT outer = RectOf(viewer), work = WorkAreaOf(main), beside = RectOf(main);
    const int width = ScaledForDpi(560, DpiOfTheRun()), height = ScaledForDpi(400, DpiOfTheRun());
    if (work.right - work.left >= beside.right - beside.left + width) {
        EXPECT_EQ(outer.right - outer.left, width) << "the width laid out at 96 dpi, scaled";
        EXPECT_EQ(outer.bottom - outer.top, height);
    } else {
        EXPECT_LE(outer.right - outer.left, width);
        EXPECT_LE(outer.bottom - outer.top, height);
        EXPECT_GE(outer.right - outer.left, ScaledForDpi(400, DpiOfTheRun()));
        EXPECT_GE(outer.bottom - outer.top, ScaledForDpi(300, DpiOfTheRun()));
    }
    HWND topics = FindWindowExA(viewer, nullptr, "ListBox", nullptr);
    ASSERT_NE(topics, nullptr);
    int count = static_cast<int>(SendMessageA(topics, LB_GETCOUNT, 0, 0));
    EXPECT_GE(count, 30);
    for (int i = 0; i < count; ++i) {
        SendMessageA(topics, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(topics), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(topics));
        std::vector<std::string> cut = TextsCut(viewer);
        EXPECT_TRUE(cut.empty()) << "topic " << i << "\n" << JoinedLines(cut);
    }
    ShowHelpFile(main, "TETHER.HLP", HELP_QUIT);
}

// Every topic of the shipped help, page by page: its lines as the pane breaks them hold all its
// text but the line ends, and every blank between two words is drawn as a blank (in some faces the viewer's
// text hinted at 8 pt lets a "w" fill the blank after it: "windowopens").
TEST_F(AtTheDisplaysDpi, TheHelpViewerKeepsEveryBlankBetweenWords)
{
    HWND main = OpenMainDialog();
    FileBesideTheProgram help("TETHER.HLP", ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP"));
    ASSERT_TRUE(ShowHelpFile(main, "TETHER.HLP", HELP_CONTENTS));
    HWND viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    HWND topics = FindWindowExA(viewer, nullptr, "ListBox", nullptr);
    HWND page = FindWindowExA(viewer, nullptr, "Edit", nullptr);
    ASSERT_NE(topics, nullptr);
    ASSERT_NE(page, nullptr);
    int count = static_cast<int>(SendMessageA(topics, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        SendMessageA(topics, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(topics), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(topics));
        char title[128] = {};
        SendMessageA(topics, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(title));
        int length = GetWindowTextLengthA(page);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        GetWindowTextA(page, &text[0], length + 1);
        text.resize(static_cast<size_t>(length));
        // The lines end to end, with the line ends where the text has them: nothing else between.
        std::string shown;
        for (const std::string &line : EditLines(page)) {
            shown += line;
            if (text.compare(shown.size(), 2, "\r\n") == 0)
                shown += "\r\n";
        }
        EXPECT_EQ(shown, text) << title;
        // Page by page to the topic's end.
        for (int pages = 0; pages < 100; ++pages) {
            UpdateWindow(page);
            std::vector<std::string> closed = BlanksClosed(page);
            EXPECT_TRUE(closed.empty()) << title << ", page " << pages + 1 << "\n" << JoinedLines(closed);
            if (LOWORD(SendMessageA(page, EM_SCROLL, SB_PAGEDOWN, 0)) == 0)
                break;
        }
    }
    ShowHelpFile(main, "TETHER.HLP", HELP_QUIT);
}

TEST_F(AtTheDisplaysDpi, TheRestartWarningShowsItsTextsWhole)
{
    OpenMainDialog();
    std::string why =
        std::string("Probing stopped after 3 failures in a row, and the last error is one to act upon:\r\n") +
        ProbeCoreSteps(App.core).DescribeWinsockError(10061) + ":\r\nCouldn't connect.";
    ASSERT_TRUE(ShowRestartWarning(App, why.c_str()));
    HWND warning = RestartWarningWindow();
    ASSERT_NE(warning, nullptr);
    std::vector<std::string> cut = TextsCut(warning);
    EXPECT_TRUE(cut.empty()) << JoinedLines(cut);
    WithdrawRestartWarning();
}

// Each window the program opens beside the main window, as the user opens it, on this run's screen
// at its dpi: within the work area of the main window's monitor, the main window's buttons in view
// there and not under it (read once it has opened: the main window may be moved to make room), and
// no smaller than its least size. The main window stands where it opens, centred.
TEST_F(AtTheDisplaysDpi, EachWindowLiesInTheWorkAreaOffTheMainWindowsButtons)
{
    FileBesideTheProgram help("TETHER.HLP", ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP"));
    const int dpi = DpiOfTheRun();
    struct Row {
        const char *label;
        std::function<RECT(HWND main)> open;  // opens the window; its rectangle while it is open, then closed
        SIZE least;                           // at 96 dpi; {0, 0}: of a fixed size
    } rows[] = {
        {"the help viewer",
         [](HWND main) {
             ShowHelpFile(main, "TETHER.HLP", HELP_QUIT);  // no place kept from before
             EXPECT_TRUE(ShowHelpFile(main, "TETHER.HLP", HELP_CONTENTS));
             RECT shown = RectOf(HelpViewerWindow());
             ShowHelpFile(main, "TETHER.HLP", HELP_QUIT);
             return shown;
         },
         {400, 300}},
        {"Probe History",
         [](HWND main) {
             RemoveSettings();  // no place kept from before
             SendMessageA(main, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
             HWND history = ProbeHistoryWindow();
             EXPECT_NE(history, nullptr);
             // Its plot is no strip: a third of the window's height at least.
             RECT inside = {}, plot = RectOf(GetDlgItem(history, kHistoryPlot));
             GetClientRect(history, &inside);
             EXPECT_GE(plot.bottom - plot.top, inside.bottom / 3) << "the plot of " << Text(RectOf(history));
             RECT shown = RectOf(history);
             CloseProbeHistory();
             return shown;
         },
         {480, 320}},
        {"Tether Pro Options",
         [](HWND) {
             RECT shown = {};
             EXPECT_TRUE(RunModalFromMainWindow(
                 IDM_TETHER_SPECIAL,
                 [&](HWND dialog) {
                     shown = RectOf(dialog);
                     return true;
                 },
                 IDCANCEL));
             return shown;
         },
         {0, 0}},
        {"Program Buttons to Press",
         [](HWND) {
             RECT shown = {};
             EXPECT_TRUE(RunModalFromMainWindow(
                 IDM_TETHER_BUTTONS,
                 [&](HWND dialog) {
                     shown = RectOf(dialog);
                     return true;
                 },
                 IDCANCEL));
             return shown;
         },
         {0, 0}},
        {"the restart warning",
         [](HWND) {
             EXPECT_TRUE(ShowRestartWarning(App, "Testing where it opens."));
             RECT shown = RectOf(RestartWarningWindow());
             WithdrawRestartWarning();
             return shown;
         },
         {0, 0}},
    };
    for (const Row &row : rows) {
        HWND main = OpenMainDialog();
        const RECT work = WorkAreaOf(main), before = RectOf(main);
        SCOPED_TRACE(std::string(row.label) + " at " + std::to_string(dpi) + " dpi on a screen of " + ScreenOfTheRun() +
                     ", the main window at " + Text(before));
        const RECT shown = row.open(main);
        const RECT buttons = ButtonsOf(main);
        RECT shared;
        EXPECT_TRUE(Inside(shown, work)) << Text(shown) << " is not within the work area " << Text(work);
        EXPECT_TRUE(Inside(buttons, work)) << "the buttons at " << Text(buttons) << " out of the work area";
        EXPECT_FALSE(IntersectRect(&shared, &shown, &buttons))
            << Text(shown) << " covers the buttons at " << Text(buttons) << " (the main window then at "
            << Text(RectOf(main)) << ")";
        if (row.least.cx > 0) {
            EXPECT_GE(shown.right - shown.left, ScaledForDpi(row.least.cx, dpi)) << "its least width";
            EXPECT_GE(shown.bottom - shown.top, ScaledForDpi(row.least.cy, dpi)) << "its least height";
        }
        CloseMainDialog();
    }
}

// A face of the button's own size, drawn for it at the display's dpi pixel for pixel: none is
// stretched, whatever size the fonts made the buttons.
TEST_F(AtTheDisplaysDpi, PictureButtonsDrawAFaceOfTheirSize)
{
    HWND main = OpenMainDialog();
    struct State {
        const char *label;
        UINT drawn;
        FaceState face;
    } states[] = {{"normal", 0, FaceState::Normal},
                  {"pressed", ODS_SELECTED, FaceState::Pressed},
                  {"focused", ODS_FOCUS, FaceState::Focused}};
    for (int id = IDC_TETHER_HELP; id <= IDC_TETHER_EXIT; ++id)
        for (const State &state : states) {
            SCOPED_TRACE(std::to_string(id) + " " + state.label);
            RECT area = {};
            GetClientRect(GetDlgItem(main, id), &area);
            Picture face = FaceDrawnFor(id, state.face, area.right, area.bottom, DpiOfTheRun());
            Picture drawn = DrawnButton(main, id, state.drawn);
            ASSERT_FALSE(face.pixels.empty());
            EXPECT_EQ(drawn.width, area.right);
            EXPECT_EQ(drawn.height, area.bottom);
            EXPECT_TRUE(face.pixels == drawn.pixels) << "the button is its face pixel for pixel";
        }
}

// Stop is off at the start. At every size its face keeps its raised edge whole (a veil broken over
// the edge reads as the dashed outline of the focus), and is veiled inside.
TEST_F(AtTheDisplaysDpi, AButtonThatIsOffKeepsItsEdgeWhole)
{
    HWND main = OpenMainDialog();
    ASSERT_FALSE(IsWindowEnabled(GetDlgItem(main, IDC_TETHER_STOP)));
    const Picture painted = PaintedButton(main, IDC_TETHER_STOP);
    const Picture face = FaceDrawnFor(IDC_TETHER_STOP, FaceState::Normal, painted.width, painted.height, DpiOf(main));
    ASSERT_FALSE(face.pixels.empty());
    const COLORREF grey = BwccFaceColor();
    const uint32_t faceColour = uint32_t(GetRValue(grey)) << 16 | uint32_t(GetGValue(grey)) << 8 | GetBValue(grey);
    // The edge is as wide as the face's shadow lines at its bottom, down its middle.
    const int width = face.width, height = face.height;
    int edge = 0;
    while (edge < height / 2 &&
           face.pixels[size_t(height - 1 - edge) * size_t(width) + size_t(width / 2)] != faceColour)
        ++edge;
    ASSERT_GT(edge, 0);
    int broken = 0, veiled = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            const bool onEdge = x < edge || y < edge || x >= width - edge || y >= height - edge;
            broken += onEdge && painted.pixels[at] != face.pixels[at];
            veiled += painted.pixels[at] != face.pixels[at];
        }
    EXPECT_EQ(broken, 0) << "pixels of an edge " << edge << " wide";
    EXPECT_GT(veiled, 0);
}

}  // namespace
