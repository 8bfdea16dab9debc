// "Keep computer awake while probing": the system menu's checked item, its setting, and the
// computer's sleep held from Go and let go again at every end of probing, seen through the seam.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/keep_awake.h"
#include "app/main_dialog.h"
#include "common/seams.h"
#include "resources/resource.h"
#include "tests/support/harness.h"

namespace {

using KeepAwakeTest = ProgramTest;

// Checks that each hold on the computer's sleep is paired with one release. Two tests drive the
// real main window by its buttons and system menu and then read Seen.executionStates, where the
// states asked of Windows are logged in order, so a doubled or a missing call shows as well as a
// wrong one. The log keeps growing until it is cleared, which the tests do just before the step
// they judge. The last test calls HoldAwake and ReleaseAwake on a bare record, with no window.
constexpr EXECUTION_STATE kAwake = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;
// ES_CONTINUOUS makes a state last until the next call that has the flag. Given alone it drops the
// earlier ES_SYSTEM_REQUIRED, which is how a hold is let go.
constexpr EXECUTION_STATE kMaySleep = ES_CONTINUOUS;

void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
// System menu items arrive as WM_SYSCOMMAND, not WM_COMMAND. Both helpers send rather than post,
// so the handler has run when they return.
void MenuCommand(HWND window, int id) { SendMessageA(window, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0); }

bool MenuChecked(HWND window, int id)
{
    // FALSE asks for the window's own copy of the menu; TRUE would put the standard menu back,
    // without the program's items.
    return (GetMenuState(GetSystemMenu(window, FALSE), static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// The first tick after Go takes the clock; the next one after the interval makes the due probe.
void TickToTheDueProbe(HWND window)
{
    // The tick Go posted has to be handled before the clock moves, or it would take the later time
    // as its start and no probe would be due.
    DrainMessages();
    // 21000 ms is just past the Interval=20 seconds in the settings written by the test that uses
    // this.
    Seen.tick += 21000;
    SendMessageA(window, WM_TIMER, kTickTimer, 0);
}

TEST_F(KeepAwakeTest, EveryWayProbingEndsLetsTheComputerSleepAgain)
{
    // A nullptr becomes an empty std::function, which the loop tests for before calling.
    struct Row {
        const char *label;
        std::function<void(HWND)> before;  // before Go
        std::function<void(HWND)> end;
    } rows[] = {
        {"Stop pressed", nullptr, [](HWND window) { Command(window, IDC_TETHER_STOP); }},
        {"the stop count with Autostop",
         [](HWND window) {
             // With a count of 1 the first due probe already reaches the stop.
             SetDlgItemTextA(window, IDC_TETHER_STOPVALUE, "1");
             CheckDlgButton(window, IDC_TETHER_AUTOSTOP, BST_CHECKED);
         },
         [](HWND window) {
             TickToTheDueProbe(window);
             DrainMessages();
         }},
        {"failures reaching Errors before action", nullptr,
         [](HWND window) {
             TickToTheDueProbe(window);  // nothing listens on 127.0.0.1:80: refused
             // The refusal comes back as a message some time after the probe, so messages are
             // pumped until probing has ended. StopErrorCount=1 makes this one failure enough.
             EXPECT_TRUE(PumpUntil([] { return !App.core.Probing(); }));
         }},
        {"Exit", nullptr, [](HWND window) { Command(window, IDC_TETHER_EXIT); }},
        {"the close box", nullptr,
         [](HWND window) {
             SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
             DrainMessages();
         }},
        {"the item turned off while probing", nullptr, [](HWND window) { MenuCommand(window, IDM_TETHER_KEEPAWAKE); }},
        {"the window ended without Exit", nullptr, [](HWND window) { DestroyWindow(window); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteSettings("[Special]\r\nKeepAwake=1\r\nStopErrorCount=1\r\n[Default]\r\nHost=127.0.0.1\r\nHostList=\r\n"
                      "Interval=20\r\nGoMin=99\r\n");
        HWND window = OpenMainDialog();
        ASSERT_TRUE(MenuChecked(window, IDM_TETHER_KEEPAWAKE));
        if (row.before)
            row.before(window);
        // Cleared after the window is open and set up, so that the log starts with Go.
        Seen.executionStates.clear();
        Command(window, IDC_TETHER_GO);
        EXPECT_EQ(Seen.executionStates, std::vector<EXECUTION_STATE>{kAwake}) << "held from Go";
        row.end(window);
        EXPECT_EQ(Seen.executionStates, (std::vector<EXECUTION_STATE>{kAwake, kMaySleep}));
        CloseMainDialog();
        // Several rows have ended the window already. Closing after that, or after a plain Stop,
        // must not release a second time.
        EXPECT_EQ(Seen.executionStates.size(), 2u) << "let go once";
    }
}

TEST_F(KeepAwakeTest, TheItemIsStoredAndTakesEffectAtOnce)
{
    // Opened with a host, since Go without one does not start probing.
    HWND window = OpenMainDialogWithHost();
    EXPECT_FALSE(MenuChecked(window, IDM_TETHER_KEEPAWAKE)) << "off when the settings file has no key";
    Command(window, IDC_TETHER_GO);
    Command(window, IDC_TETHER_STOP);
    EXPECT_TRUE(Seen.executionStates.empty()) << "off: probing leaves the computer's sleep alone";

    Command(window, IDC_TETHER_GO);
    MenuCommand(window, IDM_TETHER_KEEPAWAKE);
    EXPECT_TRUE(MenuChecked(window, IDM_TETHER_KEEPAWAKE));
    EXPECT_EQ(ReadSetting("Special", "KeepAwake"), "1");
    EXPECT_EQ(Seen.executionStates, std::vector<EXECUTION_STATE>{kAwake}) << "turned on while probing: held at once";
    Command(window, IDC_TETHER_STOP);
    EXPECT_EQ(Seen.executionStates, (std::vector<EXECUTION_STATE>{kAwake, kMaySleep}));

    // The item is on at this point. Two presses turn it off and on again, so the setting is on for
    // the Go below.
    Seen.executionStates.clear();
    MenuCommand(window, IDM_TETHER_KEEPAWAKE);
    MenuCommand(window, IDM_TETHER_KEEPAWAKE);
    EXPECT_TRUE(Seen.executionStates.empty()) << "turned off and on while stopped: nothing to hold";
    Command(window, IDC_TETHER_STOP);
    EXPECT_TRUE(Seen.executionStates.empty()) << "a second Stop lets go of nothing";
    Command(window, IDC_TETHER_GO);
    EXPECT_EQ(Seen.executionStates, std::vector<EXECUTION_STATE>{kAwake}) << "the next Go holds again";

    MenuCommand(window, IDM_TETHER_KEEPAWAKE);
    EXPECT_FALSE(MenuChecked(window, IDM_TETHER_KEEPAWAKE));
    EXPECT_EQ(ReadSetting("Special", "KeepAwake"), "0");
    // The file now holds KeepAwake=0, so this start reads a stored "off" and not the default for a
    // missing key.
    window = OpenMainDialog();
    EXPECT_FALSE(MenuChecked(window, IDM_TETHER_KEEPAWAKE)) << "the next start reads it";
}

// The record on its own, fresh for each row: the computer is held once, only with the setting on
// and probing running, and let go only when it was held.
TEST_F(KeepAwakeTest, TheHoldFollowsTheSettingAndProbing)
{
    // The record's two values are the setting and whether the computer is held. A release without
    // a hold must ask nothing, as it would otherwise log a lone kMaySleep.
    struct Row {
        const char *label;
        KeepAwakeState before;
        bool probing;
        bool release;  // ReleaseAwake after HoldAwake
        std::vector<EXECUTION_STATE> asked;
        bool heldAfter;
    } rows[] = {
        {"on and probing: held", {true, false}, true, false, {kAwake}, true},
        {"on and probing, held already: not asked twice", {true, true}, true, false, {}, true},
        {"on, stopped: nothing to hold", {true, false}, false, false, {}, false},
        {"off and probing: the sleep left alone", {false, false}, true, false, {}, false},
        {"held, then released: sleep again", {true, false}, true, true, {kAwake, kMaySleep}, false},
        {"never held, released: nothing to let go", {false, false}, true, true, {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Seen.executionStates.clear();
        // The calls change the record, so they work on a copy and the row stays as written. In the
        // fifth row HoldAwake sets held and logs kAwake, then ReleaseAwake logs kMaySleep and
        // clears it.
        KeepAwakeState awake = row.before;
        HoldAwake(awake, row.probing);
        if (row.release)
            ReleaseAwake(awake);
        EXPECT_EQ(Seen.executionStates, row.asked);
        EXPECT_EQ(awake.held, row.heldAfter);
    }
}

}  // namespace
