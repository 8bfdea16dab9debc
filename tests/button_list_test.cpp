// The button list dialog, from its real template under Wine, against windows and controls that the
// tests make themselves: the scans, the entries it composes, the sorted list and what OK writes.
#include <gtest/gtest.h>

#include "app/main_dialog.h"
#include "common/program_identity.h"
#include "buttons/button_list.h"
#include "common/text_rules.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

#include <algorithm>
#include <functional>

namespace {

using Entries = std::vector<std::pair<std::string, HWND>>;

constexpr char kTargetClass[] = "ButtonListTarget";
// The tests compare this caption with the box's caption exactly, its odd punctuation included, so
// a change to the dialog's wording has to be made here too.
constexpr char kDeleteCaption[] = "Are you sure.? - Will Delete..";

// The items of a scan list: text and the handle kept as item data.
Entries ScanEntries(HWND dialog, int id)
{
    // A list that answers CB_ERR, which is -1, runs the loop no times and gives an empty result.
    // The items keep the list's own order, which the order checks below depend on.
    Entries entries;
    LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        HWND data = reinterpret_cast<HWND>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        entries.emplace_back(ComboItem(dialog, id, i), data);
    }
    return entries;
}

// What a scan should find, by an enumeration of the test's own.
BOOL CALLBACK CollectTitled(HWND window, LPARAM extra)
{
    // Room for 200 holds 199 characters and the terminator, the same cut the tests expect of the
    // dialog's lists, so the two results can be compared text for text.
    char text[200] = {};
    GetWindowTextA(window, text, sizeof text);
    if (text[0] != '\0')
        reinterpret_cast<Entries *>(extra)->emplace_back(text, window);
    // TRUE keeps the enumeration going, also past a window left out for having no title.
    return TRUE;
}

// Other programs can open, close or retitle windows between two enumerations, so order and text
// are compared only for windows of this process. The relative order is kept. A handle whose window
// has gone leaves process at 0 and is dropped.
Entries OwnProcessOnly(const Entries &entries)
{
    Entries own;
    for (const auto &entry : entries) {
        DWORD process = 0;
        GetWindowThreadProcessId(entry.second, &process);
        if (process == GetCurrentProcessId())
            own.push_back(entry);
    }
    return own;
}

// Looks for the handle and not the title, since several windows may share one title and a long
// title is cut.
bool HasData(const Entries &entries, HWND window)
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto &entry) { return entry.second == window; });
}

bool HasText(const Entries &entries, const std::string &text)
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto &entry) { return entry.first == text; });
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Fixture for the dialog opened modeless, so that a test can fill fields, click and read lists
// from its own thread. The dialog reads the stored list as it opens: a test writes its settings
// first, calls OpenList after that, and reads the file back only once OK has been clicked.
class ButtonList : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        WNDCLASSA target = {};
        target.lpfnWndProc = DefWindowProcA;
        target.hInstance = App.instance;
        target.lpszClassName = kTargetClass;
        RegisterClassA(&target);  // the second registration fails harmlessly
    }

    void TearDown() override
    {
        // The order matters: the dialog goes before the windows its lists hold handles to, and the
        // messages all this leaves behind are drained before the base fixture takes its own state
        // down.
        CloseList();
        StopProbeTraffic();
        // The IsWindow test is needed because a test may already have destroyed a window itself,
        // and because a failed MakeWindow leaves a null handle here. Children are not in the list:
        // they go with their parent.
        for (HWND window : made)
            if (IsWindow(window))
                DestroyWindow(window);
        made.clear();
        DrainMessages();
        ProgramTest::TearDown();
    }

    HWND OpenList() { return dialog = OpenModeless("ENUMWINS", ButtonListDialogProc); }

    // Also called when no dialog is open: table tests call it before their first OpenList, and
    // TearDown calls it after tests that have closed theirs. CloseModeless therefore has to accept
    // a null handle and one already closed.
    void CloseList() { CloseModeless(dialog); }

    // With no parent the window is top level, so EnumWindows reports it whether visible or not.
    // The check is EXPECT because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    HWND MakeWindow(const std::string &title, bool visible)
    {
        HWND window = CreateWindowExA(0, kTargetClass, title.c_str(), WS_OVERLAPPED | (visible ? WS_VISIBLE : 0), 0, 0,
                                      200, 100, nullptr, nullptr, App.instance, nullptr);
        EXPECT_NE(window, nullptr);
        made.push_back(window);
        return window;
    }

    // For a WS_CHILD window the menu argument carries the control identifier, the number that ends
    // up as the last field of an entry. Going through INT_PTR widens the int to the size of a
    // handle first.
    static HWND MakeChild(HWND parent, const char *kind, const std::string &text, int id)
    {
        HWND child = CreateWindowExA(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), App.instance, nullptr);
        EXPECT_NE(child, nullptr);
        return child;
    }

    // Picks window in the window list, as the user picks it from the drop-down.
    void ChooseWindow(HWND window)
    {
        // Matches by handle, so a second window of the same title cannot be picked by mistake.
        // CB_SETCURSEL also puts the item's text in the edit field but sends the dialog no
        // selection notice, so what is tested must read the selection when a button is clicked.
        Entries windows = ScanEntries(dialog, IDC_ENUMWINS_WINDOWS);
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i].second == window) {
                SendDlgItemMessageA(dialog, IDC_ENUMWINS_WINDOWS, CB_SETCURSEL, i, 0);
                return;
            }
        ADD_FAILURE() << "the window is not in the list";
    }

    // Types both texts without a scan, so no listed child stands behind them and the entry gets
    // identifier 0: "Mid window" and "Apply" become "Mid window;Apply;0". The child field can be
    // set this way even while it is disabled.
    void AddWith(const std::string &title, const std::string &child)
    {
        SetDlgItemTextA(dialog, IDC_ENUMWINS_WINDOWS, title.c_str());
        SetDlgItemTextA(dialog, IDC_ENUMWINS_CHILDREN, child.c_str());
        Click(dialog, IDC_ENUMWINS_ADD);
    }

    // Asks for visibility and not existence: a modeless dialog may be only hidden when it ends,
    // and IsWindowVisible is false for a destroyed handle as well.
    bool Ended() const { return !IsWindowVisible(dialog); }

    HWND dialog = nullptr;
    std::vector<HWND> made;
};

// A parent with children, a grandchild and a great-grandchild, one child without text and one
// with a text far longer than a list item.
struct Family {
    HWND parent, openFile, untitled, open, group, deep, deeper, wordy;
};

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPush = kShown | WS_TABSTOP | BS_PUSHBUTTON;
// CBS_DROPDOWN gives an edit field the user can type in, which the typed titles and child texts
// need. There is no CBS_SORT, so a scan's items stay in the order they were added.
constexpr DWORD kCombo = kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;

TEST_F(ButtonList, TemplateHoldsEveryControlAtItsPlace)
{
    DialogTemplate enumwins = LoadDialogTemplate("ENUMWINS");
    EXPECT_EQ(enumwins.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(enumwins.x, 0);
    EXPECT_EQ(enumwins.y, 0);
    EXPECT_EQ(enumwins.cx, 240);
    EXPECT_EQ(enumwins.cy, 171);
    EXPECT_EQ(lstrcmpiA(enumwins.windowClass.c_str(), "BorDlg_Gray"), 0) << enumwins.windowClass;
    EXPECT_EQ(enumwins.caption, "Running apps and children");
    EXPECT_EQ(enumwins.pointSize, 8);
    EXPECT_EQ(enumwins.font, "Arial");
    // In the order seen (the tab order): line by line from the top, each line from the left.
    ExpectControls(
        enumwins,
        {
            {IDC_ENUMWINS_SEARCHGROUP, "Button", "Search", 0, 1, 239, 76, kShown | BS_GROUPBOX},
            {IDC_ENUMWINS_SCANWINDOWS, "Button", "Scan Windows", 29, 14, 58, 14, kPush},
            {IDC_ENUMWINS_SCANCHILDREN, "Button", "Scan Children", 139, 14, 59, 14, kPush},
            {IDC_ENUMWINS_WINDOWS, "ComboBox", "WindowList", 3, 34, 114, 57, kCombo},
            {IDC_ENUMWINS_CHILDREN, "ComboBox", "ChildWindows", 119, 34, 117, 57, kCombo},
            {IDC_ENUMWINS_BUTTONSGROUP, "Button", "Press these buttons", 1, 80, 238, 66, kShown | BS_GROUPBOX},
            {IDC_ENUMWINS_BUTTONS, "ListBox", "ID_BUTTONSLIST", 8, 95, 222, 29,
             kShown | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY},
            {IDC_ENUMWINS_ADD, "Button", "ADD A BUTTON", 18, 126, 82, 14, kPush},
            {IDC_ENUMWINS_DELETE, "Button", "DELETE THIS BUTTON", 140, 126, 83, 14, kPush},
            {IDOK, "Button", "OK", 121, 152, 50, 14, kPush},
            {IDCANCEL, "Button", "Cancel", 185, 152, 50, 14, kPush},
        });
}

TEST_F(ButtonList, OpensWithTheStoredListSorted)
{
    struct Row {
        const char *label;
        std::string ini;
        std::vector<std::string> shown;
    };
    // The cut row adds up as 150 + 1 + 48 = 199, the most that Keys::ButtonEntry takes, so the
    // rest of the child text and the identifier are lost. With a count of 2 only Button0 and
    // Button1 are read, whatever other keys the file holds.
    const Row rows[] = {
        {"a count of 2 uses two of five keys, sorted without regard to case",
         "[Special]\r\nButtonCount=2\r\nButton0=zeta;Save;7\r\nButton1=Alpha;Open;3\r\nButton2=beta;x;1\r\n"
         "Button3=b;y;2\r\nButton4=a;z;3\r\n",
         {"Alpha;Open;3", "zeta;Save;7"}},
        {"a missing entry is an empty item", "[Special]\r\nButtonCount=2\r\nButton0=b;c;1\r\n", {"", "b;c;1"}},
        {"an entry longer than 199 characters is cut",
         "[Special]\r\nButtonCount=1\r\nButton0=" + std::string(150, 't') + ";" + std::string(150, 'c') + ";5\r\n",
         {std::string(150, 't') + ";" + std::string(48, 'c')}},
        {"no count", "[Special]\r\nButton0=a;b;1\r\n", {}},
        {"a count below 0", "[Special]\r\nButtonCount=-3\r\nButton0=a;b;1\r\n", {}},
        {"no file", "", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Closed and cleared before every row, since the list is filled only at opening and a file
        // left by the row before would be read again. An empty ini leaves no file at all, not an
        // empty one.
        CloseList();
        RemoveSettings();
        if (!row.ini.empty())
            WriteSettings(row.ini);
        OpenList();
        EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS), row.shown);
        EXPECT_FALSE(Enabled(dialog, IDC_ENUMWINS_CHILDREN)) << "until the first window scan";
        EXPECT_FALSE(Enabled(dialog, IDC_ENUMWINS_SCANCHILDREN));
        EXPECT_TRUE(Enabled(dialog, IDC_ENUMWINS_WINDOWS));
        EXPECT_TRUE(Enabled(dialog, IDC_ENUMWINS_SCANWINDOWS));
        EXPECT_EQ(ControlText(dialog, IDC_ENUMWINS_WINDOWS), "") << "the template's text is not shown";
        EXPECT_EQ(ControlText(dialog, IDC_ENUMWINS_CHILDREN), "");
    }
}

TEST_F(ButtonList, OkWritesTheListInItsSortedOrder)
{
    // Five keys but a count of 2: the dialog loads two, two are added, and OK writes Button0 to
    // Button3 over the old ones. Button4 lies past the new count of 4 and must survive.
    WriteSettings("[Special]\r\nButtonCount=2\r\nButton0=zeta;Save;7\r\nButton1=Alpha;Open;3\r\nButton2=beta;x;1\r\n"
                  "Button3=b;y;2\r\nButton4=a;z;3\r\n");
    OpenList();
    AddWith("Mid window", "Apply");
    AddWith("alpha", "Zoom");
    // "alpha;Zoom;0" stands second only because case is ignored; by character code it would come
    // after "Mid window". Between the two alphas the child text decides, Open before Zoom.
    EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS),
              (std::vector<std::string>{"Alpha;Open;3", "alpha;Zoom;0", "Mid window;Apply;0", "zeta;Save;7"}));
    Click(dialog, IDOK);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(ReadSetting("Special", "ButtonCount"), "4");
    EXPECT_EQ(ReadSetting("Special", "Button0"), "Alpha;Open;3");
    EXPECT_EQ(ReadSetting("Special", "Button1"), "alpha;Zoom;0");
    EXPECT_EQ(ReadSetting("Special", "Button2"), "Mid window;Apply;0");
    EXPECT_EQ(ReadSetting("Special", "Button3"), "zeta;Save;7");
    EXPECT_EQ(ReadSetting("Special", "Button4"), "a;z;3") << "a key past the count stays";
}

TEST_F(ButtonList, StoredEntryLongerThanItsRoomIsWrittenBackCut)
{
    // The stored text is 150 + 1 + 150 + 2 = 303 characters. The list holds its first 199, and OK
    // writes what the list holds, so the tail is gone from the file as well.
    std::string stored = std::string(150, 't') + ";" + std::string(150, 'c') + ";5";
    WriteSettings("[Special]\r\nButtonCount=1\r\nButton0=" + stored + "\r\n");
    OpenList();
    Click(dialog, IDOK);
    EXPECT_EQ(ReadSetting("Special", "Button0"), stored.substr(0, 199));
    EXPECT_EQ(ReadSetting("Special", "ButtonCount"), "1");
}

TEST_F(ButtonList, DeleteAsksAboutTheChosenEntry)
{
    struct Row {
        const char *label;
        int answer;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {"OK deletes it", IDOK, {"b;y;2"}},
        {"Cancel keeps it", IDCANCEL, {"a;x;1", "b;y;2"}},
    };
    // One file serves both rows: no row clicks OK, so the deletion in the first never reaches the
    // file and the second opens with both entries again.
    WriteSettings("[Special]\r\nButtonCount=2\r\nButton0=b;y;2\r\nButton1=a;x;1\r\n");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        CloseList();
        OpenList();
        Seen.boxes.clear();
        // The answer the message box will give has to be set before the click, as the click
        // returns only after the box has been answered.
        Seen.answers = {row.answer};
        // Item 0 is "a;x;1", stored as Button1: the sorted list's order counts here, not the
        // file's.
        SendDlgItemMessageA(dialog, IDC_ENUMWINS_BUTTONS, LB_SETCURSEL, 0, 0);
        Click(dialog, IDC_ENUMWINS_DELETE);
        // ASSERT, because the lines after it index the first box and would read past an empty
        // list.
        ASSERT_EQ(Seen.boxes.size(), 1u);
        EXPECT_EQ(Seen.boxes[0].owner, dialog);
        EXPECT_EQ(Seen.boxes[0].text, "a;x;1");
        EXPECT_EQ(Seen.boxes[0].caption, kDeleteCaption);
        EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
        EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS), row.left);
    }
    // With nothing chosen there is nothing to ask about.
    CloseList();
    OpenList();
    Seen.boxes.clear();
    // An index of -1 clears the selection of a single-selection list box.
    SendDlgItemMessageA(dialog, IDC_ENUMWINS_BUTTONS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Click(dialog, IDC_ENUMWINS_DELETE);
    EXPECT_TRUE(Seen.boxes.empty());
    EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS).size(), 2u);
}

TEST_F(ButtonList, DeletingEveryEntryWritesCountZeroAndLeavesTheKeys)
{
    WriteSettings("[Special]\r\nButtonCount=2\r\nButton0=b;y;2\r\nButton1=a;x;1\r\n");
    OpenList();
    // Index 0 is chosen both times because the list closes up after a deletion. No answer is set,
    // so the test relies on the harness confirming a box when it is told nothing.
    for (int i = 0; i < 2; ++i) {
        SendDlgItemMessageA(dialog, IDC_ENUMWINS_BUTTONS, LB_SETCURSEL, 0, 0);
        Click(dialog, IDC_ENUMWINS_DELETE);
    }
    EXPECT_EQ(Seen.boxes.size(), 2u);
    ASSERT_TRUE(ListItems(dialog, IDC_ENUMWINS_BUTTONS).empty());
    // With no items OK writes just the count. The old entries stay in the file but are not read
    // again while the count is 0.
    Click(dialog, IDOK);
    EXPECT_EQ(ReadSetting("Special", "ButtonCount"), "0");
    EXPECT_EQ(ReadSetting("Special", "Button0"), "b;y;2");
    EXPECT_EQ(ReadSetting("Special", "Button1"), "a;x;1");
}

TEST_F(ButtonList, ScanWindowsListsTitledWindowsInEnumerationOrder)
{
    HWND shown = MakeWindow("Button list target", true);
    HWND hidden = MakeWindow("Button list hidden target", false);
    HWND untitled = MakeWindow("", false);
    HWND wordy = MakeWindow(std::string(10000, 'w'), false);
    OpenList();
    Click(dialog, IDC_ENUMWINS_SCANWINDOWS);
    Entries listed = ScanEntries(dialog, IDC_ENUMWINS_WINDOWS);

    Entries expected;
    EnumWindows(CollectTitled, reinterpret_cast<LPARAM>(&expected));
    EXPECT_EQ(OwnProcessOnly(listed), OwnProcessOnly(expected)) << "this program's windows, in enumeration order";
    EXPECT_EQ(listed.size(), expected.size());
    for (const auto &entry : listed)
        EXPECT_FALSE(entry.first.empty());

    EXPECT_TRUE(HasData(listed, shown));
    EXPECT_TRUE(HasData(listed, hidden)) << "hidden windows are listed";
    EXPECT_FALSE(HasData(listed, untitled)) << "a window without a title is left out";
    EXPECT_TRUE(HasData(listed, dialog));
    EXPECT_TRUE(HasData(listed, App.window));
    EXPECT_TRUE(HasText(listed, "Running apps and children"));
    EXPECT_TRUE(HasText(listed, kProgramTitle));
    EXPECT_TRUE(HasText(listed, std::string(199, 'w'))) << "a long title is cut to 199 characters";
    EXPECT_TRUE(HasData(listed, wordy));

    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_ENUMWINS_WINDOWS, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(ControlText(dialog, IDC_ENUMWINS_WINDOWS), listed.at(0).first);
    EXPECT_TRUE(Enabled(dialog, IDC_ENUMWINS_CHILDREN));
    EXPECT_TRUE(Enabled(dialog, IDC_ENUMWINS_SCANCHILDREN));

    // Each scan starts its list afresh.
    Click(dialog, IDC_ENUMWINS_SCANWINDOWS);
    EXPECT_EQ(ScanEntries(dialog, IDC_ENUMWINS_WINDOWS).size(), listed.size());
}

// Each test starts with the dialog open, the windows scanned and the family's parent chosen, but
// the children not scanned yet, so most begin by clicking Scan Children.
class ButtonListWithFamily : public ButtonList {
  protected:
    void SetUp() override
    {
        ButtonList::SetUp();
        // Built before the dialog's window scan so that the parent is in the list. The children's
        // identifiers are all different, so the last field of an entry tells which child it was
        // taken from.
        f.parent = MakeWindow("Button list parent", false);
        f.openFile = MakeChild(f.parent, "BUTTON", "Open File", 11);
        f.untitled = MakeChild(f.parent, "STATIC", "", 12);
        f.open = MakeChild(f.parent, "BUTTON", "Open", 13);
        f.group = MakeChild(f.parent, "STATIC", "Group", 14);
        f.deep = MakeChild(f.group, "BUTTON", "Deep", 15);
        f.deeper = MakeChild(f.deep, "BUTTON", "Deeper", 17);
        f.wordy = MakeChild(f.parent, "STATIC", std::string(10000, 'c'), 16);
        OpenList();
        Click(dialog, IDC_ENUMWINS_SCANWINDOWS);
        ChooseWindow(f.parent);
    }
    Family f = {};
};

TEST_F(ButtonListWithFamily, ScanChildrenListsEveryDescendantInEnumerationOrder)
{
    Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
    Entries listed = ScanEntries(dialog, IDC_ENUMWINS_CHILDREN);
    // A child's own children come before its next sibling: Group, Deep, Deeper, then the long
    // text, though that one was given identifier 16 and Deeper 17. The untitled child, 12, is
    // missing.
    const Entries expected = {{"Open File", f.openFile}, {"Open", f.open},     {"Group", f.group},
                              {"Deep", f.deep},          {"Deeper", f.deeper}, {std::string(199, 'c'), f.wordy}};
    EXPECT_EQ(listed, expected);
    Entries enumerated;
    EnumChildWindows(f.parent, CollectTitled, reinterpret_cast<LPARAM>(&enumerated));
    EXPECT_EQ(listed, enumerated);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_ENUMWINS_CHILDREN, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(ControlText(dialog, IDC_ENUMWINS_CHILDREN), "Open File");
}

TEST_F(ButtonListWithFamily, ScanChildrenNeedsAChosenLiveWindow)
{
    struct Row {
        const char *label;
        std::function<void()> before;
    };
    // The order of the rows matters: the second destroys the parent for good, so no row that
    // chooses it can follow. Each row's own ChooseWindow undoes the cleared selection left by the
    // first.
    const Row rows[] = {
        {"a typed title with no item chosen",
         [&] {
             // The selection is cleared before the title is typed, because clearing it empties the
             // edit field. The typed title equals a listed one and still must not count as a
             // choice.
             SendDlgItemMessageA(dialog, IDC_ENUMWINS_WINDOWS, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
             SetDlgItemTextA(dialog, IDC_ENUMWINS_WINDOWS, "Button list parent");
         }},
        {"the window closed since the scan", [&] { DestroyWindow(f.parent); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ChooseWindow(f.parent);
        Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
        // The list must hold items first, or its being empty afterwards would not show that a scan
        // without a usable window clears the old result.
        ASSERT_FALSE(ScanEntries(dialog, IDC_ENUMWINS_CHILDREN).empty());
        row.before();
        Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
        EXPECT_TRUE(ScanEntries(dialog, IDC_ENUMWINS_CHILDREN).empty());
    }
}

TEST_F(ButtonListWithFamily, AddButtonTakesTheFirstChildThatBeginsWithTheText)
{
    Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
    struct Row {
        const char *label, *typed, *entry;
    };
    // "Open File" (11) is listed before "Open" (13), so the typed "Open" gets 11 and even an exact
    // match further down is not preferred. Likewise "deep" stops at Deep (15) before Deeper (17).
    const Row rows[] = {
        {"an earlier child whose text begins with it gives its identifier", "Open", "Button list parent;Open;11"},
        {"its own text", "Open File", "Button list parent;Open File;11"},
        {"case is ignored, the typed text is kept", "deep", "Button list parent;deep;15"},
        {"a grandchild's own identifier", "Deeper", "Button list parent;Deeper;17"},
        {"a text that begins no item", "Zzz", "Button list parent;Zzz;0"},
        {"a duplicate is added too", "Open", "Button list parent;Open;11"},
    };
    std::vector<std::string> expected;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> before = ListItems(dialog, IDC_ENUMWINS_BUTTONS);
        SetDlgItemTextA(dialog, IDC_ENUMWINS_CHILDREN, row.typed);
        Click(dialog, IDC_ENUMWINS_ADD);
        std::vector<std::string> after = ListItems(dialog, IDC_ENUMWINS_BUTTONS);
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_TRUE(std::find(after.begin(), after.end(), row.entry) != after.end()) << row.entry;
        expected.push_back(row.entry);
    }
    // The list keeps them in ascending order without regard to case.
    std::sort(expected.begin(), expected.end(),
              [](const std::string &a, const std::string &b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    // Only identical texts compare equal here, so the expected order is unambiguous even with the
    // duplicate in it.
    EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS), expected);

    // A child closed since the scan gives 0.
    DestroyWindow(f.group);
    // The item "Group" and its handle are still in the child list, as no new scan was made. The
    // text therefore matches, but the handle no longer has a window to give an identifier.
    SetDlgItemTextA(dialog, IDC_ENUMWINS_CHILDREN, "Group");
    Click(dialog, IDC_ENUMWINS_ADD);
    std::vector<std::string> items = ListItems(dialog, IDC_ENUMWINS_BUTTONS);
    EXPECT_TRUE(std::find(items.begin(), items.end(), "Button list parent;Group;0") != items.end());
    EXPECT_TRUE(Seen.boxes.empty());
}

TEST_F(ButtonList, AddButtonBeforeAnyChildScanGivesIdentifierZero)
{
    OpenList();
    Click(dialog, IDC_ENUMWINS_ADD);
    // Empty fields are not refused: two empty texts and identifier 0 still make an entry, ";;0".
    EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS), std::vector<std::string>{";;0"});
    Click(dialog, IDC_ENUMWINS_SCANWINDOWS);
    std::string first = ControlText(dialog, IDC_ENUMWINS_WINDOWS);
    ASSERT_FALSE(first.empty());
    Click(dialog, IDC_ENUMWINS_ADD);
    std::vector<std::string> items = ListItems(dialog, IDC_ENUMWINS_BUTTONS);
    EXPECT_TRUE(std::find(items.begin(), items.end(), first + ";;0") != items.end());
}

TEST_F(ButtonList, EntryLongerThanItsRoomIsCut)
{
    HWND parent = MakeWindow(std::string(10000, 'w'), false);
    MakeChild(parent, "BUTTON", std::string(10000, 'c'), 42);
    OpenList();
    Click(dialog, IDC_ENUMWINS_SCANWINDOWS);
    ChooseWindow(parent);
    Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
    ASSERT_EQ(ControlText(dialog, IDC_ENUMWINS_CHILDREN), std::string(199, 'c'));
    Click(dialog, IDC_ENUMWINS_ADD);
    // Read back with room for 199 characters, the entry is kept within them, the identifier whole:
    // the child text gives way first, then the title.
    const std::string entry = std::string(194, 'w') + ";c;42";
    // The count is 194 + 1 + 1 + 1 + 2 = 199. The child text shrinks from 199 characters to a
    // single one before the title loses any.
    EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS), std::vector<std::string>{entry});
    Click(dialog, IDOK);
    EXPECT_EQ(ReadSetting("Special", "Button0"), entry);
    // Opened again to check the way back: an entry kept within 199 characters is not cut by the
    // reader, so its identifier survives.
    CloseList();
    OpenList();
    EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS), std::vector<std::string>{entry}) << "it comes back whole";
}

TEST_F(ButtonList, EntryComesBackWholeWithItsIdentifier)
{
    HWND parent = MakeWindow(std::string(150, 'w'), false);
    MakeChild(parent, "BUTTON", std::string(100, 'c'), 4242);
    OpenList();
    Click(dialog, IDC_ENUMWINS_SCANWINDOWS);
    ChooseWindow(parent);
    Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
    Click(dialog, IDC_ENUMWINS_ADD);
    // Here 150 + 1 + 43 + 1 + 4 = 199: shortening the child text from 100 to 43 is enough, so the
    // title stays whole.
    const std::string entry = std::string(150, 'w') + ";" + std::string(43, 'c') + ";4242";
    ASSERT_EQ(entry.size(), 199u);
    EXPECT_EQ(ListItems(dialog, IDC_ENUMWINS_BUTTONS), std::vector<std::string>{entry});
    Click(dialog, IDOK);
    EXPECT_EQ(ReadSetting("Special", "Button0"), entry);
}

TEST_F(ButtonList, TextsHoldingTheSeparatorAreRefusedWithABox)
{
    struct Row {
        const char *label, *title, *child, *why;
    } rows[] = {
        {"a title", "Setup; step 2", "Next", "The window title holds \";\""},
        {"a child text", "Setup", "Yes;No", "The button's text holds \";\""},
    };
    // An entry is title, child text and identifier joined by ";", so a separator inside either
    // text would make the fields impossible to tell apart.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Seen.boxes.clear();
        OpenList();
        AddWith(row.title, row.child);
        EXPECT_TRUE(ListItems(dialog, IDC_ENUMWINS_BUTTONS).empty()) << "nothing added";
        ASSERT_EQ(Seen.boxes.size(), 1u);
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the reason.
        EXPECT_EQ(Seen.boxes[0].text.rfind(row.why, 0), 0u) << Seen.boxes[0].text;
        EXPECT_NE(Seen.boxes[0].text.find("Nothing was added."), std::string::npos);
        EXPECT_EQ(Seen.boxes[0].caption, "Button not added");
        EXPECT_EQ(Seen.boxes[0].owner, dialog);
        EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        CloseList();
    }
}

// The scans end once their list holds 8097 items. Thousands of real windows would make this slow,
// so the platform's part is played here: each callback is called as an enumeration would call it,
// with a window that has a title, until it asks to stop.
TEST_F(ButtonListWithFamily, ScanCallbacksStopAtTheListsLastItem)
{
    Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
    ASSERT_EQ(ScanEntries(dialog, IDC_ENUMWINS_CHILDREN).size(), 6u);
    struct Row {
        const char *label;
        WNDENUMPROC callback;
        int list;
        HWND window;
    };
    // Both scans use one callback and differ only in the list handed over as its extra value, so
    // the limit has to be reached from that list's own count.
    const Row rows[] = {
        {"windows", AddTitledWindowToList, IDC_ENUMWINS_WINDOWS, f.parent},
        {"children", AddTitledWindowToList, IDC_ENUMWINS_CHILDREN, f.open},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        LPARAM list = reinterpret_cast<LPARAM>(GetDlgItem(dialog, row.list));  // as each scan passes it
        LRESULT before = SendDlgItemMessageA(dialog, row.list, CB_GETCOUNT, 0, 0);
        EXPECT_TRUE(row.callback(nullptr, list)) << "a null handle is passed over";
        EXPECT_TRUE(row.callback(f.untitled, list)) << "so is a window without a title";
        ASSERT_EQ(SendDlgItemMessageA(dialog, row.list, CB_GETCOUNT, 0, 0), before);
        LRESULT calls = 0;
        // The bound of 9000 makes a callback that never asks to stop fail the checks below and not
        // hang the run.
        while (row.callback(row.window, list) && calls < 9000)
            ++calls;
        // The loop leaves out the call that returned FALSE, though it added an item. For the
        // children, 6 items and 8090 counted calls make 8096, and this last one makes 8097.
        ++calls;  // the one that asked to stop
        EXPECT_EQ(before + calls, 8097) << "the call that added item 8096 ended the scan";
        EXPECT_EQ(SendDlgItemMessageA(dialog, row.list, CB_GETCOUNT, 0, 0), 8097);
    }
    // The limit counts the current scan only: a new scan starts from an empty list.
    Click(dialog, IDC_ENUMWINS_SCANCHILDREN);
    EXPECT_EQ(ScanEntries(dialog, IDC_ENUMWINS_CHILDREN).size(), 6u);
}

TEST_F(ButtonList, RunsModallyOverTheMainWindowWhileProbingGoesOn)
{
    struct Row {
        const char *label;
        int end;
        const char *count;
    };
    const Row rows[] = {
        {"OK", IDOK, "0"},
        {"Cancel", IDCANCEL, "<absent>"},
        {"Esc", kEndWithEscape, "<absent>"},
        {"the close box", kEndWithCloseBox, "<absent>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        RemoveSettings();
        OpenMainDialog();
        ModalOpening seen = OpenModalWithTraffic(IDM_TETHER_BUTTONS, row.end);
        EXPECT_TRUE(seen.ended);
        EXPECT_EQ(seen.caption, "Running apps and children");
        EXPECT_EQ(seen.owner, App.window);
        EXPECT_FALSE(seen.mainEnabled) << "modal: the main window waits";
        EXPECT_EQ(seen.focusId, IDC_ENUMWINS_SCANWINDOWS) << "the first control seen, the first in the tab order";
        EXPECT_TRUE(IsWindowEnabled(App.window));
        EXPECT_EQ(Traffic.failure, "");
        EXPECT_GE(Traffic.ticks, 1) << "the probe timer's tick reached MainDialogProc while the dialog was open";
        EXPECT_GE(Traffic.socketEvents, 1) << "the socket event reached MainDialogProc while the dialog was open";
        EXPECT_EQ(ReadSetting("Special", "ButtonCount"), row.count);
        CloseMainDialog();
    }
}

}  // namespace
