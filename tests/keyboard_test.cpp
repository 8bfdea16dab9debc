// The program by keyboard: the main window's buttons at their Alt keys (said in their tips), F1 for
// the help, the system menu's underlined letters, the option dialogs' tab order, and the restart
// warning as a window of its own for the task switcher. Keys go through the dialog manager as the
// modal loops hand them on.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/restart_warning.h"
#include "buttons/button_list.h"
#include "controls/control_tips.h"
#include "history/history_window.h"
#include "options/special_options.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

namespace {

using KeyboardTest = ProgramTest;

// Presses keys in the real windows and checks where the focus lands, which control acts and what
// the test log in Seen recorded. Many of the tests walk a table whose rows each open the main
// dialog afresh, place the focus, press a key, check and close again, so no row sees another's
// state. Option dialogs are mostly opened modeless, which leaves the message loop to the test. The
// focus is moved here by WM_NEXTDLGCTL, the dialog manager's own way, which moves the default
// button along with it; tests that want the focus without that call SetFocus.
void FocusControl(HWND dialog, int id)
{
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

// A call counts wherever it stands in the log, so a test clears Seen.help before the step it wants
// to judge.
bool HelpOpened(UINT command)
{
    for (const SeamLog::HelpCall &call : Seen.help)
        if (call.command == command)
            return true;
    return false;
}

// The control a focus belongs to: a combo box's field is its combo box.
int FocusedControl(HWND dialog)
{
    HWND focus = GetFocus();
    // Climbs until the window is a direct child of the dialog: from a combo box's edit field it
    // takes one step, to the combo box. With no focus, or one outside the dialog, it runs out of
    // parents and the answer is 0.
    while (focus != nullptr && GetParent(focus) != dialog)
        focus = GetParent(focus);
    return focus != nullptr ? GetDlgCtrlID(focus) : 0;
}

// The letter after the one "&" of a text, in upper case; 0 when it has none.
char UnderlinedLetter(const std::string &text)
{
    // Only the first ampersand is looked at, and one at the very end of the text names no letter.
    // "Trace ro&ute..." gives U.
    size_t at = text.find('&');
    // toupper takes only values of an unsigned char, so a character above 127 must not reach it as
    // a negative number.
    return at != std::string::npos && at + 1 < text.size()
        ? static_cast<char>(toupper(static_cast<unsigned char>(text[at + 1])))
        : 0;
}

// A key pressed and let go at the keyboard itself (F1 becomes a help request only as the system
// reads a key from the keyboard, never from a posted message).
void TypeKey(WORD key)
{
    // Zeroed first, so that the flags of the first stroke stay 0, a press; only the second is
    // marked as the release.
    INPUT strokes[2] = {};
    for (INPUT &stroke : strokes) {
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
    }
    strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // The strokes go to whichever window has the keyboard, so callers bring theirs to the
    // foreground first.
    SendInput(2, strokes, sizeof(INPUT));
}

// The messages the typed key brings, handed on as the main window's modal loop hands them, until
// done or the deadline.
bool HandOnUntil(HWND dialog, const std::function<bool()> &done, DWORD timeoutMs = 3000)
{
    DWORD deadline = GetTickCount() + timeoutMs;
    while (!done()) {
        // The signed difference holds when the 32-bit tick count wraps. With a deadline of 0x100
        // just after the wrap and a count of 0xFFFFFF00 before it, the difference is -512, not yet
        // due.
        if (static_cast<LONG>(GetTickCount() - deadline) >= 0)
            return false;
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Waits for input for at most 50 ms, so that done and the deadline are asked again
            // even when no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        // A message the dialog manager has used must not be dispatched again; what it leaves goes
        // the ordinary way.
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return true;
}

}  // namespace

TEST_F(KeyboardTest, AltLettersPressTheButtonsThatAreOn)
{
    // A row's before sets the focus and, where needed, starts probing. Its check runs while the
    // window is still there to ask, ahead of CloseMainDialog.
    struct Row {
        const char *label;
        std::function<void(HWND)> before;
        char letter;
        std::function<void(HWND)> check;
    } rows[] = {
        {"Alt+G from the host box presses Go", [](HWND window) { FocusControl(window, IDC_TETHER_HOST); }, 'g',
         [](HWND) { EXPECT_TRUE(App.core.Probing()); }},
        {"Alt+S presses Stop while probing",
         [](HWND window) {
             SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
             FocusControl(window, IDC_TETHER_INTERVAL);
         },
         's', [](HWND) { EXPECT_FALSE(App.core.Probing()); }},
        {"Alt+H presses Help", [](HWND window) { FocusControl(window, IDC_TETHER_AUTOSTART); }, 'h',
         [](HWND) { EXPECT_TRUE(HelpOpened(HELP_CONTENTS)); }},
        {"Alt+X presses Exit", [](HWND window) { FocusControl(window, IDC_TETHER_GO); }, 'x',
         [](HWND window) {
             EXPECT_TRUE(HelpOpened(HELP_QUIT)) << "Exit closed the help";
             EXPECT_FALSE(IsWindowVisible(window)) << "the dialog ended";
         }},
        {"Alt+G while probing: Go is off and its key does nothing",
         [](HWND window) {
             SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
             DrainMessages();  // Go's tick and its probe
             // A mark put in by hand once the first probe is done. A second Go that took effect
             // would start the counts again and change it.
             App.core.counters.SentCount = 3;
             FocusControl(window, IDC_TETHER_HOST);
         },
         'g',
         [](HWND) {
             EXPECT_TRUE(App.core.Probing());
             EXPECT_EQ(App.core.counters.SentCount, 3) << "no new session";
         }},
        {"Alt+S while stopped: Stop is off and its key does nothing",
         [](HWND window) { FocusControl(window, IDC_TETHER_HOST); }, 's',
         [](HWND window) {
             EXPECT_FALSE(App.core.Probing());
             // The key for a disabled button is passed over in silence as well as without effect.
             EXPECT_EQ(Seen.beeps, 0);
             EXPECT_TRUE(IsWindowVisible(window));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        HWND window = OpenMainDialogWithHost();
        Seen.help.clear();
        row.before(window);
        // Reset after the row's setup, so that only beeps caused by the key are counted.
        Seen.beeps = 0;
        PressAltLetter(window, row.letter);
        row.check(window);
        CloseMainDialog();
    }
}

// The tips are made when the pointer first moves over one of the four buttons or the keyboard first
// reaches one, not at the start, nor for the pointer over another control.
TEST_F(KeyboardTest, TheButtonsTipsAreMadeWhenFirstWanted)
{
    struct Row {
        const char *label;
        std::function<void(HWND)> act;
        bool made;
    } rows[] = {
        {"nothing but the start", [](HWND) {}, false},
        {"the pointer over the host field",
         [](HWND window) { SendMessageA(GetDlgItem(window, IDC_TETHER_HOST), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2)); },
         false},
        {"the pointer over Exit",
         [](HWND window) { SendMessageA(GetDlgItem(window, IDC_TETHER_EXIT), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2)); },
         true},
        {"the keyboard reaching Help",
         [](HWND window) {
             SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_TETHER_HELP)), TRUE);
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        HWND window = OpenMainDialog();
        row.act(window);
        char tip[80] = {};
        // Go's tip is read in every row, even where the pointer was over Exit or the focus went to
        // Help: the first need for one button's tip makes those of the others too. The zeroed
        // buffer stands for no tip.
        ReadControlTip(window, IDC_TETHER_GO, tip, sizeof tip);
        EXPECT_STREQ(tip, row.made ? "Start probing (Alt+G)" : "");
        CloseMainDialog();
    }
}

// The pointer resting on a button shows its tip, made as the pointer came.
TEST_F(KeyboardTest, ThePointerRestingOnAButtonShowsItsTip)
{
    HWND window = OpenMainDialog();
    // A tooltip by default shows only while the window that owns it is active, so the dialog has
    // to be visible and in front.
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    HWND go = GetDlgItem(window, IDC_TETHER_GO);
    RECT area = {};
    GetWindowRect(go, &area);
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    // The same middle as above, counted from the button's own corner, as WM_MOUSEMOVE wants it.
    // For a button from 100 to 175 across, the pointer goes to 137 on the screen and the message
    // says 37.
    POINT inside = {(area.right - area.left) / 2, (area.bottom - area.top) / 2};
    SendMessageA(go, WM_MOUSEMOVE, 0, MAKELPARAM(inside.x, inside.y));
    auto shownTip = [&] {
        // Tooltips are top-level windows, and other programs have theirs too, so each one found is
        // tested for this dialog as its owner. Passing the last one found makes the search go on
        // from there.
        for (HWND tip = FindWindowExA(nullptr, nullptr, "tooltips_class32", nullptr); tip != nullptr;
             tip = FindWindowExA(nullptr, tip, "tooltips_class32", nullptr))
            if (GetWindow(tip, GW_OWNER) == window && IsWindowVisible(tip))
                return true;
        return false;
    };
    // The tip appears only after the pointer has rested for a while, so messages are pumped for up
    // to five seconds.
    EXPECT_TRUE(PumpUntil(shownTip, 5000)) << "no tip shown for the pointer resting on Go";
    // Takes the pointer off the button, so that it is not left resting there for the tests that
    // follow.
    SetCursorPos(0, 0);
    CloseMainDialog();
}

TEST_F(KeyboardTest, TheButtonsTipsSayTheirKeys)
{
    HWND window = OpenMainDialog();
    struct Row {
        int id;
        const char *tip;
    } rows[] = {
        {IDC_TETHER_GO, "Start probing (Alt+G)"},
        {IDC_TETHER_STOP, "Stop probing (Alt+S)"},
        {IDC_TETHER_EXIT, "End TetherPro32 (Alt+X)"},
        {IDC_TETHER_HELP, "Open the help (F1 or Alt+H)"},
    };
    // One move over Go is enough for all four rows, since the tips are made together.
    SendMessageA(GetDlgItem(window, IDC_TETHER_GO), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));  // made when wanted
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tip);
        char tip[80] = {};
        ReadControlTip(window, row.id, tip, sizeof tip);
        EXPECT_STREQ(tip, row.tip);
        // The key the tip says is the caption's underlined letter, which the dialog manager presses.
        std::string said = std::string("Alt+") + UnderlinedLetter(ControlText(window, row.id));
        EXPECT_NE(std::string(tip).find(said), std::string::npos) << ControlText(window, row.id);
    }
}

TEST_F(KeyboardTest, F1OpensTheHelpFromWhereverTheFocusIs)
{
    for (int id : {IDC_TETHER_GO, IDC_TETHER_HOST, IDC_TETHER_INTERVAL, IDC_TETHER_KNOCK}) {
        SCOPED_TRACE("focus on control " + std::to_string(id));
        HWND window = OpenMainDialog();
        // TypeKey works at the system's keyboard, so without this F1 could go to another window.
        SetForegroundWindow(window);
        FocusControl(window, id);
        Seen.help.clear();
        TypeKey(VK_F1);
        EXPECT_TRUE(HandOnUntil(window, [] { return !Seen.help.empty(); }));
        // Exactly one call: a key answered both by the focused control and by the dialog would log
        // two. The assertion also guards the index below.
        ASSERT_EQ(Seen.help.size(), 1u);
        EXPECT_EQ(Seen.help[0].command, static_cast<UINT>(HELP_CONTENTS));
        EXPECT_EQ(Seen.help[0].file, "TETHER.HLP");
        CloseMainDialog();
    }
}

// The option dialogs have no Help button of their own: F1 there opens the program's help.
TEST_F(KeyboardTest, F1InAnOptionDialogOpensTheHelp)
{
    for (UINT command : {static_cast<UINT>(IDM_TETHER_SPECIAL), static_cast<UINT>(IDM_TETHER_BUTTONS)}) {
        SCOPED_TRACE(command == IDM_TETHER_SPECIAL ? "Tether Pro Options" : "Program Buttons to Press");
        OpenMainDialog();
        Seen.help.clear();
        // The callback is asked again and again while the dialog runs. Without this flag each turn
        // would type another F1, and the single help call expected below could become several.
        bool pressed = false;
        EXPECT_TRUE(RunModalFromMainWindow(
            command,
            [&](HWND dialog) {
                if (!pressed) {
                    pressed = true;
                    SetForegroundWindow(dialog);
                    TypeKey(VK_F1);
                    // False keeps the dialog open. It is the modal loop that must take the key off
                    // the queue, so the help can be logged only after this returns.
                    return false;  // the dialog's own loop hands the key on
                }
                return !Seen.help.empty();
            },
            IDCANCEL, 3000));
        ASSERT_EQ(Seen.help.size(), 1u);
        EXPECT_EQ(Seen.help[0].command, static_cast<UINT>(HELP_CONTENTS));
        CloseMainDialog();
    }
}

TEST_F(KeyboardTest, SystemMenuItemsHaveTheirLettersAndDotsWhereTheyOpenAWindow)
{
    HWND window = OpenMainDialog();
    HMENU menu = GetSystemMenu(window, FALSE);
    // The three dots mark the items that open a window; the items that are only switched on and
    // off have none.
    struct Row {
        int id;
        const char *text;
    } rows[] = {
        {IDM_TETHER_SPECIAL, "Tether Pro &Options..."},
        {IDM_TETHER_BUTTONS, "Program &Buttons to Press..."},
        {IDM_TETHER_STARTWITHWINDOWS, "Start with &Windows"},
        {IDM_TETHER_HISTORY, "Probe &History..."},
        {IDM_TETHER_TRACE, "Trace ro&ute..."},
        {IDM_TETHER_KEEPAWAKE, "&Keep computer awake while probing"},
        {IDM_TETHER_NOTIFY, "&Tell me when the link goes down"},
    };
    for (const Row &row : rows) {
        char text[80] = {};
        GetMenuStringA(menu, static_cast<UINT>(row.id), text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, row.text) << "item " << row.id;
    }
    // No two items of the whole menu, the platform's own among them, share a letter.
    std::string letters;
    // Goes by position, as the platform's own items are not in the table above. A separator has no
    // text, so its letter is 0 and it is passed over.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[80] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        char letter = UnderlinedLetter(text);
        if (letter == 0)
            continue;
        // A new item has to take a letter still free in the whole menu: the route item uses U, for
        // instance, since T belongs to "&Tell me when the link goes down".
        EXPECT_EQ(letters.find(letter), std::string::npos) << "the letter " << letter << " of \"" << text << "\"";
        letters += letter;
    }
}

TEST_F(KeyboardTest, OptionDialogsTabInTheOrderSeen)
{
    struct Row {
        const char *label;
        const char *settings;
        const char *templateName;
        DLGPROC procedure;
        std::vector<int> enable;  // controls the dialog opens disabled, turned on to be in the order
        std::vector<int> order;
    };
    // The dialogs get its address, not a copy, so it is declared outside the loop and outlives
    // each of them.
    SpecialOptionsChoice choice{1, 3};
    // The two actions of Tether Pro Options share one tab stop, and the program's path is a stop
    // only while it is enabled. That is why the first row lists ten controls and the next two list
    // nine.
    const Row rows[] = {
        {"Tether Pro Options: the left pane from the top, the right pane, OK, Cancel",
         "[Special]\r\nRunProgramOnError=1\r\nRebootOnError=0\r\n",
         "PROCFG",
         SpecialOptionsDialogProc,
         {},
         {IDC_PROCFG_STOPCOUNT, IDC_PROCFG_RUNPROGRAM, IDC_PROCFG_PROGRAMPATH, IDC_PROCFG_CODES, IDC_PROCFG_ADDCODE,
          IDC_PROCFG_DELCODE, IDC_PROCFG_ROTATE, IDC_PROCFG_IPPATH, IDOK, IDCANCEL}},
        {"Tether Pro Options with neither action checked: the pair of them at its first, the program's path off",
         "[Special]\r\nRunProgramOnError=0\r\nRebootOnError=0\r\n",
         "PROCFG",
         SpecialOptionsDialogProc,
         {},
         {IDC_PROCFG_STOPCOUNT, IDC_PROCFG_REBOOT, IDC_PROCFG_CODES, IDC_PROCFG_ADDCODE, IDC_PROCFG_DELCODE,
          IDC_PROCFG_ROTATE, IDC_PROCFG_IPPATH, IDOK, IDCANCEL}},
        {"Tether Pro Options with the restart checked: the pair of them at the checked one",
         "[Special]\r\nRunProgramOnError=0\r\nRebootOnError=1\r\n",
         "PROCFG",
         SpecialOptionsDialogProc,
         {},
         {IDC_PROCFG_STOPCOUNT, IDC_PROCFG_REBOOT, IDC_PROCFG_CODES, IDC_PROCFG_ADDCODE, IDC_PROCFG_DELCODE,
          IDC_PROCFG_ROTATE, IDC_PROCFG_IPPATH, IDOK, IDCANCEL}},
        {"Program Buttons to Press: line by line from the top",
         "",
         "ENUMWINS",
         ButtonListDialogProc,
         {IDC_ENUMWINS_SCANCHILDREN, IDC_ENUMWINS_CHILDREN},
         {IDC_ENUMWINS_SCANWINDOWS, IDC_ENUMWINS_SCANCHILDREN, IDC_ENUMWINS_WINDOWS, IDC_ENUMWINS_CHILDREN,
          IDC_ENUMWINS_BUTTONS, IDC_ENUMWINS_ADD, IDC_ENUMWINS_DELETE, IDOK, IDCANCEL}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Written before the main dialog opens, because the settings are read at the start.
        WriteSettings(row.settings);
        OpenMainDialog();
        HWND dialog = OpenModeless(row.templateName, row.procedure, reinterpret_cast<LPARAM>(&choice));
        ASSERT_NE(dialog, nullptr);
        // Tab passes over disabled controls, so without this the row's extra two would be missing
        // from the walk.
        for (int id : row.enable)
            EnableWindow(GetDlgItem(dialog, id), TRUE);
        EXPECT_EQ(FocusedControl(dialog), row.order[0]) << "the focus starts at the first control seen";
        // The check above does not end the test when it fails, so the focus is put at the first
        // control in any case and the walk starts from a known place.
        FocusControl(dialog, row.order[0]);
        std::vector<int> seen = {FocusedControl(dialog)};
        // One Tab for each control brings the focus back to where it began. Ten controls give ten
        // Tabs and eleven entries, the last equal to the first, so a stop that is missing or extra
        // shifts the list.
        for (size_t i = 0; i < row.order.size(); ++i) {
            PressKey(dialog, VK_TAB);
            seen.push_back(FocusedControl(dialog));
        }
        std::vector<int> expected = row.order;
        expected.push_back(row.order[0]);  // and round again
        EXPECT_EQ(seen, expected);
        CloseModeless(dialog);
        CloseMainDialog();
    }
}

// Each labelled control of Tether Pro Options at its underlined letter, from wherever the focus is:
// a label's letter takes the focus to the control it names, a radio's or a check box's presses it.
TEST_F(KeyboardTest, TetherProOptionsHasAnAltKeyForEachLabelledControl)
{
    // Passed to each dialog by address, so it has to live as long as the whole loop.
    SpecialOptionsChoice choice{1, 3};
    struct Row {
        const char *label;
        const char *settings;
        char letter;
        int focus;  // where the focus goes
        std::function<void(HWND)> check;
    };
    // For the rows where the place of the focus is all there is to check.
    const auto nothingElse = [](HWND) {};
    const Row rows[] = {
        {"Alt+E: the errors before action", "", 'e', IDC_PROCFG_STOPCOUNT, nothingElse},
        {"Alt+R: Restart on Errors, chosen", "", 'r', IDC_PROCFG_REBOOT,
         [](HWND dialog) {
             // Choosing the restart also has to turn off the path, which belongs to the other
             // action.
             EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PROCFG_REBOOT, BM_GETCHECK, 0, 0), BST_CHECKED);
             EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROCFG_PROGRAMPATH)));
         }},
        {"Alt+U: Run Program on Errors, chosen, its program's path on", "", 'u', IDC_PROCFG_RUNPROGRAM,
         [](HWND dialog) {
             EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PROCFG_RUNPROGRAM, BM_GETCHECK, 0, 0), BST_CHECKED);
             // The two actions exclude each other, so choosing this one clears the restart.
             EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PROCFG_REBOOT, BM_GETCHECK, 0, 0), BST_UNCHECKED);
             EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROCFG_PROGRAMPATH)));
         }},
        {"Alt+P: the program to execute, while that action is chosen", "[Special]\r\nRunProgramOnError=1\r\n", 'p',
         IDC_PROCFG_PROGRAMPATH, nothingElse},
        {"Alt+P while no program is to run: its label is off, and the focus stays", "", 'p', IDOK,
         [](HWND dialog) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROCFG_PROGRAMLABEL))); }},
        {"Alt+A: the errors to act upon", "", 'a', IDC_PROCFG_CODES, nothingElse},
        {"Alt+H: Rotate Hosts, turned off", "", 'h', IDC_PROCFG_ROTATE,
         [](HWND dialog) {
             // With an empty settings file the box opens checked, so the one press by its letter
             // leaves it off.
             EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PROCFG_ROTATE, BM_GETCHECK, 0, 0), BST_UNCHECKED);
         }},
        {"Alt+M: the path for the IP file", "", 'm', IDC_PROCFG_IPPATH, nothingElse},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        WriteSettings(row.settings);
        OpenMainDialog();
        HWND dialog = OpenModeless("PROCFG", SpecialOptionsDialogProc, reinterpret_cast<LPARAM>(&choice));
        ASSERT_NE(dialog, nullptr);
        // OK is not the target of any letter here, so a focus found elsewhere was moved by the
        // key, and the row whose label is off can show that it stayed.
        FocusControl(dialog, IDOK);
        PressAltLetter(dialog, row.letter);
        EXPECT_EQ(FocusedControl(dialog), row.focus);
        row.check(dialog);
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
        CloseModeless(dialog);
        CloseMainDialog();
    }
    // No two controls share a letter.
    std::string letters;
    // Reads the template in the resources and not the open dialog, so the letters are found
    // whatever is enabled at the time.
    for (const TemplateItem &item : LoadDialogTemplate("PROCFG").items) {
        char letter = UnderlinedLetter(item.text);
        if (letter == 0)
            continue;
        EXPECT_EQ(letters.find(letter), std::string::npos) << "the letter " << letter << " of \"" << item.text << "\"";
        letters += letter;
    }
    // Pins the letters in the order of the template's items, so moving a control changes this text
    // too. The seven letters are those the rows above press; a new one needs a row as well.
    EXPECT_EQ(letters, "ERUPAHM");
}

// Enter presses the focused push button, whether Tab, a click or the dialog's opening put the
// focus there; on a field it is OK, as before.
TEST_F(KeyboardTest, EnterPressesTheFocusedButtonHoweverItGotTheFocus)
{
    // Shared by the rows through its address, and so kept outside the loop.
    SpecialOptionsChoice choice{1, 3};
    struct Row {
        const char *label;
        const char *templateName;
        DLGPROC procedure;
        std::function<void(HWND)> before;  // puts the focus where the row says
        std::function<void(HWND)> check;
    };
    // The rows capture this by reference, which holds because it lives until the end of the test.
    const auto stillOpen = [](HWND dialog) { EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open"; };
    const Row rows[] = {
        {"Program Buttons to Press as it opens: Scan Windows has the focus, and Enter scans", "ENUMWINS",
         ButtonListDialogProc, [](HWND dialog) { ASSERT_EQ(FocusedControl(dialog), IDC_ENUMWINS_SCANWINDOWS); },
         [&](HWND dialog) {
             stillOpen(dialog);
             EXPECT_FALSE(ComboItems(dialog, IDC_ENUMWINS_WINDOWS).empty()) << "the windows listed";
             EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_ENUMWINS_SCANCHILDREN)));
         }},
        {"Program Buttons to Press, Scan Children clicked into the focus: Enter lists the children", "ENUMWINS",
         ButtonListDialogProc,
         [](HWND dialog) {
             // The list of windows is empty until a scan fills it, and the main window has to be
             // chosen from it before its children can be listed.
             Click(dialog, IDC_ENUMWINS_SCANWINDOWS);
             char title[100] = {};
             GetWindowTextA(App.window, title, sizeof title);
             // A start of -1 searches the list from its top, and the whole title has to match, so
             // a window whose title only begins the same way is not taken.
             LRESULT main = SendDlgItemMessageA(dialog, IDC_ENUMWINS_WINDOWS, CB_FINDSTRINGEXACT,
                                                static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(title));
             ASSERT_NE(main, CB_ERR) << title;
             SendDlgItemMessageA(dialog, IDC_ENUMWINS_WINDOWS, CB_SETCURSEL, static_cast<WPARAM>(main), 0);
             // SetFocus moves the focus but not the default button, which WM_NEXTDLGCTL would move
             // as well. Enter normally presses the default button, so this is the case where the
             // wrong one could answer.
             SetFocus(GetDlgItem(dialog, IDC_ENUMWINS_SCANCHILDREN));  // as a click leaves it
         },
         [&](HWND dialog) {
             stillOpen(dialog);
             EXPECT_FALSE(ComboItems(dialog, IDC_ENUMWINS_CHILDREN).empty()) << "the main window's controls listed";
         }},
        {"Program Buttons to Press, ADD A BUTTON: Enter adds the typed one", "ENUMWINS", ButtonListDialogProc,
         [](HWND dialog) {
             // Both names are typed and need not belong to any open window: adding takes the text
             // of the fields.
             SetDlgItemTextA(dialog, IDC_ENUMWINS_WINDOWS, "Some window");
             SetDlgItemTextA(dialog, IDC_ENUMWINS_CHILDREN, "OK");
             SetFocus(GetDlgItem(dialog, IDC_ENUMWINS_ADD));
         },
         [&](HWND dialog) {
             stillOpen(dialog);
             // The settings were emptied for the row, so the list starts with nothing and the
             // added button is its only entry.
             EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS).size(), 1u);
         }},
        {"Program Buttons to Press, on a field: Enter is OK, and the dialog ends", "ENUMWINS", ButtonListDialogProc,
         [](HWND dialog) { SetFocus(GetDlgItem(dialog, IDC_ENUMWINS_BUTTONS)); },
         [](HWND dialog) { EXPECT_FALSE(IsWindowVisible(dialog)); }},
        {"Tether Pro Options, the + beside the codes: Enter adds the typed code", "PROCFG", SpecialOptionsDialogProc,
         [](HWND dialog) {
             SetDlgItemTextA(dialog, IDC_PROCFG_CODES, "10061");
             SetFocus(GetDlgItem(dialog, IDC_PROCFG_ADDCODE));
         },
         [&](HWND dialog) {
             stillOpen(dialog);
             const std::vector<std::string> codes = ComboItems(dialog, IDC_PROCFG_CODES);
             // Looked for among the others, since the list of codes may hold more than the one
             // just typed.
             EXPECT_NE(std::find(codes.begin(), codes.end(), "10061"), codes.end());
         }},
        {"Tether Pro Options, on a field after a button had the focus: Enter is OK", "PROCFG", SpecialOptionsDialogProc,
         [](HWND dialog) {
             SetFocus(GetDlgItem(dialog, IDC_PROCFG_ADDCODE));
             // The button had the focus first and must leave nothing behind: if it stayed the
             // default, Enter would add a code and the dialog would not end.
             FocusControl(dialog, IDC_PROCFG_STOPCOUNT);
         },
         [](HWND dialog) { EXPECT_FALSE(IsWindowVisible(dialog)); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Rows that add a button or a code start from empty settings, so an entry kept from an
        // earlier row cannot pass for the new one.
        WriteSettings("");
        OpenMainDialog();
        HWND dialog = OpenModeless(row.templateName, row.procedure, reinterpret_cast<LPARAM>(&choice));
        ASSERT_NE(dialog, nullptr);
        row.before(dialog);
        PressKey(dialog, VK_RETURN);
        row.check(dialog);
        CloseModeless(dialog);
        CloseMainDialog();
    }
}

// Probe History's "Show:" at its underlined letter, Alt+W: the span's choice, from wherever the
// focus is in the window, as the main window's modal loop hands the key on.
TEST_F(KeyboardTest, AltWInProbeHistoryGoesToTheSpanChoice)
{
    OpenMainDialog();
    SendMessageA(App.window, WM_SYSCOMMAND, IDM_TETHER_HISTORY, 0);
    HWND history = ProbeHistoryWindow();
    ASSERT_NE(history, nullptr);
    // The window is searched by class, which finds its first combo box; the rows take this as the
    // span's choice.
    HWND choice = FindWindowExA(history, nullptr, "ComboBox", nullptr);
    ASSERT_NE(choice, nullptr);
    struct Row {
        const char *label;
        int from;
    } rows[] = {
        {"from the list of probes", kProbeHistoryProbeList},
        {"from the list of outages", kProbeHistoryOutageList},
        {"from the span's choice itself", GetDlgCtrlID(choice)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Set anew for each row, because the row before has left the focus on the choice.
        SetFocus(GetDlgItem(history, row.from));
        // The key is handed to the main window and not to the history window, since it is the main
        // dialog's loop that meets it first.
        PressAltLetter(App.window, 'w');
        // Compared with the combo box itself, without the climb of FocusedControl, so the focus
        // has to be on the box and not on a field inside it.
        EXPECT_EQ(GetFocus(), choice);
    }
    // The history window is closed before the main window it was opened from.
    CloseProbeHistory();
    CloseMainDialog();
}

// Windows puts a shown window without an owner, not a tool window, in the task switcher; a window
// marked as an application's window goes there whatever else it is.
TEST_F(KeyboardTest, TheRestartWarningIsAWindowOfItsOwnForTheTaskSwitcher)
{
    OpenMainDialog();
    ASSERT_TRUE(ShowRestartWarning(App, "Testing the keyboard."));
    HWND warning = RestartWarningWindow();
    ASSERT_NE(warning, nullptr);
    LONG extended = GetWindowLongA(warning, GWL_EXSTYLE);
    // These checks cover both ways into the task switcher: the application mark, and having no
    // owner and no tool window style. The window must be visible too, as a hidden one is not
    // listed.
    EXPECT_TRUE(extended & WS_EX_APPWINDOW);
    EXPECT_FALSE(extended & WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(warning, GW_OWNER), nullptr);
    EXPECT_TRUE(IsWindowVisible(warning));
    // A warning that took the focus to this button would let an Enter or a space typed for
    // something else press it.
    EXPECT_NE(GetFocus(), GetDlgItem(warning, IDC_RESTARTWARN_NOW)) << "shown without taking the keyboard";
    // Taken down here so that the warning is not still up when the next test starts.
    WithdrawRestartWarning();
}
