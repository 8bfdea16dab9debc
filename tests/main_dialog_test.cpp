// The main window from its real template: layout, initialisation, the commands, the tray icon.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/program_identity.h"
#include "controls/help_viewer.h"
#include "app/main_dialog.h"
#include "app/window_switches.h"
#include "app/tray.h"
#include "app/start_with_windows.h"
#include "app/startup.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/probe_state.h"
#include "probe/window_title.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

using MainWindowTest = ProgramTest;

// Drives the main dialog as a user, a timer, the tray or another start of the program would, then
// reads back the controls, App's state, the settings file and the calls recorded in Seen. Settings
// are written before a window is opened, because the dialog takes them at initialisation, and
// table rows that change them open and close a window of their own. Work that the program posts to
// itself shows after the queue is drained or pumped. A few tests go past the recorders to the
// shell's tray, a modal run of the dialog or the registry's Run key.
void SetHostList(HWND window, const std::vector<std::string> &entries)
{
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    for (const std::string &entry : entries)
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

// The notification code in the high word and the lParam are both 0, as for a menu command.
// SendMessage returns after the handler has run, so a test can check the result on its next line;
// what the handler posts still waits in the queue.
void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST_F(MainWindowTest, LayoutTitleAndSystemMenu)
{
    HWND window = OpenMainDialog();
    EXPECT_EQ(ClassOf(window), "TetherPro");
    char title[128] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "TetherPro32 v3.1");
    // The description comes from the Winsock in use and differs between systems, so the control is
    // compared with the data the program holds and not with a fixed text.
    EXPECT_EQ(ControlText(window, IDC_TETHER_WINSOCK), App.wsaData.szDescription);
    LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);

    // Captions are compared exactly, down to the blank at the end of "Auto start ". Hidden
    // controls are listed too: they must exist in the template although the user does not see
    // them.
    struct Control {
        int id;
        const char *className;
        const char *caption;  // nullptr: not checked
        bool visible;
    } controls[] = {
        {IDC_TETHER_KNOCK, "BorRadio", "Knock", true},
        {IDC_TETHER_DAYTIME, "BorRadio", "DayTime", true},
        {IDC_TETHER_TIME, "BorRadio", "Time", true},
        {IDC_TETHER_WWW, "BorRadio", "WWW", true},
        {IDC_TETHER_QUOTE, "BorRadio", "Quote", false},
        {IDC_TETHER_FINGER, "BorRadio", "Finger", false},
        {IDC_TETHER_USERS, "BorRadio", "Users", false},
        {IDC_TETHER_HOST, "ComboBox", nullptr, true},
        {IDC_TETHER_ADDHOST, "Button", "+", true},
        {IDC_TETHER_DELHOST, "Button", "--", true},
        {IDC_TETHER_INTERVAL, "Edit", nullptr, true},
        {IDC_TETHER_TZLABEL, "Static", "TimeZone", false},
        {IDC_TETHER_USERLABEL, "Static", "User", false},
        {IDC_TETHER_AUTOSTART, "BorCheck", "Auto start ", true},
        {IDC_TETHER_AUTOSTOP, "BorCheck", "Autostop", true},
        {IDC_TETHER_RATELABEL, "Static", "Rate", true},
        {IDC_TETHER_GOMINLABEL, "Static", "Minimize", true},
        {IDC_TETHER_ALARMLABEL, "Static", "Alarm", true},
        {IDC_TETHER_STOPLABEL, "Static", "Stop", true},
        {IDC_TETHER_GO, "BorBtn", "&Go", true},
        {IDC_TETHER_STOP, "BorBtn", "&Stop", true},
        {IDC_TETHER_EXIT, "BorBtn", "E&xit", true},
        {IDC_TETHER_HELP, "BorBtn", "&Help", true},
        {IDC_TETHER_SENT, "Static", "0", true},
        {IDC_TETHER_RECEIVED, "Static", "0", true},
        {IDC_TETHER_ONLINETIME, "Static", "0", true},
        {IDC_TETHER_CHARGELABEL, "Static", "Online Charge", true},
        // A first start: no host yet, and Results says what to do first.
        {IDC_TETHER_RESULTS, "Static",
         "No host to probe yet: type one in the Host box (your provider's web site, or any "
         "host you can reach), then press Go.",
         true},
    };
    for (const Control &control : controls) {
        HWND item = GetDlgItem(window, control.id);
        ASSERT_NE(item, nullptr) << "control " << control.id;
        // Windows matches class names without regard to case, and a class may report another
        // spelling than the one listed here, so the comparison ignores case.
        EXPECT_EQ(lstrcmpiA(ClassOf(item).c_str(), control.className), 0)
            << "control " << control.id << " is a " << ClassOf(item);
        if (control.caption != nullptr) {
            EXPECT_EQ(ControlText(window, control.id), control.caption) << "control " << control.id;
        }
        EXPECT_EQ(IsShown(window, control.id), control.visible) << "control " << control.id;
    }
    for (int hidden : {IDC_TETHER_QUOTE, IDC_TETHER_FINGER, IDC_TETHER_USERS})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, hidden))) << hidden;

    // The hidden radios and the User field lie below the window's bottom edge.
    RECT client, user;
    GetClientRect(window, &client);
    GetWindowRect(GetDlgItem(window, IDC_TETHER_USER), &user);
    // GetWindowRect gives screen coordinates and GetClientRect the window's own. Mapping the
    // rectangle as two points from the screen to the window makes the two comparable.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&user), 2);
    EXPECT_GE(user.top, client.bottom);

    // FALSE asks for the window's own copy of the system menu with the program's items in it; TRUE
    // would throw that copy away and restore the default menu.
    HMENU menu = GetSystemMenu(window, FALSE);
    int count = GetMenuItemCount(menu);
    // The position of "Program Buttons to Press": the items of later features follow it.
    int buttons = -1;
    for (int i = 0; i < count; ++i)
        if (GetMenuItemID(menu, i) == static_cast<UINT>(IDM_TETHER_BUTTONS))
            buttons = i;
    // The lines below read up to three places before this one, and the search leaves -1 if the
    // item is missing. The assertion ends the test before a wrong position is used.
    ASSERT_GE(buttons, 3);
    char text[64] = {};
    EXPECT_EQ(GetMenuItemID(menu, buttons - 3), 0u) << "separator";
    GetMenuStringA(menu, buttons - 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Tether Pro &Options...");
    EXPECT_EQ(GetMenuItemID(menu, buttons - 2), static_cast<UINT>(IDM_TETHER_SPECIAL));
    EXPECT_EQ(GetMenuItemID(menu, buttons - 1), 0u) << "separator";
    GetMenuStringA(menu, buttons, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Program &Buttons to Press...");
    ASSERT_GE(count, buttons + 3);
    EXPECT_EQ(GetMenuItemID(menu, buttons + 1), 0u) << "separator";
    GetMenuStringA(menu, buttons + 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Start with &Windows");
    EXPECT_EQ(GetMenuItemID(menu, buttons + 2), static_cast<UINT>(IDM_TETHER_STARTWITHWINDOWS));
}

// A record that takes another's place, by a move made or assigned, answers for itself: its core
// reads the settings of the record it is in now, never of the one it came from.
TEST_F(MainWindowTest, AMovedRecordsCoreReadsItsNewRecord)
{
    for (bool assigned : {false, true}) {
        SCOPED_TRACE(assigned ? "move assigned" : "move made");
        // The old record stays alive on purpose. A core still bound to it would read valid memory
        // and answer 300, which the check below tells apart from the right 60 and from the 40 that
        // came along with the move.
        auto from = std::make_unique<MainWindowState>();
        from->settings.Interval = 40;
        std::unique_ptr<MainWindowState> to;
        if (assigned) {
            to = std::make_unique<MainWindowState>();
            *to = static_cast<MainWindowState &&>(*from);
        } else {
            to = std::make_unique<MainWindowState>(static_cast<MainWindowState &&>(*from));
        }
        EXPECT_EQ(to->settings.Interval, 40) << "the fields came along";
        from->settings.Interval = 300;
        to->settings.Interval = 60;
        EXPECT_EQ(to->core.SecondsToNextProbe(), 60u) << "the interval before the first Go, of the new record";
    }
}

TEST_F(MainWindowTest, OpensCentred)
{
    HWND window = OpenMainDialog();
    RECT outer;
    GetWindowRect(window, &outer);
    int w = outer.right - outer.left, h = outer.bottom - outer.top;
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
    // The left edge follows CentredLeft, which the program shares with this test, and must come
    // out as a multiple of 8. The top edge is plain integer halving of the space left over.
    EXPECT_EQ(outer.left, CentredLeft(GetSystemMetrics(SM_CXSCREEN), w));
    EXPECT_EQ(outer.left % 8, 0);
}

TEST_F(MainWindowTest, IntervalAtStartAndAtGo)
{
    // A stored number below 20, or a text with no number, becomes 20 in the field as well as in
    // the settings. "25x" is read up to its first letter: the interval is 25 and the field keeps
    // the text as stored.
    struct Row {
        const char *stored;
        const char *shown;
        int32_t interval;
    } rows[] = {{"5", "20", 20},   {"25x", "25x", 25}, {"abc", "20", 20},
                {"-30", "20", 20}, {"20", "20", 20},   {"90", "90", 90}};
    for (const Row &row : rows) {
        WriteSettings(std::string("[Default]\r\nInterval=") + row.stored + "\r\n");
        HWND window = OpenMainDialog();
        EXPECT_EQ(ControlText(window, IDC_TETHER_INTERVAL), row.shown) << "stored " << row.stored;
        EXPECT_EQ(App.settings.Interval, row.interval) << "stored " << row.stored;
        CloseMainDialog();
    }

    HWND window = OpenMainDialogWithHost();
    // At Go the minimum works differently from the start: 5 is raised to 20 for the run and in the
    // settings file, but the field is not rewritten.
    SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "5");
    Command(window, IDC_TETHER_GO);
    EXPECT_EQ(App.settings.Interval, 20) << "probes every 20 seconds";
    EXPECT_EQ(ReadSetting("Default", "Interval"), "20");
    EXPECT_EQ(ControlText(window, IDC_TETHER_INTERVAL), "5") << "the field keeps what was typed";
}

TEST_F(MainWindowTest, HostListFromTheSettingsFile)
{
    // The stored list is split at ';' and empty pieces are dropped, so "a;;b;" gives two entries
    // and ";;;" none. Order and duplicates are kept: "x;y;x" stays three entries.
    struct Row {
        const char *stored;
        std::vector<std::string> entries;
    } rows[] = {
        {"a;;b;", {"a", "b"}}, {"", {}}, {";;;", {}}, {"one", {"one"}}, {"x;y;x", {"x", "y", "x"}},
    };
    for (const Row &row : rows) {
        WriteSettings(std::string("[Default]\r\nHost=shown.example\r\nHostList=") + row.stored + "\r\n");
        HWND window = OpenMainDialog();
        EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), row.entries) << "stored \"" << row.stored << "\"";
        EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "shown.example") << "stored \"" << row.stored << "\"";
        CloseMainDialog();
    }
    WriteSettings("[Default]\r\nHostList=\r\n");
    HWND window = OpenMainDialog();
    SetDlgItemTextA(window, IDC_TETHER_HOST, "");  // a host typed would join the list at Go
    Command(window, IDC_TETHER_GO);
    EXPECT_EQ(ReadSetting("Default", "HostList"), "") << "an empty list is saved as an empty value";
}

TEST_F(MainWindowTest, StoredServiceSelectsItsRadio)
{
    // The stored name is matched without regard to case and saved in its fixed spelling, so "TIME"
    // comes back as "Time". The services whose radios are hidden, unknown names and an empty value
    // fall back to Knock; otherwise the user would face a window with no visible choice.
    struct Row {
        const char *stored;
        int radio;
        bool timeZoneShown;
        const char *saved;
    } rows[] = {
        {"daytime", IDC_TETHER_DAYTIME, false, "DayTime"},
        {"TIME", IDC_TETHER_TIME, true, "Time"},
        {"www", IDC_TETHER_WWW, false, "WWW"},
        {"Knock", IDC_TETHER_KNOCK, false, "Knock"},
        {"Quote", IDC_TETHER_KNOCK, false, "Knock"},
        {"Finger", IDC_TETHER_KNOCK, false, "Knock"},
        {"Users", IDC_TETHER_KNOCK, false, "Knock"},
        {"gopher", IDC_TETHER_KNOCK, false, "Knock"},
        {"", IDC_TETHER_KNOCK, false, "Knock"},
    };
    for (const Row &row : rows) {
        WriteSettings(std::string("[Default]\r\nService=") + row.stored + "\r\n");
        HWND window = OpenMainDialogWithHost();
        for (int radio = IDC_TETHER_KNOCK; radio <= IDC_TETHER_WWW; ++radio)
            EXPECT_EQ(IsDlgButtonChecked(window, radio) == BST_CHECKED, radio == row.radio)
                << "stored \"" << row.stored << "\", radio " << radio;
        EXPECT_EQ(IsShown(window, IDC_TETHER_TIMEZONE), row.timeZoneShown) << "stored \"" << row.stored << "\"";
        EXPECT_EQ(IsShown(window, IDC_TETHER_TZLABEL), row.timeZoneShown) << "stored \"" << row.stored << "\"";
        EXPECT_FALSE(IsShown(window, IDC_TETHER_USER));
        Command(window, IDC_TETHER_GO);
        EXPECT_EQ(ReadSetting("Default", "Service"), row.saved) << "stored \"" << row.stored << "\"";
        CloseMainDialog();
    }
}

TEST_F(MainWindowTest, ServiceRadiosShowTheirFields)
{
    // The rows are one sequence in one window, and a row starts from what the row before it left.
    // Finger after Time, for example, has to hide the time zone as well as show the user field.
    struct Row {
        int command;
        bool timeZone, user;
    } rows[] = {
        {IDC_TETHER_TIME, true, false},   {IDC_TETHER_FINGER, false, true},   {IDC_TETHER_KNOCK, false, false},
        {IDC_TETHER_TIME, true, false},   {IDC_TETHER_DAYTIME, false, false}, {IDC_TETHER_FINGER, false, true},
        {IDC_TETHER_QUOTE, false, false}, {IDC_TETHER_USERS, false, false},   {IDC_TETHER_WWW, false, false},
    };
    HWND window = OpenMainDialog();
    for (const Row &row : rows) {
        Command(window, row.command);
        EXPECT_EQ(IsShown(window, IDC_TETHER_TIMEZONE), row.timeZone) << "after " << row.command;
        EXPECT_EQ(IsShown(window, IDC_TETHER_TZLABEL), row.timeZone) << "after " << row.command;
        EXPECT_EQ(IsShown(window, IDC_TETHER_USER), row.user) << "after " << row.command;
        EXPECT_EQ(IsShown(window, IDC_TETHER_USERLABEL), row.user) << "after " << row.command;
    }
    // A real click on the Time radio runs the same command.
    SendDlgItemMessageA(window, IDC_TETHER_TIME, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsShown(window, IDC_TETHER_TIMEZONE));
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_TETHER_TIME), BST_CHECKED);
}

TEST_F(MainWindowTest, AddingAHost)
{
    struct Row {
        const char *typed;
        const char *added;  // nullptr: nothing added
        const char *field;
    } rows[] = {
        {"WWW.alpha.beta", "alpha.beta", "alpha.beta"},
        {"www.alpha.beta", "alpha.beta", "alpha.beta"},
        {".www.alpha.beta", "alpha.beta", "alpha.beta"},
        {"wwwx.alpha", "wwwx.alpha", "wwwx.alpha"},
        {"www..x", ".x", ".x"},
        {"plain.example", "plain.example", "plain.example"},
        {"", nullptr, ""},
        {"..", nullptr, ".."},
        {"www", nullptr, "www"},
        {"www.", nullptr, "www."},
    };
    for (const Row &row : rows) {
        Seen.boxes.clear();
        HWND window = OpenMainDialog();
        // Two equal entries are there from the start, so the comparison also shows that adding
        // neither merges nor reorders what the list holds.
        SetHostList(window, {"first", "first"});
        SetDlgItemTextA(window, IDC_TETHER_HOST, row.typed);
        Command(window, IDC_TETHER_ADDHOST);
        ASSERT_EQ(Seen.boxes.size(), 1u);
        EXPECT_EQ(Seen.boxes[0].text, "Add this entry to the host list.?");
        EXPECT_EQ(Seen.boxes[0].caption, "Please Confirm");
        EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
        std::vector<std::string> expected{"first", "first"};
        if (row.added != nullptr)
            expected.push_back(row.added);
        EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), expected) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), row.field) << "typed \"" << row.typed << "\"";
        CloseMainDialog();
    }
}

TEST_F(MainWindowTest, AddingAHostTheListHoldsSelectsItsEntry)
{
    struct Row {
        const char *typed;
        int selected;  // -1: not in the list, so confirmed and added
    } rows[] = {
        {"alpha.example", 0},  {"BETA.example", 1},  {"www.Alpha.Example", 0},
        {"gamma.example", -1}, {"alpha.exampl", -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        Seen.boxes.clear();
        HWND window = OpenMainDialog();
        SetHostList(window, {"alpha.example", "Beta.Example"});
        SetDlgItemTextA(window, IDC_TETHER_HOST, row.typed);
        Command(window, IDC_TETHER_ADDHOST);
        std::vector<std::string> expected{"alpha.example", "Beta.Example"};
        if (row.selected < 0) {
            ASSERT_EQ(Seen.boxes.size(), 1u);
            EXPECT_EQ(Seen.boxes[0].caption, "Please Confirm");
            expected.push_back(row.typed);
        } else {
            EXPECT_TRUE(Seen.boxes.empty()) << "nothing to add, nothing to confirm";
            EXPECT_EQ(SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_GETCURSEL, 0, 0), row.selected);
            // Selecting an entry puts the list's spelling into the field: "BETA.example" becomes
            // "Beta.Example".
            EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), expected[static_cast<size_t>(row.selected)]);
        }
        EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), expected);
        CloseMainDialog();
    }
}

TEST_F(MainWindowTest, AHostTheListCannotKeepWholeIsRefusedWithABox)
{
    const std::string name39(39, 'n');
    struct Row {
        const char *label;
        std::string typed;
        const char *why;  // nullptr: added after the confirmation
    } rows[] = {
        {"39 characters are kept", name39, nullptr},
        {"40 are refused", name39 + "x", "This host name has 40 characters; the host list keeps at most 39."},
        {"the www piece is not counted", "www." + name39, nullptr},
        {"what follows it is", "www." + name39 + "x",
         "This host name has 40 characters; the host list keeps at most 39."},
        {"a ';' would split the name in two", "alpha;beta", "A host name cannot hold \";\""},
        {"a ';' alone", ";", "A host name cannot hold \";\""},
        {"a 511-character text", std::string(511, 'h'), "This host name has 511 characters;"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Seen.boxes.clear();
        HWND window = OpenMainDialog();
        SetHostList(window, {"first"});
        SetDlgItemTextA(window, IDC_TETHER_HOST, row.typed.c_str());
        Command(window, IDC_TETHER_ADDHOST);
        ASSERT_EQ(Seen.boxes.size(), 1u);
        if (row.why == nullptr) {
            EXPECT_EQ(Seen.boxes[0].caption, "Please Confirm");
            EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST).size(), 2u);
        } else {
            // rfind with position 0 matches at the start of the text or not at all, so this checks
            // how the message begins and leaves its later words free.
            EXPECT_EQ(Seen.boxes[0].text.rfind(row.why, 0), 0u) << Seen.boxes[0].text;
            EXPECT_NE(Seen.boxes[0].text.find("Nothing was added."), std::string::npos);
            EXPECT_EQ(Seen.boxes[0].caption, "Host not added");
            EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
            EXPECT_EQ(Seen.boxes[0].owner, window);
            EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), std::vector<std::string>{"first"}) << "nothing added";
            EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), row.typed) << "the text stays to be corrected";
        }
        CloseMainDialog();
    }

    // What "+" accepts comes back whole at the next start.
    HWND window = OpenMainDialog();
    SetHostList(window, {});
    SetDlgItemTextA(window, IDC_TETHER_HOST, ("www." + name39).c_str());
    Command(window, IDC_TETHER_ADDHOST);
    // Go is what writes the list and the host to the settings file; the window opened after it
    // reads them back from there.
    Command(window, IDC_TETHER_GO);
    CloseMainDialog();
    window = OpenMainDialog();
    EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), std::vector<std::string>{name39});
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), name39);
}

TEST_F(MainWindowTest, GoAddsTheTypedHostTheListDoesNotHold)
{
    const std::string name40(40, 'n');
    // Twelve names of 39 characters and one of 20 fill 501 of the saved list's 511 characters.
    std::vector<std::string> full(12, std::string(39, 'f'));
    full.push_back(std::string(20, 'g'));
    // The list, the field and Results are three separate outcomes of one Go. A host can be probed
    // without joining the saved list, as with the name of 40 characters, and it can join the box
    // for this run while the saved list stays as it was.
    struct Row {
        const char *label;
        std::vector<std::string> list;
        std::string typed;
        int rotate;
        const char *added;  // the entry added last, or nullptr
        std::string field;
        std::string said;  // the start of Results, or "" for the session banner alone
    } rows[] = {
        {"a new host",
         {"a.example", "b.example"},
         "new.example",
         1,
         "new.example",
         "new.example",
         "Added new.example to the host list."},
        {"with rotation off too",
         {"a.example"},
         "new.example",
         0,
         "new.example",
         "new.example",
         "Added new.example to the host list."},
        {"into an empty list",
         {},
         "new.example",
         1,
         "new.example",
         "new.example",
         "Added new.example to the host list."},
        // Go probes the host as typed: "+"'s "www." rule is not Go's.
        {"the www piece stays",
         {"a.example"},
         "www.new.example",
         1,
         "www.new.example",
         "www.new.example",
         "Added www.new.example to the host list."},
        {"held in another case: the box keeps the case typed",
         {"a.example", "B.Example"},
         "b.EXAMPLE",
         1,
         nullptr,
         "b.EXAMPLE",
         ""},
        {"held behind www: another host, joins as typed",
         {"a.example"},
         "WWW.a.example",
         1,
         "WWW.a.example",
         "WWW.a.example",
         "Added WWW.a.example to the host list."},
        {"www alone is a host at Go", {"a.example"}, "www", 1, "www", "www", "Added www to the host list."},
        // No host: Go does not go, and says why.
        {"nothing but dots names no host", {"a.example"}, "..", 1, nullptr, "..", "No host to probe yet: type one"},
        {"a blank makes another name, as for +",
         {"a.example"},
         "a.example ",
         1,
         "a.example ",
         "a.example ",
         "Added a.example  to the host list."},
        {"an empty host", {"a.example"}, "", 1, nullptr, "", "No host to probe yet: type one"},
        {"a name too long for the list",
         {"a.example"},
         name40,
         1,
         nullptr,
         name40,
         "Host not added: This host name has 40 characters; the host list keeps at most 39."},
        {"a name with the separator",
         {"a.example"},
         "a;b",
         1,
         nullptr,
         "a;b",
         "Host not added: A host name cannot hold"},
        {"a full list", full, "new.example", 1, "new.example", "new.example",
         "Added new.example to the host list for this run: the saved list has no room for it."},
        // Go adds what was typed, www piece and all: Results says the list has no room for that, and
        // the saved list is as it was, though the name alone would fit.
        {"a full list with room for the name, not for its www piece", full, "www.n.example", 1, "www.n.example",
         "www.n.example", "Added www.n.example to the host list for this run: the saved list has no room for it."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Seen.boxes.clear();
        HWND window = OpenMainDialog();
        SetHostList(window, row.list);
        SetDlgItemTextA(window, IDC_TETHER_HOST, row.typed.c_str());
        // Set after the window is open, because opening it loads the settings and would replace a
        // value given earlier.
        App.settings.RotateHosts = row.rotate;
        Command(window, IDC_TETHER_GO);
        EXPECT_TRUE(Seen.boxes.empty()) << "no question at Go";
        std::vector<std::string> expected = row.list;
        if (row.added != nullptr)
            expected.push_back(row.added);
        EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), expected);
        EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), row.field);
        std::string results = ControlText(window, IDC_TETHER_RESULTS);
        if (row.said.empty()) {
            EXPECT_NE(results.find("NEW SESSION STARTED"), std::string::npos) << results;
        } else {
            EXPECT_EQ(results.rfind(row.said, 0), 0u) << results;
        }
        // The list is saved as Go saves it, and the next Go has nothing to add.
        Command(window, IDC_TETHER_STOP);
        // The first Go has already put the host into the box, so this one finds it there. The list
        // must not grow again, and the session banner takes the place of the sentence about the
        // addition.
        Command(window, IDC_TETHER_GO);
        if (row.added != nullptr) {
            EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), expected);
            EXPECT_NE(ControlText(window, IDC_TETHER_RESULTS).find("NEW SESSION STARTED"), std::string::npos)
                << "said once";
        }
        CloseMainDialog();
        if (row.added != nullptr) {
            // What Results said is what the next start finds: the entry saved, or the list as it was.
            const bool saved = row.said.find("no room") == std::string::npos;
            window = OpenMainDialog();
            EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), saved ? expected : row.list) << "kept at the next start";
            // The profile functions drop the blanks at a value's ends: Host comes back without them.
            if (saved && row.field.back() != ' ') {
                EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), row.field);
            }
            CloseMainDialog();
        }
    }
}

// Ticks a second apart until the next due probe has its outcome; its record. (A probe whose name
// was not found keeps its service's flag until the next due tick closes it.)
ProbeRecord NextProbeRecord(HWND window)
{
    // Both numbers are noted before the first tick. SentCount rises when a probe is begun and the
    // history grows when one has ended, so the loop can stop ticking at the beginning and the wait
    // below can look for the end.
    const uint32_t before = App.core.history.Added();
    const int32_t sent = App.core.counters.SentCount;
    // The program's clock is the recorded one, so no real time passes. 120 simulated seconds cover
    // the 20-second interval of the caller several times over and keep the loop from running on if
    // no probe begins.
    for (int second = 0; second < 120 && App.core.counters.SentCount == sent; ++second) {
        Seen.tick += 1000;
        SendMessageA(window, WM_TIMER, kTickTimer, 0);
    }
    // The outcome arrives through messages, so the queue is pumped here without moving the clock.
    // A further tick could begin another probe, and the newest record would then not be the one
    // meant.
    EXPECT_TRUE(PumpUntil([&] { return App.core.history.Added() > before; })) << "a probe was made and ended";
    return App.core.history.Newest(0);
}

// The host a user typed is the host Go shows, saves and probes, whatever the list holds; only "+"
// drops a leading "www.", and only after its question. The settings file starts the window as a
// user left it: the host typed in Host=, one host in the list.
TEST_F(MainWindowTest, GoProbesAndSavesTheHostAsTyped)
{
    struct Row {
        const char *label;
        const char *typed;
        bool plus;             // "+" pressed (and confirmed) before Go
        const char *host;      // the box after Go, Host= as saved, and the host of the probes
        const char *said;      // Results after Go, or nullptr for the session banner alone
        const char *list;      // HostList= as Go saves it
        ProbeOutcome knocked;  // the Knock probe's outcome
    } rows[] = {
        {"www. and a host the list does not hold", kWwwOnlyName, false, kWwwOnlyName,
         "Added www.only.tether.test to the host list.", "host.tether.test;www.only.tether.test;",
         ProbeOutcome::Connected},
        {"www. and the host the list holds", "www.host.tether.test", false, "www.host.tether.test",
         "Added www.host.tether.test to the host list.", "host.tether.test;www.host.tether.test;",
         ProbeOutcome::Connected},
        {"a plain host", "other.tether.test", false, "other.tether.test", "Added other.tether.test to the host list.",
         "host.tether.test;other.tether.test;", ProbeOutcome::Connected},
        {"the host the list holds", "host.tether.test", false, "host.tether.test", nullptr, "host.tether.test;",
         ProbeOutcome::Connected},
        {"+ asks, then drops www.: Go probes what + left", kWwwOnlyName, true, "only.tether.test", nullptr,
         "host.tether.test;only.tether.test;", ProbeOutcome::LookupFailed},
    };
    // The probes need the test names to resolve. Without the name server the checks on the box, on
    // Results and on the settings file still run, and the part with the probes is left out.
    const bool names = FakeNameServerPresent();
    LoopbackServer knock(23, CloseAtOnce());
    if (names) {
        REQUIRE_LISTENING(knock);
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Rotation is off so that both probes go to the host in the box, and the error limit of
        // 100 is far above the single failed lookup a row can bring, so that failure does not stop
        // the run.
        WriteSettings(std::string("[Special]\r\nStopErrorCount=100\r\nRotatehosts=0\r\n[Default]\r\nHost=") +
                      row.typed + "\r\nHostList=host.tether.test;\r\nInterval=20\r\nService=Knock\r\n");
        Seen.boxes.clear();
        HWND window = OpenMainDialog();
        ASSERT_EQ(ControlText(window, IDC_TETHER_HOST), row.typed);
        if (row.plus) {
            Command(window, IDC_TETHER_ADDHOST);
            ASSERT_EQ(Seen.boxes.size(), 1u);
            EXPECT_EQ(Seen.boxes[0].text, "Add this entry to the host list.?");
            // The question of "+" is taken out of the log, so that the check after Go sees just
            // the boxes that Go itself would open.
            Seen.boxes.clear();
        }
        Command(window, IDC_TETHER_GO);
        EXPECT_TRUE(Seen.boxes.empty()) << "no question at Go";
        EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), row.host);
        const std::string results = ControlText(window, IDC_TETHER_RESULTS);
        if (row.said == nullptr) {
            EXPECT_NE(results.find("NEW SESSION STARTED"), std::string::npos) << results;
        } else {
            EXPECT_EQ(results.rfind(row.said, 0), 0u) << results;
        }
        EXPECT_EQ(ReadSetting("Default", "Host"), row.host);
        EXPECT_EQ(ReadSetting("Default", "HostList"), row.list);
        if (names) {
            // The first probe after Go is WWW, the next the chosen Knock: both of the host shown.
            const ProbeRecord www = NextProbeRecord(window);
            EXPECT_EQ(www.service, static_cast<uint8_t>(Service::WWW));
            EXPECT_STREQ(www.host, row.host);
            const ProbeRecord knocked = NextProbeRecord(window);
            EXPECT_EQ(knocked.service, static_cast<uint8_t>(Service::Knock));
            EXPECT_STREQ(knocked.host, row.host);
            EXPECT_EQ(knocked.outcome, row.knocked) << "Winsock code " << knocked.code;
        }
        Command(window, IDC_TETHER_STOP);
        CloseMainDialog();
    }
    // This stands after the loop so that the checks without names have been made by then. It is
    // given 0 if the names resolved, else the number of rows, which is 5.
    SKIP_WHEN_ROWS_NEEDED_NAMES(names ? 0 : static_cast<int>(sizeof rows / sizeof rows[0]));
}

TEST_F(MainWindowTest, CancelAddsAndDeletesNothing)
{
    HWND window = OpenMainDialog();
    SetHostList(window, {"a.one", "b.two"});
    SetDlgItemTextA(window, IDC_TETHER_HOST, "www.new.example");
    // The two answers are meant for the two questions below, one for "+" and one for "--".
    Seen.answers = {IDCANCEL, IDCANCEL};
    Command(window, IDC_TETHER_ADDHOST);
    SetDlgItemTextA(window, IDC_TETHER_HOST, "b.two");
    Command(window, IDC_TETHER_DELHOST);
    EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), (std::vector<std::string>{"a.one", "b.two"}));
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "b.two");
    // Both questions were asked, so the unchanged list is due to the answers and not to commands
    // that did nothing.
    EXPECT_EQ(Seen.boxes.size(), 2u);
}

TEST_F(MainWindowTest, DeletingAHost)
{
    // The search compares whole entries without case, starts at the second entry and comes to the
    // first one last. With x, y, x it therefore removes the third entry and leaves x, y; with x, y
    // it goes round and removes the first. "a.on" matches no whole entry and deletes nothing.
    struct Row {
        const char *label;
        std::vector<std::string> before;
        const char *typed;
        std::vector<std::string> after;
    } rows[] = {
        {"equal without case", {"a.one.two", "a.one"}, "A.one", {"a.one.two"}},
        {"prefix only deletes nothing", {"a.one.two", "a.one"}, "a.on", {"a.one.two", "a.one"}},
        {"search starts at the second entry", {"x", "y", "x"}, "x", {"x", "y"}},
        {"the first entry is found last", {"x", "y"}, "X", {"y"}},
        {"empty list", {}, "x", {}},
    };
    for (const Row &row : rows) {
        Seen.boxes.clear();
        HWND window = OpenMainDialog();
        SetHostList(window, row.before);
        SetDlgItemTextA(window, IDC_TETHER_HOST, row.typed);
        Command(window, IDC_TETHER_DELHOST);
        ASSERT_EQ(Seen.boxes.size(), 1u) << row.label;
        EXPECT_EQ(Seen.boxes[0].text,
                  std::string("Delete ") + row.typed +
                      " from host list?\nIf not hit cancel.\nUse pulldown arrow to view list..");
        EXPECT_EQ(Seen.boxes[0].caption, "Please Confirm");
        EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONERROR));
        EXPECT_EQ(ComboItems(window, IDC_TETHER_HOST), row.after) << row.label;
        // With entries left, the first one is selected even if nothing was deleted, so the field
        // changes from "a.on" to "a.one.two". An empty list has no entry to select.
        if (!row.after.empty()) {
            EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), row.after[0])
                << row.label << ": the first entry is selected";
        }
        CloseMainDialog();
    }
}

TEST_F(MainWindowTest, GoTakesTheFieldsStartsTheTimerAndPostsATick)
{
    HWND window = OpenMainDialogWithHost();
    // Counts are planted in the state and in the window before Go. Zeros would otherwise prove
    // nothing, since a fresh window shows them anyway.
    App.core.counters.SentCount = 9;
    App.core.counters.ReceivedCount = 8;
    SetDlgItemTextA(window, IDC_TETHER_SENT, "9");  // as the last run left them
    SetDlgItemTextA(window, IDC_TETHER_RECEIVED, "8");
    App.core.counters.StartFailureCount = 7;
    App.core.counters.FailureCount = 6;
    SetDlgItemTextA(window, IDC_TETHER_ALARM, "4");
    SetDlgItemTextA(window, IDC_TETHER_STOPVALUE, "12");
    Command(window, IDC_TETHER_GO);

    EXPECT_EQ(App.probeTimer, 1u);
    MSG tick;
    // The message is taken off the queue and not dispatched, so no probe starts and SentCount can
    // be checked for 0 below. Its wParam of 0 tells this posted tick from those of the timer,
    // whose number is 1.
    ASSERT_TRUE(PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_REMOVE)) << "the first tick is posted at once";
    EXPECT_EQ(tick.wParam, 0u);
    EXPECT_EQ(tick.lParam, 0);
    EXPECT_EQ(App.core.counters.SentCount, 0);
    EXPECT_EQ(App.core.counters.ReceivedCount, 0);
    EXPECT_EQ(ControlText(window, IDC_TETHER_SENT), "0") << "the window shows this run's counts";
    EXPECT_EQ(ControlText(window, IDC_TETHER_RECEIVED), "0");
    EXPECT_EQ(App.core.counters.StartFailureCount, 0);
    EXPECT_EQ(App.core.counters.FailureCount, 0) << "a run counts its own failures";
    EXPECT_EQ(App.settings.Alarm, 4);
    EXPECT_EQ(App.settings.StopValue, 12);
    EXPECT_EQ(App.settings.GoMin, 2);
    EXPECT_STREQ(App.core.texts.OnlineTime, "00:00:00");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)));
    for (int radio = IDC_TETHER_KNOCK; radio <= IDC_TETHER_WWW; ++radio)
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, radio))) << radio;
    EXPECT_TRUE(IsWindowVisible(window)) << "a minimise count of 2 leaves the window shown";

    // A second Go while probing (Auto start's posted Go and a second start's /go) starts nothing over.
    App.core.counters.SentCount = 3;
    Command(window, IDC_TETHER_GO);
    EXPECT_EQ(App.core.counters.SentCount, 3);

    Command(window, IDC_TETHER_STOP);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)));
    for (int radio = IDC_TETHER_KNOCK; radio <= IDC_TETHER_WWW; ++radio)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, radio))) << radio;
}

void FocusControl(HWND dialog, int id)
{
    // WM_NEXTDLGCTL with TRUE takes the control's handle in wParam. Unlike a bare SetFocus it lets
    // the dialog manager keep its default button in step with the focus, and the key tests below
    // depend on that.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

TEST_F(MainWindowTest, GoAndStopHandTheKeyboardFocusToEachOther)
{
    HWND window = OpenMainDialogWithHost();
    HWND go = GetDlgItem(window, IDC_TETHER_GO);
    HWND stop = GetDlgItem(window, IDC_TETHER_STOP);
    FocusControl(window, IDC_TETHER_GO);
    ASSERT_EQ(GetFocus(), go);
    // The key goes the way of a real one, so the button under the focus presses itself. Go then
    // disables that button, and a disabled control cannot hand on the keyboard; the focus has to
    // be moved to Stop or the next key would go nowhere.
    PressKey(window, VK_SPACE);
    EXPECT_NE(App.probeTimer, 0u) << "Space pressed Go";
    EXPECT_FALSE(IsWindowEnabled(go));
    EXPECT_EQ(GetFocus(), stop) << "the focus left the disabled Go";
    PressKey(window, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(window, IDC_TETHER_EXIT)) << "Tab goes on from Stop";
    FocusControl(window, IDC_TETHER_STOP);
    PressKey(window, VK_SPACE);
    EXPECT_TRUE(IsWindowEnabled(go));
    EXPECT_EQ(GetFocus(), go) << "Stop handed the focus back to Go";

    // Go from elsewhere leaves the focus where the user is.
    Command(window, IDC_TETHER_STOP);
    // Here the focus is on neither button when the commands arrive, so there is nothing to hand
    // over: a user typing in the interval field must not be thrown out of it.
    HWND interval = GetDlgItem(window, IDC_TETHER_INTERVAL);
    FocusControl(window, IDC_TETHER_INTERVAL);
    Command(window, IDC_TETHER_GO);
    EXPECT_EQ(GetFocus(), interval);
    Command(window, IDC_TETHER_STOP);
    EXPECT_EQ(GetFocus(), interval);
}

// Stop has something to end only while probing, as Go only while stopped.
TEST_F(MainWindowTest, StopIsOnOnlyWhileProbing)
{
    HWND window = OpenMainDialogWithHost();
    HWND go = GetDlgItem(window, IDC_TETHER_GO);
    HWND stop = GetDlgItem(window, IDC_TETHER_STOP);
    EXPECT_FALSE(IsWindowEnabled(stop)) << "at start, before any Go";
    EXPECT_TRUE(IsWindowEnabled(go));
    Command(window, IDC_TETHER_GO);
    EXPECT_TRUE(IsWindowEnabled(stop)) << "after Go";
    EXPECT_FALSE(IsWindowEnabled(go));
    Command(window, IDC_TETHER_STOP);
    EXPECT_FALSE(IsWindowEnabled(stop)) << "after Stop";
    EXPECT_TRUE(IsWindowEnabled(go));
}

// A Stop the program posts (the failure count's, the count to stop at) comes while the user may be
// about to press Stop: their Enter must not land on Go and start a new session.
TEST_F(MainWindowTest, AStopTheProgramPostsLeavesTheFocusOffGo)
{
    HWND window = OpenMainDialogWithHost();
    HWND go = GetDlgItem(window, IDC_TETHER_GO);
    FocusControl(window, IDC_TETHER_GO);
    // Enter on Go starts the run and moves the focus to Stop, which is the state in which a user
    // would press Enter again to stop.
    PressKey(window, VK_RETURN);
    ASSERT_EQ(GetFocus(), GetDlgItem(window, IDC_TETHER_STOP));
    PostMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);  // as the window's side posts it
    // The command was posted, so it is carried out when the queue is pumped. The wait ends as soon
    // as the core no longer probes, or after three seconds.
    ASSERT_TRUE(PumpUntil([&] { return !App.core.Probing(); }, 3000));
    EXPECT_TRUE(IsWindowEnabled(go));
    HWND focus = GetFocus();
    EXPECT_NE(focus, go);
    // In a combo box with an edit field it is the inner edit window that holds the focus, so a
    // child of the box is accepted as well as the box itself.
    EXPECT_TRUE(focus == GetDlgItem(window, IDC_TETHER_HOST) || IsChild(GetDlgItem(window, IDC_TETHER_HOST), focus))
        << "the host box, where Enter does nothing";
    PressKey(window, VK_RETURN);
    EXPECT_FALSE(App.core.Probing()) << "the Enter meant for Stop started no new session";
}

TEST_F(MainWindowTest, EnterPressesTheFocusedPictureButtonAndNothingElse)
{
    // Enter must reach the button that has the focus at that moment. The first Enter starts the
    // run and leaves the focus on Stop, so the same key stops it again and returns the focus to
    // Go.
    HWND window = OpenMainDialogWithHost();
    HWND go = GetDlgItem(window, IDC_TETHER_GO);
    FocusControl(window, IDC_TETHER_GO);
    PressKey(window, VK_RETURN);
    EXPECT_FALSE(IsWindowEnabled(go)) << "Enter pressed Go";
    EXPECT_EQ(GetFocus(), GetDlgItem(window, IDC_TETHER_STOP));
    PressKey(window, VK_RETURN);
    EXPECT_TRUE(IsWindowEnabled(go)) << "Enter pressed Stop";
    EXPECT_EQ(GetFocus(), go);
    PressKey(window, VK_TAB);
    PressKey(window, VK_TAB);
    ASSERT_EQ(GetFocus(), GetDlgItem(window, IDC_TETHER_HELP)) << "Tab runs Go, Exit, Help: Stop is off while stopped";
    PressKey(window, VK_RETURN);
    ASSERT_EQ(Seen.help.size(), 1u) << "Enter pressed Help";
    EXPECT_EQ(Seen.help[0].command, static_cast<UINT>(HELP_CONTENTS));

    // Elsewhere Enter does nothing, even after a picture button had the focus.
    FocusControl(window, IDC_TETHER_INTERVAL);
    PressKey(window, VK_RETURN);
    EXPECT_TRUE(IsWindowEnabled(go));
    EXPECT_EQ(Seen.help.size(), 1u);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(MainWindowTest, CountsBelowOneAreOff)
{
    // Alarm and stop count are raised to 0 when negative, but the minimise count keeps its sign:
    // "-3" gives 0, 0 and -3. A text that is no number counts as 0 in the three of them.
    struct Row {
        const char *typed;
        int32_t alarm, stopValue, goMin;
    } rows[] = {{"", 0, 0, 0}, {"0", 0, 0, 0}, {"-3", 0, 0, -3}, {"x", 0, 0, 0}, {"3", 3, 3, 3}};
    for (const Row &row : rows) {
        HWND window = OpenMainDialogWithHost();
        SetDlgItemTextA(window, IDC_TETHER_ALARM, row.typed);
        SetDlgItemTextA(window, IDC_TETHER_STOPVALUE, row.typed);
        SetDlgItemTextA(window, IDC_TETHER_GOMIN, row.typed);
        Command(window, IDC_TETHER_GO);
        EXPECT_EQ(App.settings.Alarm, row.alarm) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(App.settings.StopValue, row.stopValue) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(App.settings.GoMin, row.goMin) << "typed \"" << row.typed << "\"";
        // The two values are saved in different forms: the stop count as the number in use, so "x"
        // becomes "0", and the alarm as the text that was typed.
        EXPECT_EQ(ReadSetting("Default", "Stop Value"), std::to_string(row.stopValue));
        EXPECT_EQ(ReadSetting("Default", "Alarm"), row.typed) << "saved as typed";
        CloseMainDialog();
    }
}

TEST_F(MainWindowTest, HourlyRateGivesTheSinglePrecisionRatePerSecond)
{
    // The results are compared exactly, so the rounding matters. 3.6 held as a float is about
    // 3.5999999; divided by 3600 it lies nearer to the float just below 0.001 than to the one just
    // above. Negative rates and texts without a number give 0. So does 1e39, which exceeds the
    // largest float of about 3.4e38, while 1e38 still fits.
    struct Row {
        const char *typed;
        float hourly;
        float perSecond;
    } rows[] = {
        {"3.6", 3.6f, 0.0009999999310821295f},
        {"0", 0.0f, 0.0f},
        {"-1", 0.0f, 0.0f},
        {"abc", 0.0f, 0.0f},
        {"1.50", 1.5f, static_cast<float>(1.5L / 3600.0L)},
        {"", 0.0f, 0.0f},
        {"1e39", 0.0f, 0.0f},
        {"9e99", 0.0f, 0.0f},
        {"1e38", 1e38f, static_cast<float>(1e38L / 3600.0L)},
    };
    for (const Row &row : rows) {
        HWND window = OpenMainDialogWithHost();
        SetDlgItemTextA(window, IDC_TETHER_RATE, row.typed);
        Command(window, IDC_TETHER_GO);
        EXPECT_EQ(App.settings.HourlyRate, row.hourly) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(App.settings.RatePerSecond, row.perSecond) << "typed \"" << row.typed << "\"";
        EXPECT_EQ(ReadSetting("Default", "Hourly Rate"), row.typed);
        CloseMainDialog();
    }
}

TEST_F(MainWindowTest, StopBeepsOnlyWhileProbing)
{
    HWND window = OpenMainDialogWithHost();
    Command(window, IDC_TETHER_STOP);
    EXPECT_EQ(Seen.beeps, 0) << "no Go since start-up: no timer, no beep";
    Command(window, IDC_TETHER_GO);
    Command(window, IDC_TETHER_STOP);
    EXPECT_EQ(Seen.beeps, 1) << "Stop after Go beeps";
    // The window is hidden by hand because a Stop that does its work shows it again. If it stays
    // hidden, the Stop while stopped returned before reaching that part.
    ShowWindow(window, SW_HIDE);
    Command(window, IDC_TETHER_STOP);
    EXPECT_EQ(Seen.beeps, 1) << "Stop while stopped does nothing at all";
    EXPECT_FALSE(IsWindowVisible(window)) << "not even show the window";
    Command(window, IDC_TETHER_GO);
    Command(window, IDC_TETHER_STOP);
    EXPECT_EQ(Seen.beeps, 2) << "every Stop of a run beeps";
    ASSERT_EQ(Seen.beepTypes.size(), 2u);
    // 0xFFFFFFFF asks MessageBeep for the simple beep and not for one of the system's configured
    // sounds.
    EXPECT_EQ(Seen.beepTypes[0], 0xFFFFFFFFu);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(MainWindowTest, MinimiseCountZeroHidesIntoTheTrayAtGo)
{
    HWND window = OpenMainDialogWithHost();
    SetDlgItemTextA(window, IDC_TETHER_GOMIN, "0");
    Command(window, IDC_TETHER_GO);
    // The hiding and Go's posted first tick wait in the queue; nothing can be said about the icon
    // until they have run.
    DrainMessages();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(App.tray.iconShown);
    ASSERT_FALSE(Seen.tray.empty());
    EXPECT_EQ(Seen.tray.front().action, static_cast<DWORD>(NIM_ADD)) << "the icon added, then its probe's tips";
    Command(window, IDC_TETHER_STOP);
    EXPECT_TRUE(IsWindowVisible(window)) << "Stop shows the window";
    EXPECT_TRUE(App.tray.iconShown) << "and leaves the icon";
}

TEST_F(MainWindowTest, StopLeavesAUsersProbeOpenAndExitClosesIt)
{
    HWND window = OpenMainDialogWithHost();
    Command(window, IDC_TETHER_GO);
    // The flags are set by hand, so no real probe is needed. With Users alone active, Stop closes
    // nothing. As soon as another service is active too, Stop has something to close, and that one
    // close clears the flags together, Users among them.
    App.core.state.active[Service::Users] = true;
    Command(window, IDC_TETHER_STOP);
    EXPECT_TRUE(App.core.state.active[Service::Users]);
    Command(window, IDC_TETHER_GO);
    App.core.state.active[Service::DayTime] = true;
    Command(window, IDC_TETHER_STOP);
    EXPECT_FALSE(App.core.state.active[Service::DayTime]);
    EXPECT_FALSE(App.core.state.active[Service::Users]) << "one close clears every flag";
    // Exit makes no exception for Users: the flag set here has to be gone although no other
    // service is active.
    App.core.state.active[Service::Users] = true;
    Command(window, IDC_TETHER_EXIT);
    EXPECT_FALSE(App.core.state.active[Service::Users]);
}

TEST_F(MainWindowTest, ExitClosingAndEscape)
{
    HWND window = OpenMainDialog();
    Command(window, IDCANCEL);  // what Escape sends
    Command(window, IDOK);      // and Enter
    EXPECT_TRUE(IsWindowVisible(window)) << "Escape and Enter do nothing";

    Command(window, IDC_TETHER_HELP);
    ASSERT_EQ(Seen.help.size(), 1u);
    EXPECT_EQ(Seen.help[0].file, "TETHER.HLP");
    EXPECT_EQ(Seen.help[0].command, static_cast<UINT>(HELP_CONTENTS));

    Command(window, IDC_TETHER_GO);
    SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box, the system menu, Alt+F4
    EXPECT_TRUE(IsWindowVisible(window)) << "closing only posts Exit";
    // SC_CLOSE has just put the Exit command into the queue. The dialog ends when that command is
    // dispatched here, which is why the window was still visible one line earlier.
    DrainMessages();
    EXPECT_FALSE(IsWindowVisible(window)) << "Exit ended the dialog";
    ASSERT_EQ(Seen.help.size(), 2u);
    EXPECT_EQ(Seen.help[1].command, static_cast<UINT>(HELP_QUIT));
    MSG tick;
    EXPECT_FALSE(PeekMessageA(&tick, window, WM_TIMER, WM_TIMER, PM_REMOVE) && tick.wParam == 1)
        << "the probe timer is killed";
}

TEST_F(MainWindowTest, SpecialCommandShowsItsBox)
{
    HWND window = OpenMainDialog();
    Command(window, IDM_TETHER_SPECIAL);
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text, "Special");
    EXPECT_EQ(Seen.boxes[0].caption, "");
    EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(MainWindowTest, TrayIconFollowsTheMouse)
{
    WriteSettings("[Special]\r\nTrayHintGiven=1\r\n");  // the first hiding's balloon aside
    HWND window = OpenMainDialogWithHost();
    ShowWindow(window, SW_MINIMIZE);
    DrainMessages();
    EXPECT_FALSE(IsWindowVisible(window));
    // Exactly two calls are expected: the icon is added first and the version set after it,
    // because NIM_SETVERSION applies to an icon that the shell already holds.
    ASSERT_EQ(Seen.tray.size(), 2u);
    const NOTIFYICONDATAA &icon = Seen.tray[0].data;
    EXPECT_EQ(Seen.tray[0].action, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(icon.cbSize, 488u) << "the record of the shell of Windows 2000 and after";
    EXPECT_EQ(icon.hWnd, window);
    EXPECT_EQ(icon.uID, 1u) << "a fixed identifier, not the icon handle";
    // 7 is NIF_MESSAGE (1), NIF_ICON (2) and NIF_TIP (4) together. If one were missing, the shell
    // would ignore the matching field of the record: the callback message, the face or the tip.
    EXPECT_EQ(icon.uFlags, 7u);
    EXPECT_EQ(icon.uCallbackMessage, 0x469u);
    EXPECT_TRUE(IsIconFace(icon.hIcon, IconFace::Stopped)) << "stopped: the grey face";
    EXPECT_NE(icon.hIcon, App.programIcon);
    EXPECT_EQ(std::string(icon.szTip), "Stopped " + ControlText(window, IDC_TETHER_HOST) + "\n00:00:00 sent 0 rcvd 0");
    // Then the shell is asked for the keyboard's messages too.
    EXPECT_EQ(Seen.tray[1].action, static_cast<DWORD>(NIM_SETVERSION));
    EXPECT_EQ(Seen.tray[1].data.uVersion, static_cast<UINT>(NOTIFYICON_VERSION));
    EXPECT_EQ(Seen.tray[1].data.uID, 1u);
    EXPECT_EQ(Seen.tray[1].data.hWnd, window);

    // A right click opens the icon's menu (tray_menu_test has it whole) and leaves the window hidden.
    EXPECT_TRUE(SendTrayEvents(window, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}).opened);
    EXPECT_FALSE(IsWindowVisible(window));
    SendMessageA(window, WM_TRAY_NOTIFY, 0, WM_MOUSEMOVE);
    EXPECT_FALSE(IsWindowVisible(window)) << "other mouse events do nothing";

    // The count is taken after the menu test above, so the sums below hold however many calls that
    // part made.
    const size_t calls = Seen.tray.size();
    NotifyTray(App, NIM_MODIFY);
    EXPECT_EQ(Seen.tray.size(), calls + 1) << "a shown icon is refreshed";
    SendMessageA(window, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(App.tray.iconShown);
    ASSERT_EQ(Seen.tray.size(), calls + 2);
    EXPECT_EQ(Seen.tray.back().action, static_cast<DWORD>(NIM_DELETE));

    // NotifyTray looks at iconShown before it calls the shell. The double-click has cleared the
    // flag, so the request to refresh ends inside the program.
    NotifyTray(App, NIM_MODIFY);
    EXPECT_EQ(Seen.tray.size(), calls + 2) << "no icon shown: no call to the shell";
}

// The tip tells the state from the one-second tick, and goes to the shell only when its text
// changes: one NIM_MODIFY with NIF_TIP alone.
TEST_F(MainWindowTest, TheTrayTipFollowsTheStateAndIsSentOnlyWhenItChanges)
{
    // The first probe after Go is WWW, so the server has to listen on port 80 for the received
    // count to reach 1.
    LoopbackServer www(80, CloseAtOnce());
    REQUIRE_LISTENING(www);
    WriteSettings("[Special]\r\nTrayHintGiven=1\r\n");  // the first hiding's balloon aside
    HWND window = OpenMainDialog();
    SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
    // With 60 seconds between probes the steps below, two seconds in total, stay within one
    // interval. The countdown can then be told exactly and no second probe disturbs the counts.
    SetDlgItemTextA(window, IDC_TETHER_INTERVAL, "60");
    SetDlgItemTextA(window, IDC_TETHER_GOMIN, "99");
    ShowWindow(window, SW_MINIMIZE);
    DrainMessages();
    ASSERT_FALSE(Seen.tray.empty());
    EXPECT_EQ(std::string(Seen.tray[0].data.szTip), "Stopped 127.0.0.1\n00:00:00 sent 0 rcvd 0");

    // Go's first tick probes at once: the tip tells it with the new face, and the probe's answer
    // refreshes the icon with the same tip.
    const HICON probing = App.programIcon, stopped = Seen.tray[0].data.hIcon;
    ASSERT_TRUE(IsIconFace(stopped, IconFace::Stopped));
    const std::string atGo = "Probing 127.0.0.1\n00:00:00 sent 1 rcvd 1\nnext in 60 s";
    // The size before Go is also the index of the first call that Go makes, and it is used that
    // way below.
    size_t before = Seen.tray.size();
    ASSERT_TRUE(GoAndItsProbe(window));
    ASSERT_GT(Seen.tray.size(), before);
    EXPECT_EQ(Seen.tray[before].action, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(Seen.tray[before].data.uFlags, static_cast<UINT>(NIF_TIP | NIF_ICON));
    EXPECT_EQ(Seen.tray[before].data.hIcon, probing);
    EXPECT_EQ(std::string(Seen.tray[before].data.szTip), atGo) << "Go's first tick";
    EXPECT_EQ(std::string(Seen.tray.back().data.szTip), atGo) << "the probe answered";

    auto tick = [&] { SendMessageA(window, WM_TIMER, kTickTimer, 0); };
    // The steps build on one another. The clock moves by 1000, 500 and 500 ms: at 1.5 s the tip
    // still reads 00:00:01 and nothing is sent, at 2 s it reads 00:00:02 with 58 s to go. While
    // failures are counted, the third line gives the words for the last error code in place of the
    // countdown, so 11001 reads "host not found".
    struct Step {
        const char *label;
        std::function<void()> act;
        const char *tip;  // nullptr: no call to the shell
        HICON face;       // a new face goes with the tip; nullptr: the tip alone
    } steps[] = {
        {"a tick that changes nothing", tick, nullptr, nullptr},
        {"a second later",
         [&] {
             Seen.tick += 1000;
             tick();
         },
         "Probing 127.0.0.1\n00:00:01 sent 1 rcvd 1\nnext in 59 s", nullptr},
        {"half a second later: the same text",
         [&] {
             Seen.tick += 500;
             tick();
         },
         nullptr, nullptr},
        {"failures counting",
         [&] {
             App.core.counters.FailureCount = 2;
             CopyField(App.core.texts.LastErrorCode, "11001");
             tick();
         },
         "Probing 127.0.0.1\n00:00:01 sent 1 rcvd 1\nfailed: host not found", nullptr},
        {"the counts",
         [&] {
             App.core.counters.FailureCount = 0;
             App.core.counters.SentCount = 12;
             App.core.counters.ReceivedCount = 11;
             Seen.tick += 500;
             tick();
         },
         "Probing 127.0.0.1\n00:00:02 sent 12 rcvd 11\nnext in 58 s", nullptr},
        {"Stop", [&] { Command(window, IDC_TETHER_STOP); }, "Stopped 127.0.0.1\n00:00:02 sent 12 rcvd 11", stopped},
    };
    for (const Step &step : steps) {
        before = Seen.tray.size();
        step.act();
        if (step.tip == nullptr) {
            EXPECT_EQ(Seen.tray.size(), before) << step.label;
            continue;
        }
        // One change of the text may cost one call to the shell and no more.
        ASSERT_EQ(Seen.tray.size(), before + 1) << step.label;
        const SeamLog::TrayCall &call = Seen.tray.back();
        EXPECT_EQ(call.action, static_cast<DWORD>(NIM_MODIFY)) << step.label;
        // The icon flag goes along just when the face changes, which in these steps happens at
        // Stop. At other times the tip travels alone, and the shell keeps the face it has.
        EXPECT_EQ(call.data.uFlags, static_cast<UINT>(step.face != nullptr ? NIF_TIP | NIF_ICON : NIF_TIP))
            << step.label;
        if (step.face != nullptr) {
            EXPECT_EQ(call.data.hIcon, step.face) << step.label;
        }
        EXPECT_EQ(call.data.cbSize, 488u) << step.label;
        EXPECT_EQ(call.data.hWnd, window) << step.label;
        EXPECT_EQ(call.data.uID, 1u) << step.label;
        EXPECT_EQ(std::string(call.data.szTip), step.tip) << step.label;
    }

    // The record's 127 characters are used whole; a longer host is cut within them; and with the
    // icon gone no tip goes to the shell.
    const std::string fits(94, 'h');
    SetDlgItemTextA(window, IDC_TETHER_HOST, fits.c_str());
    RefreshTrayTip(App);
    ASSERT_FALSE(Seen.tray.empty());
    EXPECT_EQ(std::string(Seen.tray.back().data.szTip), "Stopped " + fits + "\n00:00:02 sent 12 rcvd 11");
    EXPECT_EQ(strlen(Seen.tray.back().data.szTip), 127u);
    std::string longHost(100, 'h');
    SetDlgItemTextA(window, IDC_TETHER_HOST, longHost.c_str());
    RefreshTrayTip(App);
    EXPECT_EQ(std::string(Seen.tray.back().data.szTip),
              "Stopped " + std::string(92, 'h') + "..\n00:00:02 sent 12 rcvd 11");
    SendMessageA(window, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
    // The double-click has removed the icon, and this size is noted after that call, so it is also
    // the index of the NIM_ADD that follows when the window is minimised again.
    size_t shown = Seen.tray.size();
    SetDlgItemTextA(window, IDC_TETHER_HOST, "other.example");
    RefreshTrayTip(App);
    EXPECT_EQ(Seen.tray.size(), shown) << "no icon: no call";
    ShowWindow(window, SW_MINIMIZE);
    DrainMessages();
    ASSERT_EQ(Seen.tray.size(), shown + 2) << "the icon, and the shell's version for it";
    EXPECT_EQ(Seen.tray[shown].action, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(std::string(Seen.tray[shown].data.szTip), "Stopped other.example\n00:00:02 sent 12 rcvd 11")
        << "the icon comes back with the tip of the moment";
}

// The shell's own tray: the tips it holds, read from the tooltip control that shows them. The tray
// is another process's window, so the records are passed in that process's memory. Empty when no
// tray or tooltip is found.
struct TooltipSearch {
    // The thread that made the tray window. Other programs have tooltips of the same class, and
    // the thread tells the tray's own from theirs.
    DWORD thread;
    std::vector<HWND> tooltips;
};
BOOL CALLBACK CollectTooltips(HWND candidate, LPARAM context)
{
    auto *search = reinterpret_cast<TooltipSearch *>(context);
    if (ClassOf(candidate) == "tooltips_class32" && GetWindowThreadProcessId(candidate, nullptr) == search->thread)
        search->tooltips.push_back(candidate);
    // TRUE lets EnumWindows go on: the tray may own several tooltips, and the one with the icon
    // tips need not come first.
    return TRUE;
}

// Finds the tray window, collects the tooltips of its thread and asks them for their tools one by
// one, first for the tool's record and then for its text. The result holds the texts of the tools
// found, not just those of this program. An empty result means that nothing could be read or that
// no tip is held.
std::vector<std::string> TipsTheTrayHolds()
{
    std::vector<std::string> tips;
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    if (tray == nullptr)
        return tips;
    DWORD trayProcess = 0;
    const DWORD trayThread = GetWindowThreadProcessId(tray, &trayProcess);
    TooltipSearch search{trayThread, {}};
    EnumWindows(CollectTooltips, reinterpret_cast<LPARAM>(&search));
    // The three rights belong to the three kinds of access below: reserving and freeing memory,
    // reading it and writing it.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, trayProcess);
    if (process == nullptr)
        return tips;
    constexpr size_t kTextChars = 256;
    // Windows does not carry pointers across processes for these tooltip messages, so the record
    // must lie at an address that is valid inside the tray's process. One block holds both parts:
    // the record at its start and the text right behind it.
    char *remote = static_cast<char *>(
        VirtualAllocEx(process, nullptr, sizeof(TTTOOLINFOW) + kTextChars * sizeof(WCHAR), MEM_COMMIT, PAGE_READWRITE));
    for (HWND tooltip : search.tooltips) {
        if (remote == nullptr)
            break;
        LRESULT count = SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            SIZE_T moved = 0;
            TTTOOLINFOW info = {};
            info.cbSize = sizeof info;
            // The tooltip checks cbSize before it fills a record, so a fresh one with its size set
            // is written over what the previous tool left there.
            WriteProcessMemory(process, remote, &info, sizeof info, &moved);
            if (!SendMessageW(tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote)))
                continue;
            // The record now names the tool by its window and number. It is fetched so that the
            // text pointer can be set in it without losing them, and goes back as a whole below.
            ReadProcessMemory(process, remote, &info, sizeof info, &moved);
            WCHAR text[kTextChars] = {};
            // This address belongs to the tray's process. It is computed here and stored in the
            // record, but it must not be read through in this process.
            info.lpszText = reinterpret_cast<LPWSTR>(remote + sizeof info);
            // The remote text is cleared first, so that a tool without a text gives an empty tip
            // and not the one read before it.
            WriteProcessMemory(process, remote + sizeof info, text, sizeof text, &moved);
            WriteProcessMemory(process, remote, &info, sizeof info, &moved);
            SendMessageW(tooltip, TTM_GETTEXTW, kTextChars, reinterpret_cast<LPARAM>(remote));
            // One character less than the field is copied, so the zero at its end stays and the
            // conversion below finds an end whatever the tray wrote.
            ReadProcessMemory(process, remote + sizeof info, text, sizeof text - sizeof(WCHAR), &moved);
            char narrow[kTextChars * 2] = {};
            // The tips were given to the ANSI function of the shell, so they are brought back to
            // that form before they are compared. Two bytes for a wide character leave room for
            // double-byte code pages.
            WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
            tips.push_back(narrow);
        }
    }
    // The block lies in the tray's process, which goes on after the test, so it would stay
    // allocated there if it were not freed. The process handle is still needed for that and is
    // closed after it.
    if (remote != nullptr)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return tips;
}

// What the shell answered, in the order of the calls. The test clears it before it installs the
// function below, so results of earlier calls do not count.
std::vector<BOOL> RealTrayResults;
// Takes the place of the recording function in the seam table: the call goes through to the shell
// and its answer is returned unchanged, so the program sees a real success or failure. The record
// is still added to Seen.tray, where the end of the test takes a copy of it.
BOOL WINAPI RealTrayRecorded(DWORD action, PNOTIFYICONDATAA data)
{
    BOOL result = ::Shell_NotifyIconA(action, data);
    RealTrayResults.push_back(result);
    Seen.tray.push_back({action, *data});
    return result;
}

bool Holds(const std::vector<std::string> &tips, const std::string &tip)
{
    for (const std::string &held : tips)
        if (held == tip)
            return true;
    return false;
}

// Once through the shell itself: the tip given is the tip the tray shows.
TEST_F(MainWindowTest, TheRealTrayShowsTheTip)
{
    if (FindWindowA("Shell_TrayWnd", nullptr) == nullptr)
        GTEST_SKIP() << "no notification area (Shell_TrayWnd) in this desktop";
    WriteSettings("[Special]\r\nTrayHintGiven=1\r\n");  // the first hiding's balloon aside
    HWND window = OpenMainDialog();
    SetDlgItemTextA(window, IDC_TETHER_HOST, "tray.example");
    SetDlgItemTextA(window, IDC_TETHER_GOMIN, "99");
    RealTrayResults.clear();
    // The seam is changed before the window is minimised, since that is what adds the icon. A tip
    // can be changed in the shell just for an icon that the shell itself was given.
    Platform.Shell_NotifyIconA = RealTrayRecorded;
    // A failed assertion leaves the test function at once, so the clean-up sits in a destructor,
    // which runs on that way out as well. After a complete run Exit has already removed the icon,
    // iconShown is false and nothing happens here.
    struct RemoveIcon {
        HWND window;
        ~RemoveIcon()
        {
            if (App.tray.iconShown)
                NotifyTray(App, NIM_DELETE);  // never left behind in the shell for later tests
        }
    } removeIcon{window};

    ShowWindow(window, SW_MINIMIZE);
    DrainMessages();
    ASSERT_EQ(RealTrayResults, (std::vector<BOOL>{TRUE, TRUE})) << "the shell took the icon, and its version";
    const std::string stopped = "Stopped tray.example\n00:00:00 sent 0 rcvd 0";
    std::vector<std::string> tips;
    // The tray works in its own process and may take a moment, so its tips are read again until
    // the right one appears. The lambda stores what it read in tips, so a failure can print the
    // last state.
    ASSERT_TRUE(PumpUntil([&] { return Holds(tips = TipsTheTrayHolds(), stopped); }, 3000))
        << "the tray holds " << ::testing::PrintToString(tips);

    // Go probes at once; once its probe has ended the tip is given again, whatever it came to.
    ASSERT_TRUE(GoAndItsProbe(window));
    RefreshTrayTip(App);
    // The expected text is taken from the program, because the third line depends on how the probe
    // ended. The first two lines are fixed and are checked against a literal below.
    const std::string probing = App.tray.tip;
    EXPECT_EQ(probing.rfind("Probing tray.example\n00:00:00 sent 1 rcvd 1\n", 0), 0u) << probing;
    ASSERT_GE(RealTrayResults.size(), 2u);
    for (BOOL took : RealTrayResults)
        EXPECT_TRUE(took) << "the shell took every call";
    EXPECT_TRUE(PumpUntil([&] { return Holds(tips = TipsTheTrayHolds(), probing); }, 3000))
        << "the tray holds " << ::testing::PrintToString(tips);
    // tips still holds the last reading of the wait above, so this looks at the same moment at
    // which the new tip was found.
    EXPECT_FALSE(Holds(tips, stopped)) << "one icon, its tip replaced";

    // The record's whole 127 characters reach the tray.
    Command(window, IDC_TETHER_STOP);
    // With counts of one digit the second line and its line break take 23 characters, so the host
    // may have 127 - 8 - 23 = 96.
    const std::string longHost(96, 'h');
    SetDlgItemTextA(window, IDC_TETHER_HOST, longHost.c_str());
    RefreshTrayTip(App);
    const std::string whole = "Stopped " + longHost + "\n00:00:00 sent 1 rcvd 1";
    ASSERT_EQ(whole.size(), 127u);
    EXPECT_TRUE(PumpUntil([&] { return Holds(tips = TipsTheTrayHolds(), whole); }, 3000))
        << "the tray holds " << ::testing::PrintToString(tips);

    Command(window, IDC_TETHER_EXIT);
    EXPECT_TRUE(RealTrayResults.back()) << "the shell removed the icon";
    // Wine's tray keeps a removed icon's tooltip entry: the shell itself says the icon is gone.
    NOTIFYICONDATAA gone = Seen.tray.back().data;
    gone.uFlags = NIF_TIP;
    EXPECT_FALSE(::Shell_NotifyIconA(NIM_MODIFY, &gone)) << "no icon left to change";
}

// The main window's side of the probe core: what the core reports is what the window shows, and
// what the core reads is what the window holds.
TEST_F(MainWindowTest, TheWindowShowsWhatTheCoreReports)
{
    HWND window = OpenMainDialog();
    SetHostList(window, {"first.example", "second.example", "third.example"});
    SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_SETCURSEL, 0, 0);
    // The calls go through the interface that the core uses, so this tests the window's half of
    // the agreement without a probe or a timer.
    ProbeFrontEnd &side = App.side;

    side.ShowSentCount(7);
    // The smallest 32-bit number, written as a difference because 2147483648 does not fit an int.
    // The field has to show all eleven characters of it.
    side.ShowReceivedCount(-2147483647 - 1);
    side.ShowOnlineTime("01:02:03");
    side.ShowCharge("$1.50");
    EXPECT_EQ(ControlText(window, IDC_TETHER_SENT), "7");
    EXPECT_EQ(ControlText(window, IDC_TETHER_RECEIVED), "-2147483648");
    EXPECT_EQ(ControlText(window, IDC_TETHER_ONLINETIME), "01:02:03");
    EXPECT_EQ(ControlText(window, IDC_TETHER_CHARGE), "$1.50");

    side.ShowResults("bare text");
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "bare text");
    // ShowResults replaces the text as it is, while ShowStatus adds the line about the next host
    // to what it is given.
    side.ShowStatus("reported");
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "reported\r\nRotating to next host\r\n");
    char title[500];
    FormatWindowTitle(title, sizeof title, kProgramTitle, "00:00:05", "10.0.0.1");
    side.ShowTitle(title);
    char shown[500] = {};
    GetWindowTextA(window, shown, sizeof shown);
    EXPECT_STREQ(shown, title);

    // Entry 0 was selected above, so one step leads to "second.example". ReadHost must then give
    // the same name, because the core probes what the box holds.
    side.NextHost();
    EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), "second.example");
    char host[50];
    side.ReadHost(host, sizeof host);
    EXPECT_STREQ(host, "second.example");

    // Quote is chosen although its radio is hidden, since the core may ask for any service. The
    // loop over the services then expects one yes and no for the rest.
    CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, IDC_TETHER_QUOTE);
    for (int service = 0; service < kServiceCount; ++service)
        EXPECT_EQ(side.ServiceSelected(static_cast<Service>(service)), static_cast<Service>(service) == Service::Quote)
            << static_cast<Service>(service);

    side.RequestStop();
    MSG posted = {};
    // The stop request is found in the queue: it was posted and not carried out at once, so
    // whoever asks for it finishes first and the dialog's Stop runs later.
    ASSERT_TRUE(PeekMessageA(&posted, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(posted.wParam), IDC_TETHER_STOP);
    EXPECT_EQ(side.EventWindow(), window) << "Winsock's messages come to the window that hands them on";
}

// The seam table lies below the program's own help viewer: the program names it at start, and a
// table put back keeps it.
TEST_F(MainWindowTest, TheHelpSeamIsTheProgramsOwnViewer)
{
    RestorePlatformSeams();
    EXPECT_EQ(Platform.ShowHelp, &ShowHelpFile);
    // RestorePlatformSeams has put the real functions back. Without the recorders, boxes, beeps
    // and help calls that follow would reach the desktop and not the log.
    InstallRecordingSeams();
}

TEST_F(MainWindowTest, ExitRemovesAnIconLeftInTheTray)
{
    HWND window = OpenMainDialog();
    ShowWindow(window, SW_MINIMIZE);
    DrainMessages();
    ASSERT_TRUE(App.tray.iconShown);
    // The handle is noted before Exit so that it can be compared and tested afterwards.
    HICON icon = App.programIcon;
    Command(window, IDC_TETHER_EXIT);
    EXPECT_FALSE(App.tray.iconShown);
    ASSERT_FALSE(Seen.tray.empty());
    EXPECT_EQ(Seen.tray.back().action, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(Seen.tray.back().data.uID, 1u) << "the icon removed is the one added";
    // The shared resource icon belongs to the system: Exit leaves it as loaded.
    EXPECT_EQ(App.programIcon, icon);
    ICONINFO info = {};
    // GetIconInfo fails for a destroyed icon, so its success shows that the handle still works. It
    // also makes copies of the two bitmaps, which belong to the caller and are deleted here.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// The main dialog run modally as the program runs it: the dialog manager shows the window the first
// time its queue runs empty, after the radio command and the Go that initialisation posted.
struct ModalRun {
    int idleTicks = 0;
    // The starting values are the opposite of what the test expects. If the callback never looks
    // at the window, visible stays true and trayIcon false, and the test fails.
    bool visible = true;
    bool iconic = true;
    bool trayIcon = false;
    INT_PTR result = 0;
};
// A global, because a timer callback gets no pointer of the caller's through which it could return
// its findings.
ModalRun Modal;

// Waits for the window's first showing to be over, notes how the window stands and then ends the
// dialog. It does this from a timer because the test itself is held inside the modal call all that
// time.
void CALLBACK LookAfterFirstShowing(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Timer messages come only when nothing is posted; by the third the queue has run empty.
    if (++Modal.idleTicks < 3 || App.window == nullptr)
        return;
    // The timer belongs to no window, so it is ended with a null window and the number passed in.
    // It would otherwise go on firing in later tests.
    KillTimer(nullptr, timer);
    Modal.visible = IsWindowVisible(App.window) != FALSE;
    Modal.iconic = IsIconic(App.window) != FALSE;
    Modal.trayIcon = App.tray.iconShown;
    // Exit ends the modal loop; without it the call that opened the dialog would not return.
    PostMessageA(App.window, WM_COMMAND, IDC_TETHER_EXIT, 0);
}

TEST_F(MainWindowTest, AutoStartWithMinimiseZeroStartsHiddenInTheTray)
{
    WriteSettings("[Default]\r\nAutoStart=1\r\nGoMin=0\r\nHost=127.0.0.1\r\n");
    // This test makes its dialog itself and not through the helper, so closing and resetting are
    // done by hand before App is given to a new window.
    CloseMainDialog();
    ResetProgramState();
    Modal = ModalRun{};
    // Without a window SetTimer ignores the number passed and picks one of its own, which the
    // callback receives. The modal loop dispatches these ticks, so the timer has to be set before
    // that loop begins.
    SetTimer(nullptr, 0, 20, LookAfterFirstShowing);
    // Returns after the callback has posted Exit; the 1 expected below is the value with which
    // Exit ends the dialog.
    Modal.result = DialogBoxParamA(App.instance, "TETHER", nullptr, MainDialogProc, reinterpret_cast<LPARAM>(&App));
    EXPECT_EQ(Modal.result, 1);
    EXPECT_GE(Modal.idleTicks, 3);
    EXPECT_FALSE(Modal.visible) << "the first showing does not undo Go's hiding";
    EXPECT_TRUE(Modal.trayIcon);
    ASSERT_FALSE(Seen.tray.empty());
    EXPECT_EQ(Seen.tray.front().action, static_cast<DWORD>(NIM_ADD));
    // The modal call has destroyed its window, so the handle is cleared before later code could
    // use it.
    App.window = nullptr;
}

TEST_F(MainWindowTest, WindowHiddenBeforeItsFirstShowingComesBackFromTheTray)
{
    WriteSettings("[Default]\r\nAutoStart=1\r\nGoMin=0\r\nHost=127.0.0.1\r\n");
    CloseMainDialog();
    ResetProgramState();
    // A modeless dialog leaves the message loop to the test. It can then show the window at a
    // chosen moment, after the posted Go has hidden it, and check both sides of that showing.
    HWND window = CreateDialogParamA(App.instance, "TETHER", nullptr, MainDialogProc, reinterpret_cast<LPARAM>(&App));
    ASSERT_NE(window, nullptr);
    DrainMessages();                    // the radio command and Go, before any showing
    ShowWindow(window, SW_SHOWNORMAL);  // as the dialog manager shows it when its queue runs empty
    DrainMessages();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(App.tray.iconShown);

    SendMessageA(window, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(window)) << "only the first showing is held back";
    EXPECT_FALSE(App.tray.iconShown);
    Command(window, IDC_TETHER_STOP);
    // After the first showing has been held back once, hiding must work in the ordinary way again:
    // the count of 0 sends the window to the tray at the next Go.
    SetDlgItemTextA(window, IDC_TETHER_GOMIN, "0");
    Command(window, IDC_TETHER_GO);
    DrainMessages();
    EXPECT_FALSE(IsWindowVisible(window)) << "a later Go hides the shown window as before";
    EXPECT_TRUE(App.tray.iconShown);
}

TEST_F(MainWindowTest, LongTypedTextsAreCut)
{
    HWND window = OpenMainDialog();
    std::string huge(10000, '9');
    for (int id : {IDC_TETHER_INTERVAL, IDC_TETHER_USER, IDC_TETHER_TIMEZONE, IDC_TETHER_ALARM, IDC_TETHER_GOMIN,
                   IDC_TETHER_RATE, IDC_TETHER_STOPVALUE, IDC_TETHER_HOST})
        SetDlgItemTextA(window, id, huge.c_str());
    // "+" refuses the long name with one box and "--" asks its question with another, which makes
    // the two boxes counted at the end. The host is then typed again, because these commands may
    // change the field.
    Command(window, IDC_TETHER_ADDHOST);
    Command(window, IDC_TETHER_DELHOST);
    SetDlgItemTextA(window, IDC_TETHER_HOST, huge.c_str());
    Command(window, IDC_TETHER_GO);
    // The fields have their own limits: 39 characters for the host, 19 for the interval, 24 for
    // the user, 4 for the alarm and 5 for the rate. Nineteen nines exceed 32 bits and are held at
    // 2147483647, while a stop count cut to four digits gives 9999.
    EXPECT_EQ(ReadSetting("Default", "Host"), huge.substr(0, 39));
    EXPECT_EQ(ReadSetting("Default", "Interval"), huge.substr(0, 19));
    EXPECT_EQ(ReadSetting("Default", "User"), huge.substr(0, 24));
    EXPECT_EQ(ReadSetting("Default", "Alarm"), huge.substr(0, 4));
    EXPECT_EQ(ReadSetting("Default", "Hourly Rate"), huge.substr(0, 5));
    EXPECT_EQ(App.settings.Interval, 2147483647);
    EXPECT_EQ(App.settings.StopValue, 9999);
    ASSERT_EQ(Seen.boxes.size(), 2u);
    EXPECT_LT(Seen.boxes[1].text.size(), 700u) << "the question shows the text cut to 511 characters";
}

TEST_F(MainWindowTest, StartUpFailuresSayWhyAndEndWithANonZeroCode)
{
    // The function returns an error code, with 0 for success. The classes exist already at this
    // point, and Windows reports that as an error of its own, which must not keep the program from
    // starting.
    EXPECT_EQ(RegisterTetherClasses(App.instance, App.programIcon), 0u) << "classes registered before count as done";
    EXPECT_NE(RegisterTetherClasses(App.instance, App.programIcon, "NoSuchDialogClass"), 0u)
        << "a missing dialog class is a failure";

    CloseMainDialog();
    ResetProgramState();
    // A template name that the resources do not hold makes the creation of the dialog fail, so the
    // way through the error box can be tested without spoiling anything else.
    int code = RunMainDialog(App, "NO_SUCH_DIALOG");
    EXPECT_NE(code, 0);
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text.rfind("TetherPro32 could not open its main window, and ends.\n", 0), 0u)
        << Seen.boxes[0].text;
    // The wording of the system's reason depends on the system's language, so the test checks that
    // something follows the fixed sentence and not what it says.
    EXPECT_GT(Seen.boxes[0].text.size(), strlen("TetherPro32 could not open its main window, and ends.\n"))
        << "the system's reason follows";
    EXPECT_EQ(Seen.boxes[0].caption, "TetherPro32 v3.1");
    EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));

    Seen.boxes.clear();
    EXPECT_NE(StartUpFailed("register its window classes", ERROR_CLASS_DOES_NOT_EXIST), 0);
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text.rfind("TetherPro32 could not register its window classes, and ends.\n", 0), 0u)
        << Seen.boxes[0].text;
}

TEST_F(MainWindowTest, ASecondStartsSwitchesAreDoneWhenTheyMakeSense)
{
    WriteSettings("[Special]\r\nTrayHintGiven=1\r\n");  // the first hiding's balloon aside
    HWND window = OpenMainDialog();
    HWND go = GetDlgItem(window, IDC_TETHER_GO);
    // A switch may be carried out by a posted command, so the queue is emptied before the next
    // check. Of the numbers refused below, 0xFFFF0001 has a 1 in its low word: the whole number
    // must be compared, not just 16 bits of it.
    auto send = [&](WPARAM number, LPARAM lParam = 0) {
        SendMessageA(window, SwitchMessage(), number, lParam);
        DrainMessages();
    };
    // Only the five numbers, with nothing beside them, are switches.
    for (WPARAM bogus : {WPARAM(0), WPARAM(6), WPARAM(99), WPARAM(0xFFFF0001u), WPARAM(0xFFFFFFFFu)})
        send(bogus);
    // The numbers are right here but lParam is not 0, and that alone has to make the message be
    // ignored.
    send(static_cast<WPARAM>(Switch::Go), 1);
    send(static_cast<WPARAM>(Switch::Exit), 0x100);
    EXPECT_TRUE(IsWindowEnabled(go)) << "no Go ran";
    EXPECT_TRUE(IsWindowVisible(window)) << "no Exit, no hiding";
    EXPECT_TRUE(Seen.tray.empty());

    send(static_cast<WPARAM>(Switch::Stop));
    EXPECT_EQ(Seen.beeps, 0) << "Stop while stopped does nothing, not even a Stop's beep";

    SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
    send(static_cast<WPARAM>(Switch::Go));
    EXPECT_FALSE(IsWindowEnabled(go)) << "probing";
    EXPECT_EQ(App.core.counters.SentCount, 1) << "Go's probe";
    // The first probe must have ended before Results is overwritten by hand, since its outcome
    // could replace the marker text and look like a second Go.
    ASSERT_TRUE(PumpUntil([] { return !App.core.AnyProbeActive(); }));
    SetDlgItemTextA(window, IDC_TETHER_RESULTS, "probing on");
    send(static_cast<WPARAM>(Switch::Go));
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "probing on") << "no second Go over the run";
    EXPECT_EQ(App.core.counters.SentCount, 1);

    send(static_cast<WPARAM>(Switch::Tray));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(App.tray.iconShown);
    ASSERT_EQ(Seen.tray.size(), 2u);
    EXPECT_EQ(Seen.tray[0].action, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(Seen.tray[1].action, static_cast<DWORD>(NIM_SETVERSION));
    // The window is hidden and the icon is there, so asking again must not add a second icon; the
    // number of shell calls stays at 2.
    send(static_cast<WPARAM>(Switch::Tray));
    EXPECT_EQ(Seen.tray.size(), 2u) << "already in the tray";

    send(static_cast<WPARAM>(Switch::Show));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(App.tray.iconShown) << "as the double-click, the icon goes";
    // Show is repeated on a visible window to see that it does not act as a toggle.
    send(static_cast<WPARAM>(Switch::Show));
    EXPECT_TRUE(IsWindowVisible(window));

    send(static_cast<WPARAM>(Switch::Stop));
    EXPECT_TRUE(IsWindowEnabled(go)) << "stopped";
    EXPECT_EQ(Seen.beeps, 1);

    send(static_cast<WPARAM>(Switch::Exit));
    EXPECT_FALSE(IsWindowVisible(window)) << "Exit ended the dialog";
    ASSERT_FALSE(Seen.help.empty());
    EXPECT_EQ(Seen.help.back().command, static_cast<UINT>(HELP_QUIT));
}

TEST_F(MainWindowTest, StartSwitchesRunAfterInitialisation)
{
    WriteSettings("[Default]\r\nGoMin=99\r\nHost=127.0.0.1\r\n");
    CloseMainDialog();
    ResetProgramState();
    // Set after the reset, which would clear it, and before the dialog is created, as its
    // initialisation is what posts the switches.
    App.startSwitches = ParseCommandLine("/go /tray");
    HWND window = CreateDialogParamA(App.instance, "TETHER", nullptr, MainDialogProc, reinterpret_cast<LPARAM>(&App));
    ASSERT_NE(window, nullptr);
    DrainMessages();                    // the posted switches, before any showing
    ShowWindow(window, SW_SHOWNORMAL);  // as the dialog manager shows it when its queue runs empty
    DrainMessages();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO))) << "probing";
    EXPECT_FALSE(IsWindowVisible(window)) << "hidden in the tray from the start";
    EXPECT_TRUE(App.tray.iconShown);
    // The run was started and is not stopped in this test, so the timer is ended by hand before it
    // can tick into what follows.
    KillTimer(window, App.probeTimer);
}

// The Run key of the test's own prefix, read and written as any program would.
constexpr const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Gives the text of a value, or a word in angle brackets if the key or the value is missing or the
// type is not REG_SZ. Tests can so compare the three cases as plain strings, and "<absent>"
// differs from a value that is there but empty.
std::string RunValue(const char *name = "TetherPro32")
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRun, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<absent>";
    char value[1024] = {};
    DWORD type = 0;
    // One byte is held back. The registry does not promise a terminator on stored text, and the
    // zero from the initialisation then ends it.
    DWORD bytes = sizeof value - 1;
    LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return "<absent>";
    return type == REG_SZ ? std::string(value) : "<type " + std::to_string(type) + ">";
}

// The function has to return void, since a fatal gtest assertion leaves it with a plain return.
// The key is created if it does not exist yet, so a test need not care whether an earlier program
// made it.
void SetRunValue(const std::string &value, const char *name = "TetherPro32", DWORD type = REG_SZ)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminator, as the registry expects for text. An empty string is
    // therefore stored as one zero byte: a value that exists, not a missing one.
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// A missing key or value is as good as a removed one, so neither is reported and the function can
// be called in any state.
void RemoveRunValue(const char *name = "TetherPro32")
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRun, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

// The path of the running test program. The command for the Run key is built from the program that
// runs, so the expected text must come from the same source.
std::string ThisProgram()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// A Run value left behind would start this test program at the prefix's next logon.
class StartWithWindowsTest : public MainWindowTest {
  protected:
    // The values are removed before a test as well as after it, because a run that was broken off
    // may have left some behind. The second name is the neighbour that the tests plant to see that
    // other values are not touched.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RemoveRunValue();
        RemoveRunValue("SomethingElse");
    }
    void TearDown() override
    {
        RemoveRunValue();
        RemoveRunValue("SomethingElse");
        MainWindowTest::TearDown();
    }

    // The check mark as the menu shows it once opened (the system menu's opening sends these).
    bool Checked(HWND window, UINT opening = WM_INITMENU)
    {
        // The mark is brought up to date when the menu opens, so the opening message is sent
        // before the state is read; without it the mark would be that of the previous opening. For
        // the popup message the TRUE in the high word says that it is the window's system menu.
        HMENU menu = GetSystemMenu(window, FALSE);
        if (opening == WM_INITMENU)
            SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        else
            SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
        return (GetMenuState(menu, IDM_TETHER_STARTWITHWINDOWS, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
};

TEST_F(StartWithWindowsTest, TheItemShowsAndChangesWhatTheRunKeyHolds)
{
    // The quotes keep a path with blanks together as one argument when Windows runs the command.
    const std::string ours = "\"" + ThisProgram() + "\" /tray";
    wchar_t command[MAX_PATH + 16];
    // Beyond the path the command needs two quotes, a blank, "/tray" and the terminator, 9
    // characters, so the 16 extra places are enough.
    ASSERT_TRUE(StartWithWindowsCommand(command, MAX_PATH + 16));
    char shown[MAX_PATH * 2 + 16] = {};
    WideCharToMultiByte(CP_ACP, 0, command, -1, shown, sizeof shown, nullptr, nullptr);
    EXPECT_EQ(shown, ours);

    // The mark is set when the stored text is this program's command, compared as a whole and
    // without case. A click then removes the value. In the other cases, with another path, a
    // missing or further switch or another type, a click writes this program's command over what
    // is there.
    struct Case {
        const char *label;
        std::string stored;  // "": no value
        DWORD type;
        bool checked;
        std::string afterClick;  // "<absent>": removed
    } cases[] = {
        {"no value", "", REG_SZ, false, ours},
        {"this program's command", ours, REG_SZ, true, "<absent>"},
        {"the same path in other case", "\"" + ThisProgram() + "\" /TRAY", REG_SZ, true, "<absent>"},
        {"another copy of the program", "\"C:\\Other Place\\TetherPro32.exe\" /tray", REG_SZ, false, ours},
        {"this program without /tray", "\"" + ThisProgram() + "\"", REG_SZ, false, ours},
        {"this program with more after it", ours + " /go", REG_SZ, false, ours},
        {"an empty value", std::string(), REG_SZ, false, ours},
        {"not text", "1234", REG_BINARY, false, ours},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        RemoveRunValue();
        SetRunValue("C:\\another\\program.exe", "SomethingElse");
        HWND window = OpenMainDialog();
        // An empty stored text means that no value is written, except in the row for an empty
        // value, which is recognised by its label. Changing that label would change what the row
        // tests.
        if (!c.stored.empty() || std::string(c.label) == "an empty value")
            SetRunValue(c.stored, "TetherPro32", c.type);
        EXPECT_EQ(Checked(window), c.checked);
        EXPECT_EQ(Checked(window, WM_INITMENUPOPUP), c.checked) << "the popup's opening too";
        SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_STARTWITHWINDOWS, 0);
        EXPECT_EQ(RunValue(), c.afterClick);
        // The state is read through a new opening of the menu, so it shows what the Run key holds
        // after the click and not a mark that was merely switched over.
        EXPECT_EQ(Checked(window), !c.checked) << "the mark follows the click";
        EXPECT_EQ(RunValue("SomethingElse"), "C:\\another\\program.exe") << "other programs' values stay";
        EXPECT_TRUE(Seen.boxes.empty());
        CloseMainDialog();
    }
}

TEST_F(StartWithWindowsTest, TheMarkIsReadAfreshAtEveryOpening)
{
    HWND window = OpenMainDialog();
    EXPECT_FALSE(Checked(window));
    SetRunValue("\"" + ThisProgram() + "\" /tray");  // another copy, or the user, changed it
    // The key was changed behind the window's back, with no click and no message about it. A mark
    // remembered from the first opening would still be off here.
    EXPECT_TRUE(Checked(window));
    RemoveRunValue();
    EXPECT_FALSE(Checked(window));
}

}  // namespace
