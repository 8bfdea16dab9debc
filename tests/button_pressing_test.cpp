// Pressing buttons in other windows: the entry rule, the firing rule, and real top-level windows of
// the test's own that record every WM_COMMAND they receive.
#include <gtest/gtest.h>
#include "tests/support/harness.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "buttons/button_entry.h"
#include "buttons/button_pressing.h"
#include "settings/settings_file.h"

namespace {

// One WM_COMMAND as a window received it. A child control is named "child " and its text.
struct Received {
    std::string window;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received &other) const
    {
        return window == other.window && wParam == other.wParam && lParam == other.lParam;
    }
};

std::ostream &operator<<(std::ostream &out, const Received &r)
{
    return out << "{\"" << r.window << "\", wParam " << r.wParam << ", lParam " << r.lParam << "}";
}

using Sequence = std::vector<Received>;

constexpr char kTargetClass[] = "TetherTestTarget";
constexpr UINT WM_END_OF_PASS = WM_APP + 7;
constexpr int kChildButtonId = 3;

Sequence Commands;  // what the windows received, in order
bool EndOfPassSeen = false;

LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof text);
        bool child = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0;
        Commands.push_back({(child ? "child " : "") + std::string(text), wParam, lParam});
        return 0;
    }
    case WM_END_OF_PASS: EndOfPassSeen = true; return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void RegisterTargetClass()
{
    WNDCLASSA wc = {};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kTargetClass, &wc))
        return;
    wc.lpfnWndProc = RecordCommands;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTargetClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
}

// A [Special] section with "ButtonCount" (left out when count is null) and Button0, Button1...
std::string ButtonList(const char *count, const std::vector<std::string> &entries)
{
    std::string text = "[Special]\r\n";
    if (count != nullptr)
        text += std::string("ButtonCount=") + count + "\r\n";
    for (size_t i = 0; i < entries.size(); ++i)
        text += "Button" + std::to_string(i) + "=" + entries[i] + "\r\n";
    return text;
}

class ButtonPressingTest : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterTargetClass();
        marker = CreateWindowA(kTargetClass, "Tether test end marker", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(marker, nullptr);
        Commands.clear();
    }

    void TearDown() override
    {
        CloseTargets();
        DestroyWindow(marker);
        ProgramTest::TearDown();
    }

    // A top-level window of another "program" with that title and an "OK" button (identifier 3).
    // Never shown: FindWindowA finds hidden windows too.
    HWND OpenTarget(const char *title)
    {
        HWND window = CreateWindowA(kTargetClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(window, nullptr) << title;
        HWND button = CreateWindowA(kTargetClass, "OK", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, window,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildButtonId)),
                                    GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(button, nullptr);
        targets.push_back(window);
        return window;
    }

    void CloseTargets()
    {
        for (HWND window : targets)
            DestroyWindow(window);
        targets.clear();
        DrainMessages();
        Commands.clear();
    }

    // Everything posted so far, in order: the windows share this thread's queue, so once a marker
    // posted now arrives, every earlier post has been received.
    Sequence Delivered()
    {
        EndOfPassSeen = false;
        PostMessageA(marker, WM_END_OF_PASS, 0, 0);
        EXPECT_TRUE(PumpUntil([] { return EndOfPassSeen; }));
        Sequence seen = Commands;
        Commands.clear();
        return seen;
    }

    HWND marker = nullptr;
    std::vector<HWND> targets;
};

}  // namespace

TEST(ButtonEntryRule, SplitsTitleChildTextAndIdentifier)
{
    struct Row {
        const char *label;
        const char *text;
        bool pressable;
        const char *title;
        const char *child;
        bool hasId;
        uint32_t wParam;
    } rows[] = {
        {"plain entry", "Untitled - Notepad;OK;3", true, "Untitled - Notepad", "OK", true, 3},
        {"past 16 bits", "T;C;70000", true, "T", "C", true, 4464},
        {"minus one", "T;C;-1", true, "T", "C", true, 65535},
        {"trailing letters", "T;C;12abc", true, "T", "C", true, 12},
        {"leading blank", "T;C; 7", true, "T", "C", true, 7},
        {"no digits", "T;C;abc", true, "T", "C", true, 0},
        {"beyond 32 bits", "T;C;99999999999", true, "T", "C", true, 0xFFFF},
        {"more pieces ignored", "T;C;5;9;x", true, "T", "C", true, 5},
        {"leading and doubled separators", ";;T;;C;;5", true, "T", "C", true, 5},
        {"empty child text takes the id's place", "T;;0", false, "T", "0", false, 0},
        {"title only", "T", false, "T", "", false, 0},
        {"empty", "", false, "", "", false, 0},
        {"separators only", ";;;", false, "", "", false, 0},
    };
    for (const Row &row : rows) {
        ButtonEntry entry;
        EXPECT_EQ(SplitButtonEntry(row.text, entry), row.pressable) << row.label;
        EXPECT_STREQ(entry.WindowTitle, row.title) << row.label;
        EXPECT_STREQ(entry.ChildText, row.child) << row.label;
        EXPECT_EQ(entry.hasControlId, row.hasId) << row.label;
        EXPECT_EQ(entry.commandParam, row.wParam) << row.label;
    }
    ButtonEntry entry;
    EXPECT_FALSE(SplitButtonEntry(nullptr, entry));
}

TEST(ButtonEntryRule, ListedButtonsFireOnClockReadingsThatAreMultiplesOf20)
{
    struct Row {
        const char *label;
        DWORD reading;
        bool fires;
    } rows[] = {
        {"123460", 123460, true},
        {"123461", 123461, false},
        {"10: a multiple of 10 is not enough", 10, false},
        {"0", 0, true},
        {"0xFFFFFFF0, a multiple of 20 that is negative as signed", 0xFFFFFFF0u, true},
        {"0xFFFFFFEC, -20 as signed but not a multiple of 20", 0xFFFFFFECu, false},
        {"0xFFFFFFFF", 0xFFFFFFFFu, false},
    };
    for (const Row &row : rows) {
        // The last pass a second before: only the reading's rule can make this one due.
        ListedPressTimes times;
        times.pressed = true;
        times.lastPass = row.reading - 1000;
        EXPECT_EQ(ListedButtonsDue(row.reading, times), row.fires) << row.label;
        EXPECT_EQ(times.lastPass, row.fires ? row.reading : row.reading - 1000) << row.label;
    }
}

// Ticks come at a fixed phase of the clock: at 1000 ms steps from a reading that is no multiple of
// 20, the reading's rule never fires, and the time since the last pass must.
TEST(ButtonEntryRule, ListedButtonsFireAtLeastEvery20Seconds)
{
    struct Row {
        const char *label;
        DWORD first;  // the first tick's reading
        DWORD step;   // between ticks
    } rows[] = {
        {"a phase that is never a multiple of 20", 1000007, 1000},
        {"a phase that always is", 1000000, 1000},
        {"ticks late by a few milliseconds each", 123451, 1003},
        {"across the clock's wrap", 0xFFFFFFFFu - 30500, 1000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ListedPressTimes times;
        std::vector<DWORD> passes;
        for (DWORD i = 0; i < 200; ++i) {
            const DWORD reading = row.first + i * row.step;
            if (ListedButtonsDue(reading, times))
                passes.push_back(reading);
        }
        ASSERT_FALSE(passes.empty());
        EXPECT_EQ(passes.front(), row.first) << "the first tick of the run presses";
        for (size_t i = 1; i < passes.size(); ++i)
            EXPECT_LE(passes[i] - passes[i - 1], kListedPressGapMs + row.step - 1) << "pass " << i;
        const DWORD last = row.first + 199 * row.step;
        EXPECT_LT(last - passes.back(), kListedPressGapMs);
    }
}

TEST_F(ButtonPressingTest, IdentifierTextBecomesTheCommandWordPostedToTheTopLevelWindow)
{
    struct Row {
        const char *label;
        const char *controlId;
        WPARAM wParam;
    } rows[] = {
        {"3", "3", 3},          {"70000", "70000", 4464},  {"-1", "-1", 65535},
        {"12abc", "12abc", 12}, {"blank then 7", " 7", 7}, {"abc", "abc", 0},
    };
    OpenTarget("Tether Test Target");
    for (const Row &row : rows) {
        WriteSettings(ButtonList("1", {std::string("Tether Test Target;OK;") + row.controlId}));
        PressListedButtons();
        // lParam 0, to the top-level window, never to the OK button itself.
        EXPECT_EQ(Delivered(), (Sequence{{"Tether Test Target", row.wParam, 0}})) << row.label;
    }
}

TEST_F(ButtonPressingTest, EntriesAreHandledInListOrderEachByItself)
{
    OpenTarget("Tether Alpha");
    OpenTarget("Tether Beta");
    WriteSettings(ButtonList("5",
                             {"Tether Alpha;OK;5", "Tether Alpha;Cancel;6", "Tether Missing;OK;7", "Tether Beta;OK;8",
                              "Tether Alpha;OK;9"}));
    PressListedButtons();
    EXPECT_EQ(
        Delivered(),
        (Sequence{{"Tether Alpha", 5, 0}, {"Tether Alpha", 6, 0}, {"Tether Beta", 8, 0}, {"Tether Alpha", 9, 0}}));
}

TEST_F(ButtonPressingTest, TitlesMatchWholeIgnoringCase)
{
    OpenTarget("Tether Gamma Window");
    OpenTarget("Tether Delta");
    WriteSettings(ButtonList("4",
                             {"tether GAMMA window;OK;1",  // case is ignored
                              "Tether Gamma;OK;2",         // only the start of a window's title
                              "Tether Delta Window;OK;3",  // a window's title is only its start
                              "TETHER DELTA;OK;4"}));
    PressListedButtons();
    EXPECT_EQ(Delivered(), (Sequence{{"Tether Gamma Window", 1, 0}, {"Tether Delta", 4, 0}}));
}

TEST_F(ButtonPressingTest, CountAbsentOrBelowOnePressesNothing)
{
    OpenTarget("Tether Test Target");
    const std::vector<std::string> entries = {"Tether Test Target;OK;3"};
    struct Row {
        const char *label;
        std::string file;
    } rows[] = {
        {"no settings file", ""},
        {"no ButtonCount key", ButtonList(nullptr, entries)},
        {"ButtonCount 0", ButtonList("0", entries)},
        {"ButtonCount -2", ButtonList("-2", entries)},
        {"ButtonCount not a number", ButtonList("many", entries)},
    };
    for (const Row &row : rows) {
        if (row.file.empty())
            RemoveSettings();
        else
            WriteSettings(row.file);
        PressListedButtons();
        EXPECT_EQ(Delivered(), Sequence{}) << row.label;
    }
}

TEST_F(ButtonPressingTest, OnlyTheEntriesBelowTheCountAreUsed)
{
    OpenTarget("Tether Test Target");
    WriteSettings(ButtonList("2",
                             {"Tether Test Target;OK;10", "Tether Test Target;OK;11", "Tether Test Target;OK;12",
                              "Tether Test Target;OK;13", "Tether Test Target;OK;14"}));
    PressListedButtons();
    EXPECT_EQ(Delivered(), (Sequence{{"Tether Test Target", 10, 0}, {"Tether Test Target", 11, 0}}));
}

TEST_F(ButtonPressingTest, AHugeCountIsHeldToAThousandEntries)
{
    OpenTarget("Tether Test Target");
    std::vector<std::string> entries(1001, "Tether Test Target;OK;5");
    entries[999] = "Tether Test Target;OK;999";
    entries[1000] = "Tether Test Target;OK;1000";
    WriteSettings(ButtonList("2000000000", entries));
    PressListedButtons();  // returns: a damaged count does not freeze the window
    Sequence delivered = Delivered();
    ASSERT_EQ(delivered.size(), 1000u);
    EXPECT_EQ(delivered.back(), (Sequence{{"Tether Test Target", 999, 0}}).back());
}

TEST_F(ButtonPressingTest, EntriesWithoutTitleOrIdentifierArePassedOver)
{
    OpenTarget("Tether Test Target");
    OpenTarget("");  // an untitled window must not catch an entry that has no title
    // The identifier's separator is the 200th character: the cut at 199 takes the identifier away.
    std::string cut = "Tether Test Target;" + std::string(180, 'c') + ";77";
    ASSERT_EQ(cut[kButtonEntryChars], ';');
    WriteSettings(ButtonList("6",
                             {"",                            // empty value
                              "Tether Test Target;;0",       // empty child text: the 0 becomes the child text
                              ";;;",                         // separators only
                              cut,                           // identifier beyond 199 characters
                              "Tether Test Target;OK;9"}));  // Button5 is not in the file at all
    PressListedButtons();
    EXPECT_EQ(Delivered(), (Sequence{{"Tether Test Target", 9, 0}}));
}

TEST_F(ButtonPressingTest, EntriesAreCutAt199Characters)
{
    OpenTarget("Tether Test Target");
    auto padded = [](size_t length, const char *controlId) {
        std::string head = "Tether Test Target;";
        std::string tail = std::string(";") + controlId;
        return head + std::string(length - head.size() - tail.size(), 'c') + tail;
    };
    struct Row {
        const char *label;
        std::string entry;
        Sequence expected;
    } rows[] = {
        {"199 characters: whole", padded(199, "42"), {{"Tether Test Target", 42, 0}}},
        {"200 characters: the identifier loses its last digit", padded(200, "42"), {{"Tether Test Target", 4, 0}}},
        {"10,000 characters, identifier at the end", padded(10000, "42"), {}},
        {"10,000 characters, identifier within the first 199",
         "Tether Test Target;OK;5;" + std::string(10000 - 24, 'x'),
         {{"Tether Test Target", 5, 0}}},
        {"10,000-character title", std::string(9990, 'T') + ";OK;5", {}},
    };
    for (const Row &row : rows) {
        WriteSettings(ButtonList("1", {row.entry}));
        PressListedButtons();
        EXPECT_EQ(Delivered(), row.expected) << row.label << " (" << row.entry.size() << " characters)";
    }
}

TEST_F(ButtonPressingTest, TheListIsReadAfreshAtEveryPass)
{
    OpenTarget("Tether Alpha");
    OpenTarget("Tether Beta");
    WriteSettings(ButtonList("1", {"Tether Alpha;OK;1"}));
    PressListedButtons();
    EXPECT_EQ(Delivered(), (Sequence{{"Tether Alpha", 1, 0}}));

    // As the button list dialog saves a new list between two passes.
    WriteSettingTextAt(Keys::ButtonEntry, 0, "Tether Beta;OK;2");
    WriteSettingTextAt(Keys::ButtonEntry, 1, "Tether Alpha;OK;3");
    WriteSettingNumber(Keys::ButtonCount, 2);
    PressListedButtons();
    EXPECT_EQ(Delivered(), (Sequence{{"Tether Beta", 2, 0}, {"Tether Alpha", 3, 0}}));
    PressListedButtons();
    EXPECT_EQ(Delivered(), (Sequence{{"Tether Beta", 2, 0}, {"Tether Alpha", 3, 0}})) << "the list as it stands";

    // Edited by hand between passes, the count first made smaller, then the list taken away.
    WriteSettings(ButtonList("1", {"Tether Beta;OK;4", "Tether Alpha;OK;3"}));
    PressListedButtons();
    EXPECT_EQ(Delivered(), (Sequence{{"Tether Beta", 4, 0}}));
    RemoveSettings();
    PressListedButtons();
    EXPECT_EQ(Delivered(), Sequence{});
}

// A box of another program waiting for an answer, listed; the main window's ticks at a fixed phase
// of the clock, as Windows and Wine give them, a minute long: its button is pressed at least every
// 20 seconds.
TEST_F(ButtonPressingTest, AListedButtonIsPressedAtLeastEvery20SecondsOfTicks)
{
    OpenTarget("Tether Save Changes");
    WriteSettings(ButtonList("1", {"Tether Save Changes;Cancel;2"}));
    OpenMainDialog();
    std::vector<int> pressedAt;  // seconds into the minute
    for (int second = 0; second <= 60; ++second) {
        Seen.tick = 5000007 + static_cast<DWORD>(second) * 1000;  // never a multiple of 20
        App.side.PressDueButtons();
        for (const Received &press : Delivered()) {
            EXPECT_EQ(press, (Received{"Tether Save Changes", 2, 0}));
            pressedAt.push_back(second);
        }
    }
    CloseMainDialog();
    ASSERT_FALSE(pressedAt.empty()) << "never pressed";
    EXPECT_LE(pressedAt.front(), 20);
    for (size_t i = 1; i < pressedAt.size(); ++i)
        EXPECT_LE(pressedAt[i] - pressedAt[i - 1], 20) << "between presses " << i - 1 << " and " << i;
    EXPECT_LE(60 - pressedAt.back(), 20);
}

TEST_F(ButtonPressingTest, AmericaOnlineWindowsAreAnsweredInOrder)
{
    struct Row {
        const char *label;
        std::vector<const char *> windows;
        Sequence expected;
    } rows[] = {
        {"both windows",
         {"America Online Timer", "America Online"},
         {{"America Online Timer", IDOK, 0}, {"America Online Timer", IDCANCEL, 0}, {"America Online", IDOK, 0}}},
        {"both, the other way round",
         {"America Online", "America Online Timer"},
         {{"America Online Timer", IDOK, 0}, {"America Online Timer", IDCANCEL, 0}, {"America Online", IDOK, 0}}},
        {"only the timer",
         {"America Online Timer"},
         {{"America Online Timer", IDOK, 0}, {"America Online Timer", IDCANCEL, 0}}},
        {"only America Online", {"America Online"}, {{"America Online", IDOK, 0}}},
        {"a longer title", {"America Online Extra", "America Online Timer Extra"}, {}},
        {"case ignored",
         {"AMERICA ONLINE TIMER"},
         {{"AMERICA ONLINE TIMER", IDOK, 0}, {"AMERICA ONLINE TIMER", IDCANCEL, 0}}},
        {"none", {}, {}},
    };
    for (const Row &row : rows) {
        for (const char *title : row.windows)
            OpenTarget(title);
        AnswerAmericaOnline();
        EXPECT_EQ(Delivered(), row.expected) << row.label;
        CloseTargets();
    }
}
