// The program's windows open beside the main window, on the tests' screen (Xvfb and Wine's desktop
// at 1024 x 768, tools/run-tests.sh), and leave the main window's buttons in view: the help viewer,
// Probe History, both option dialogs as the system menu opens them, and the restart warning.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "app/main_dialog.h"
#include "app/restart_warning.h"
#include "controls/help_viewer.h"
#include "history/history_window.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

namespace {

using WindowPlaceTest = ProgramTest;

constexpr char kHelpName[] = "PLACE.HLP";

std::string Text(const RECT &rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) + "," +
        std::to_string(rect.bottom) + ")";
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

// A modal dialog of the system menu, opened as the user opens it; its rectangle as it stood open.
RECT ModalDialogRect(UINT command)
{
    RECT seen = {};
    EXPECT_TRUE(RunModalFromMainWindow(
        command,
        [&](HWND dialog) {
            seen = RectOf(dialog);
            return true;
        },
        IDCANCEL));
    return seen;
}

struct Opening {
    const char *name;
    std::function<RECT(HWND main)> open;  // opens the window, and closes it again, with its rectangle
};

const Opening kOpenings[] = {
    {"the help viewer",
     [](HWND main) {
         ShowHelpFile(main, kHelpName, HELP_QUIT);  // no place kept from before
         EXPECT_TRUE(ShowHelpFile(main, kHelpName, HELP_CONTENTS));
         RECT shown = RectOf(HelpViewerWindow());
         ShowHelpFile(main, kHelpName, HELP_QUIT);
         return shown;
     }},
    {"Probe History",
     [](HWND main) {
         RemoveSettings();  // no place kept from before
         SendMessageA(main, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
         EXPECT_NE(ProbeHistoryWindow(), nullptr);
         RECT shown = RectOf(ProbeHistoryWindow());
         CloseProbeHistory();
         return shown;
     }},
    {"Tether Pro Options", [](HWND) { return ModalDialogRect(IDM_TETHER_SPECIAL); }},
    {"Program Buttons to Press", [](HWND) { return ModalDialogRect(IDM_TETHER_BUTTONS); }},
    {"the restart warning",
     [](HWND) {
         EXPECT_TRUE(ShowRestartWarning(App, "Testing where it opens."));
         RECT shown = RectOf(RestartWarningWindow());
         WithdrawRestartWarning();
         return shown;
     }},
};

}  // namespace

TEST_F(WindowPlaceTest, EachWindowOpensInTheWorkAreaWithTheMainWindowsButtonsInView)
{
    FileBesideTheProgram help(kHelpName, "= Contents\r\nWelcome\r\n");
    // Where the main window stands: as it opens (centred), and where the user may have moved it.
    struct Place {
        const char *label;
        bool centred;
        int left, top;  // from the work area's top-left corner; negative: from its far edge
    } places[] = {
        {"as it opens, centred", true, 0, 0},
        {"at the top left corner", false, 0, 0},
        {"at the bottom right corner", false, -1, -1},
        {"with its buttons at the middle of the screen", false, 0, 0},
    };
    for (const Place &place : places) {
        HWND main = OpenMainDialog();
        const RECT work = WorkAreaOf(main);
        RECT outer = RectOf(main);
        const int width = outer.right - outer.left, height = outer.bottom - outer.top;
        if (!place.centred) {
            int left = place.left < 0 ? work.right - width : work.left + place.left;
            int top = place.top < 0 ? work.bottom - height : work.top + place.top;
            if (std::string(place.label).find("middle") != std::string::npos) {
                RECT buttons = ButtonsOf(main);
                left = outer.left;
                top = (work.top + work.bottom) / 2 - (buttons.top + buttons.bottom) / 2 + outer.top;
            }
            SetWindowPos(main, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        const RECT before = RectOf(main);
        for (const Opening &opening : kOpenings) {
            SCOPED_TRACE(std::string(opening.name) + ", the main window " + place.label + " at " + Text(RectOf(main)) +
                         " on a screen of " + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                         std::to_string(GetSystemMetrics(SM_CYSCREEN)));
            const RECT shown = opening.open(main);
            // Where the main window stands once the window has opened (it may be moved to make room).
            const RECT buttons = ButtonsOf(main);
            RECT shared;
            EXPECT_FALSE(IntersectRect(&shared, &shown, &buttons))
                << Text(shown) << " covers the buttons at " << Text(buttons);
            EXPECT_TRUE(shown.left >= work.left && shown.top >= work.top && shown.right <= work.right &&
                        shown.bottom <= work.bottom)
                << Text(shown) << " is not within the work area " << Text(work);
            SetWindowPos(main, nullptr, before.left, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        CloseMainDialog();
    }
}

// Where a side of the main window has room, the window stands there and the main window stays
// whole in view; the dialogs are centred on the main window along that side.
TEST_F(WindowPlaceTest, BesideTheMainWindowWhereASideHasRoom)
{
    HWND main = OpenMainDialog();
    const RECT work = WorkAreaOf(main);
    // At the left edge, as high as it opens: room on the right.
    SetWindowPos(main, nullptr, work.left, RectOf(main).top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT outer = RectOf(main);
    for (UINT command : {static_cast<UINT>(IDM_TETHER_SPECIAL), static_cast<UINT>(IDM_TETHER_BUTTONS)}) {
        SCOPED_TRACE(command == IDM_TETHER_SPECIAL ? "Tether Pro Options" : "Program Buttons to Press");
        const RECT shown = ModalDialogRect(command);
        EXPECT_EQ(shown.left, outer.right) << "right of the main window";
        EXPECT_NEAR((shown.top + shown.bottom) / 2, (outer.top + outer.bottom) / 2, 1) << "centred on it";
    }
    ASSERT_TRUE(ShowRestartWarning(App, "Testing where it opens."));
    const RECT warning = RectOf(RestartWarningWindow());
    WithdrawRestartWarning();
    RECT shared;
    EXPECT_FALSE(IntersectRect(&shared, &warning, &outer)) << Text(warning) << " over the main window";
}
