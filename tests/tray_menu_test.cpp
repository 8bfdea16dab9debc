// The notification-area icon as the shell drives it, in the real main window: its menu (read from
// the real popup, answered by the keyboard), the right button held and clicked, the keyboard's
// keys on the icon, and the balloon that says where the window went the first time it hid there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/tray.h"
#include "app/window_switches.h"
#include "history/history_window.h"
#include "probe/probe_core.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

namespace {

using TrayMenuTest = ProgramTest;

constexpr const char kHintGiven[] = "[Special]\r\nTrayHintGiven=1\r\n";
constexpr const char kHintTitle[] = "TetherPro32 is in the notification area";

void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// A right click as the shell of Windows 2000 and after tells it.
const std::vector<LPARAM> kRightClick = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU};

// The main window hidden in the notification area, a host typed, the first hiding's balloon given
// before.
HWND HiddenWindow()
{
    WriteSettings(std::string(kHintGiven) + "[Default]\r\nGoMin=99\r\nInterval=60\r\n");
    HWND window = OpenMainDialogWithHost();
    SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    DrainMessages();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(App.tray.iconShown);
    return window;
}

std::vector<SeamLog::TrayCall> BalloonsSince(size_t mark)
{
    std::vector<SeamLog::TrayCall> balloons;
    for (size_t i = mark; i < Seen.tray.size(); ++i)
        if ((Seen.tray[i].data.uFlags & NIF_INFO) != 0)
            balloons.push_back(Seen.tray[i]);
    return balloons;
}

TEST_F(TrayMenuTest, EachItemIsEnabledAsItsButtonIsAndShowIsTheDefault)
{
    struct Row {
        const char *label;
        std::function<void(HWND)> before;
        bool go, stop, others;
    } rows[] = {
        {"stopped", [](HWND) {}, true, false, true},
        {"probing", [](HWND window) { Command(window, IDC_TETHER_GO); }, false, true, true},
        {"stopped again",
         [](HWND window) {
             Command(window, IDC_TETHER_GO);
             Command(window, IDC_TETHER_STOP);
             SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
         },
         true, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        HWND window = HiddenWindow();
        row.before(window);
        DrainMessages();
        const TrayMenuSeen seen = SendTrayEvents(window, kRightClick);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.opens, 1) << "once for the click: the shell's WM_CONTEXTMENU after it is no second";
        const std::vector<TrayMenuItem> expected = {
            {IDM_TETHER_SHOW, "Sh&ow", true, true},
            {IDC_TETHER_GO, "&Go", row.go, false},
            {IDC_TETHER_STOP, "&Stop", row.stop, false},
            {IDM_TETHER_HISTORY, "Probe H&istory...", row.others, false},
            {IDM_TETHER_TRACE, "Trace ro&ute...", row.others, false},
            {IDC_TETHER_HELP, "&Help", row.others, false},
            {IDC_TETHER_EXIT, "E&xit", row.others, false},
        };
        ASSERT_EQ(seen.items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].text);
            EXPECT_EQ(seen.items[i].id, expected[i].id);
            EXPECT_EQ(seen.items[i].text, expected[i].text);
            EXPECT_EQ(seen.items[i].enabled, expected[i].enabled);
            EXPECT_EQ(seen.items[i].isDefault, expected[i].isDefault);
        }
        // Go, Stop and the other buttons as they are in the window.
        EXPECT_EQ(row.go, IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)) != FALSE);
        EXPECT_EQ(row.stop, IsWindowEnabled(GetDlgItem(window, IDC_TETHER_STOP)) != FALSE);
        Command(window, IDC_TETHER_STOP);
        CloseMainDialog();
    }
}

// While a dialog of the window is open its buttons cannot be pressed: the menu offers Show alone,
// which brings the window (and the dialog over it) back.
TEST_F(TrayMenuTest, WhileADialogOfTheWindowIsOpenOnlyShowIsOn)
{
    HWND window = HiddenWindow();
    TrayMenuSeen seen;
    ASSERT_TRUE(RunModalFromMainWindow(
        IDM_TETHER_SPECIAL,
        [&](HWND) {
            seen = SendTrayEvents(window, kRightClick, IDM_TETHER_SHOW);
            return true;
        },
        IDCANCEL));
    ASSERT_TRUE(seen.opened);
    ASSERT_EQ(seen.items.size(), 7u);
    for (const TrayMenuItem &item : seen.items)
        EXPECT_EQ(item.enabled, item.id == IDM_TETHER_SHOW) << item.text;
    EXPECT_TRUE(IsWindowVisible(window)) << "Show brought the window back";
}

// Each item does what its button does; Escape and an item that is off do nothing.
TEST_F(TrayMenuTest, EachItemDoesWhatItsButtonDoes)
{
    struct Row {
        const char *label;
        std::function<void(HWND)> before;
        UINT choose;
        std::function<void(HWND)> check;
    } rows[] = {
        {"Show", [](HWND) {}, IDM_TETHER_SHOW,
         [](HWND window) {
             EXPECT_TRUE(IsWindowVisible(window));
             EXPECT_FALSE(App.tray.iconShown) << "as the double-click, the icon goes";
         }},
        {"Go", [](HWND) {}, IDC_TETHER_GO,
         [](HWND window) {
             EXPECT_TRUE(App.core.Probing());
             EXPECT_FALSE(IsWindowVisible(window)) << "probing on in the notification area";
         }},
        {"Stop", [](HWND window) { Command(window, IDC_TETHER_GO); }, IDC_TETHER_STOP,
         [](HWND window) {
             EXPECT_FALSE(App.core.Probing());
             EXPECT_EQ(Seen.beeps, 1) << "Stop's beep";
             EXPECT_TRUE(IsWindowVisible(window)) << "Stop shows the window, as the button's does";
         }},
        {"Probe History", [](HWND) {}, IDM_TETHER_HISTORY,
         [](HWND) {
             EXPECT_NE(ProbeHistoryWindow(), nullptr);
             CloseProbeHistory();
         }},
        {"Help", [](HWND) {}, IDC_TETHER_HELP,
         [](HWND) {
             ASSERT_FALSE(Seen.help.empty());
             EXPECT_EQ(Seen.help.back().command, static_cast<UINT>(HELP_CONTENTS));
         }},
        {"Exit", [](HWND) {}, IDC_TETHER_EXIT,
         [](HWND window) {
             EXPECT_FALSE(IsWindowVisible(window));
             EXPECT_FALSE(App.tray.iconShown) << "Exit takes the icon away";
             ASSERT_FALSE(Seen.help.empty());
             EXPECT_EQ(Seen.help.back().command, static_cast<UINT>(HELP_QUIT)) << "as the Exit button ends";
         }},
        {"Escape", [](HWND) {}, 0,
         [](HWND window) {
             EXPECT_FALSE(IsWindowVisible(window));
             EXPECT_TRUE(App.tray.iconShown);
             EXPECT_FALSE(App.core.Probing());
         }},
        {"Stop's letter while stopped: it is off", [](HWND) {}, IDC_TETHER_STOP,
         [](HWND window) {
             EXPECT_FALSE(IsWindowVisible(window));
             EXPECT_EQ(Seen.beeps, 0);
         }},
        {"Go with no host: the window comes back to say why",
         [](HWND window) { SetDlgItemTextA(window, IDC_TETHER_HOST, ""); }, IDC_TETHER_GO,
         [](HWND window) {
             EXPECT_FALSE(App.core.Probing());
             EXPECT_TRUE(IsWindowVisible(window));
             EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS).rfind("No host to probe yet", 0), 0u);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        HWND window = HiddenWindow();
        row.before(window);
        DrainMessages();
        Seen.beeps = 0;
        Seen.help.clear();
        const TrayMenuSeen seen = SendTrayEvents(window, kRightClick, row.choose);
        ASSERT_TRUE(seen.opened);
        DrainMessages();
        row.check(window);
        if (App.core.Probing())
            Command(window, IDC_TETHER_STOP);
        CloseMainDialog();
    }
}

// The right button: held past the double-click time it shows the window until it is let go (and
// opens no menu); a shorter click opens the menu. The keyboard's context key opens the menu, Enter
// shows the window, as the default item does.
TEST_F(TrayMenuTest, TheRightButtonHeldShowsTheWindowAClickOpensTheMenu)
{
    struct Row {
        const char *label;
        bool shownBefore;
        std::function<TrayMenuSeen(HWND)> act;
        int opens;
        bool shownAfter;
        bool iconAfter;
    } rows[] = {
        {"a click", false, [](HWND window) { return SendTrayEvents(window, kRightClick); }, 1, false, true},
        {"a click from an older shell, which sends no WM_CONTEXTMENU", false,
         [](HWND window) {
             return SendTrayEvents(window, {WM_RBUTTONDOWN, WM_RBUTTONUP});
         },
         1, false, true},
        {"held: the window while it is held", false,
         [](HWND window) {
             TrayMenuSeen down = SendTrayEvents(window, {WM_RBUTTONDOWN});
             EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 3000)) << "shown while held";
             TrayMenuSeen up = SendTrayEvents(window, {WM_RBUTTONUP, WM_CONTEXTMENU});
             up.opens += down.opens;
             return up;
         },
         0, false, true},
        {"held over the window on show: it stays", true,
         [](HWND window) {
             SendTrayEvents(window, {WM_RBUTTONDOWN});
             PumpUntil([] { return false; }, GetDoubleClickTime() + 300);  // the hold's time runs out
             return SendTrayEvents(window, {WM_RBUTTONUP, WM_CONTEXTMENU});
         },
         0, true, true},
        {"the keyboard's context key", false, [](HWND window) { return SendTrayEvents(window, {WM_CONTEXTMENU}); }, 1,
         false, true},
        {"the context key long after a click", false,
         [](HWND window) {
             TrayMenuSeen seen = SendTrayEvents(window, kRightClick);
             Seen.tick += GetDoubleClickTime() + 1000;
             TrayMenuSeen later = SendTrayEvents(window, {WM_CONTEXTMENU});
             later.opens += seen.opens;
             return later;
         },
         2, false, true},
        {"Enter on the icon", false, [](HWND window) { return SendTrayEvents(window, {NIN_KEYSELECT}); }, 0, true,
         false},
        {"a left click", false,
         [](HWND window) {
             return SendTrayEvents(window, {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT});
         },
         0, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        HWND window = HiddenWindow();
        if (row.shownBefore) {
            ShowWindow(window, SW_SHOWNORMAL);  // as Stop leaves it: on show, the icon still there
            DrainMessages();
        }
        const TrayMenuSeen seen = row.act(window);
        DrainMessages();
        EXPECT_EQ(seen.opens, row.opens);
        EXPECT_EQ(IsWindowVisible(window) != FALSE, row.shownAfter);
        EXPECT_EQ(App.tray.iconShown, row.iconAfter);
        EXPECT_NE(GetCapture(), window) << "no capture left behind";
        CloseMainDialog();
    }
}

// While the menu is open probing goes on: the menu's loop hands the ticks on; what the menu then
// runs fits the state it finds.
TEST_F(TrayMenuTest, ProbingGoesOnWhileTheMenuIsOpen)
{
    HWND window = HiddenWindow();
    ASSERT_TRUE(GoAndItsProbe(window));
    const int32_t sent = App.core.counters.SentCount;
    TrayMenuSeen seen;
    // The tick at the due time comes inside the menu's loop, as the timer's would.
    TicksUntil(App.core, App.core.schedule.NextProbeTick - 1000);
    Seen.tick += 1000;
    PostMessageA(window, WM_TIMER, kTickTimer, 0);
    seen = SendTrayEvents(window, kRightClick);
    ASSERT_TRUE(seen.opened);
    EXPECT_GT(App.core.counters.SentCount, sent) << "a probe was made while the menu was open";
    Command(window, IDC_TETHER_STOP);
}

// The first time a user's window hides in the notification area, however it hides, a balloon says
// where it went and how to bring it back; the settings file remembers it for every later start.
TEST_F(TrayMenuTest, TheFirstHidingSaysWhereTheWindowWentOncePerUser)
{
    struct Row {
        const char *label;
        const char *file;
        std::function<void(HWND)> hide;
    } rows[] = {
        {"minimised", "[Default]\r\nGoMin=99\r\n",
         [](HWND window) { SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
        {"Go with Minimize 0", "[Default]\r\nGoMin=0\r\n", [](HWND window) { Command(window, IDC_TETHER_GO); }},
        {"the Minimize count reached", "[Default]\r\nGoMin=1\r\n", [](HWND window) { GoAndItsProbe(window); }},
        {"a second start's /tray", "[Default]\r\nGoMin=99\r\n",
         [](HWND window) { SendMessageA(window, SwitchMessage(), static_cast<WPARAM>(Switch::Tray), 0); }},
        {"a first start, minimised", nullptr, [](HWND window) { SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        RemoveSettings();
        if (row.file != nullptr)
            WriteSettings(row.file);
        HWND window = OpenMainDialogWithHost();
        size_t mark = Seen.tray.size();
        row.hide(window);
        DrainMessages();
        ASSERT_FALSE(IsWindowVisible(window));
        std::vector<SeamLog::TrayCall> balloons = BalloonsSince(mark);
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_STREQ(balloons[0].data.szInfoTitle, kHintTitle);
        EXPECT_STREQ(balloons[0].data.szInfo,
                     "It goes on probing from here. Double-click this icon to bring the window back, or right-click "
                     "it for Show, Go, Stop and more.");
        EXPECT_EQ(balloons[0].data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
        EXPECT_EQ(ReadSetting("Special", "TrayHintGiven"), "1");

        // Again in this run, and at the next start: no balloon.
        SendMessageA(window, WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
        mark = Seen.tray.size();
        SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        DrainMessages();
        EXPECT_TRUE(BalloonsSince(mark).empty()) << "told once";
        if (App.core.Probing())
            Command(window, IDC_TETHER_STOP);
        CloseMainDialog();
        window = OpenMainDialog();
        mark = Seen.tray.size();
        SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        DrainMessages();
        EXPECT_TRUE(BalloonsSince(mark).empty()) << "told once per user, not once per start";
        if (row.file == nullptr) {
            // The file the balloon's key made keeps the first start's service: the next start
            // is no first start, and still probes with WWW.
            EXPECT_EQ(ReadSetting("Default", "Service"), "WWW");
            EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_WWW), BST_CHECKED);
        }
        CloseMainDialog();
    }
}

// A first start whose first saved setting is not the balloon's: the file made keeps the service
// chosen at that moment, WWW or another.
TEST_F(TrayMenuTest, AFileMadeBeforeTheFirstGoKeepsTheServiceChosen)
{
    struct Row {
        const char *label;
        int radio;
        const char *saved;
    } rows[] = {{"as the first start chose it", IDC_TETHER_WWW, "WWW"},
                {"Knock chosen meanwhile", IDC_TETHER_KNOCK, "Knock"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        RemoveSettings();
        HWND window = OpenMainDialog();
        SendMessageA(GetDlgItem(window, row.radio), BM_CLICK, 0, 0);
        SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_NOTIFY, 0);  // "Tell me when the link goes down" off
        EXPECT_EQ(ReadSetting("Special", "Notify"), "0");
        EXPECT_EQ(ReadSetting("Default", "Service"), row.saved);
        EXPECT_EQ(ReadSetting("Default", "Host"), "<absent>") << "the service alone";
        CloseMainDialog();
        window = OpenMainDialog();
        EXPECT_EQ(IsDlgButtonChecked(window, row.radio), BST_CHECKED);
        CloseMainDialog();
    }
}

}  // namespace
