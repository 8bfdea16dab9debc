// A newcomer's first start (no settings file) in the real main window: no host is there that the
// user did not type, the host box says what to type, Go without a host says so and does not go,
// the first probe is of the host typed, at once, and rotation moves among the user's own hosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/window_switches.h"
#include "common/unique_handle.h"
#include "controls/cue_text.h"
#include "probe/probe_core.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

using FirstStartTest = ProgramTest;

constexpr const char kNoHost[] = "No host to probe yet: type one in the Host box (your provider's web site, or any "
                                 "host you can reach), then press Go.";

void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }

HWND HostEdit(HWND window)
{
    COMBOBOXINFO box = {};
    box.cbSize = sizeof box;
    GetComboBoxInfo(GetDlgItem(window, IDC_TETHER_HOST), &box);
    return box.hwndItem;
}

std::string ShownCue(HWND edit)
{
    char cue[200] = {};
    ShownCueText(edit, cue, sizeof cue);
    return cue;
}

// The edit as it is on the screen, painted afresh: the pixels that are not its background.
int InkOf(HWND edit)
{
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    DrainMessages();
    RECT area = {};
    GetClientRect(edit, &area);
    unique_hdc_window screen = GetWindowDc(edit);
    unique_hdc memory(CreateCompatibleDC(screen.get()));
    unique_hbitmap canvas(CreateCompatibleBitmap(screen.get(), area.right, area.bottom));
    {
        unique_select_object selected(memory.get(), canvas.get());
        BitBlt(memory.get(), 0, 0, area.right, area.bottom, screen.get(), 0, 0, SRCCOPY);
    }
    const Picture picture = PixelsOf(canvas.get());
    if (picture.pixels.empty())
        return -1;
    const uint32_t background = picture.pixels.front();  // the corner, inside the margin
    int ink = 0;
    for (uint32_t pixel : picture.pixels)
        ink += pixel != background ? 1 : 0;
    return ink;
}

TEST_F(FirstStartTest, NoHostTheUserDidNotChooseAndResultsSayWhatToDoFirst)
{
    HWND window = OpenMainDialog();
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "");
    EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), std::vector<std::string>{});
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_WWW), BST_CHECKED) << "the service today's hosts answer";
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), kNoHost);
    EXPECT_FALSE(FileExists(SettingsPath())) << "a start writes nothing";

    WriteSettings("[Default]\r\nHost=isp.example\r\nHostList=isp.example;\r\n");
    window = OpenMainDialog();
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "") << "a host to probe: nothing to say";
}

// The cue shows while the box is empty and has no focus, in the box's own words; typing, or the
// caret in the box, takes it away, and it comes back when the box is left empty.
TEST_F(FirstStartTest, TheEmptyHostBoxSaysWhatToType)
{
    HWND window = OpenMainDialog();
    HWND edit = HostEdit(window);
    ASSERT_NE(edit, nullptr);
    auto focus = [&](int id) {
        SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, id)), TRUE);
        DrainMessages();
    };
    const std::vector<std::string> forms = {"your provider's web site or any host you can reach",
                                            "your provider's site or any host you can reach",
                                            "your provider's site, or any host",
                                            "your provider's web site",
                                            "your provider's site",
                                            "a host to probe"};
    struct Row {
        const char *label;
        std::function<void()> act;
        bool cue;
    } rows[] = {
        {"a first start, the caret elsewhere", [&] { focus(IDC_TETHER_INTERVAL); }, true},
        {"the caret in the box", [&] { focus(IDC_TETHER_HOST); }, false},
        {"a host typed", [&] { SetWindowTextA(edit, "isp.example"); }, false},
        {"the box left, with the host", [&] { focus(IDC_TETHER_INTERVAL); }, false},
        {"the host taken out again", [&] { SetWindowTextA(edit, ""); }, true},
        {"a host chosen from the list",
         [&] {
             SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("isp.example"));
             SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_SETCURSEL, 0, 0);
         },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        row.act();
        const std::string cue = ShownCue(edit);
        if (row.cue) {
            EXPECT_NE(std::find(forms.begin(), forms.end(), cue), forms.end()) << "\"" << cue << "\"";
            EXPECT_GT(InkOf(edit), 0) << "drawn in the box";
        } else {
            EXPECT_EQ(cue, "");
        }
        if (!row.cue && ControlText(window, IDC_TETHER_HOST).empty()) {
            HideCaret(edit);
            EXPECT_EQ(InkOf(edit), 0) << "nothing drawn in the empty box";
            ShowCaret(edit);
        }
    }
}

// Go with no host, however it comes: Results says so, nothing runs and nothing is saved; the host
// typed afterwards goes.
TEST_F(FirstStartTest, GoWithNoHostSaysSoAndDoesNotGo)
{
    struct Row {
        const char *label;
        const char *file;  // nullptr: no settings file
        std::function<void(HWND)> go;
    } rows[] = {
        {"the Go button", nullptr, [](HWND window) { Command(window, IDC_TETHER_GO); }},
        {"a second start's /go", nullptr,
         [](HWND window) { SendMessageA(window, SwitchMessage(), static_cast<WPARAM>(Switch::Go), 0); }},
        {"blanks and dots typed", nullptr,
         [](HWND window) {
             SetDlgItemTextA(window, IDC_TETHER_HOST, " . ");
             Command(window, IDC_TETHER_GO);
         }},
        {"Auto start with no host", "[Default]\r\nAutoStart=1\r\n", [](HWND) {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        RemoveSettings();
        if (row.file != nullptr)
            WriteSettings(row.file);
        HWND window = OpenMainDialog();
        if (row.file == nullptr)
            SetDlgItemTextA(window, IDC_TETHER_RESULTS, "");  // said by the Go, not by the start
        row.go(window);
        MSG tick;
        EXPECT_FALSE(PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "no first tick posted";
        DrainMessages();
        EXPECT_FALSE(App.core.Probing());
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_STOP)));
        EXPECT_EQ(App.probeTimer, 0u) << "no tick started";
        EXPECT_EQ(App.core.counters.SentCount, 0);
        EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), kNoHost);
        EXPECT_EQ(ReadSetting("Default", "Interval"), "<absent>") << "nothing saved";
        EXPECT_EQ(GetFocus(), HostEdit(window)) << "the caret where the host goes";

        SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
        ASSERT_TRUE(GoAndItsProbe(window)) << "a host typed: Go goes, and probes at once";
        EXPECT_TRUE(App.core.Probing());
        EXPECT_EQ(std::string(App.core.state.targetHost), "127.0.0.1");
        Command(window, IDC_TETHER_STOP);
        CloseMainDialog();
    }
}

// The first probe is of the host typed, with WWW, at Go; rotation (on by default) finds only the
// user's own hosts to move among, and with one host stays on it.
TEST_F(FirstStartTest, RotationMovesAmongTheUsersOwnHostsOnly)
{
    HWND window = OpenMainDialogWithHost("127.0.0.1");
    ASSERT_EQ(App.settings.RotateHosts, 1);
    App.settings.StopErrorCount = 100;  // every probe refused: no failure Stop meanwhile
    ASSERT_TRUE(GoAndItsProbe(window));
    EXPECT_EQ(App.core.history.Newest(0).service, static_cast<uint8_t>(Service::WWW));
    EXPECT_STREQ(App.core.history.Newest(0).host, "127.0.0.1");
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "127.0.0.1") << "refused, and rotated: to itself";
    EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), std::vector<std::string>{"127.0.0.1"});
    std::vector<std::string> probed;
    SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("127.0.0.2"));
    for (int probe = 0; probe < 4; ++probe) {
        ASSERT_TRUE(ProbeOnce(window));
        probed.push_back(App.core.history.Newest(0).host);
    }
    EXPECT_EQ(probed, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.2"}));
    Command(window, IDC_TETHER_STOP);
}

}  // namespace
