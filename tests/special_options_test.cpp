// The special options dialog, from its real template under Wine: what it shows at opening, what OK
// writes and in which order, the code list's "+" and "--", the radios, the pickers, and probing
// going on while it is open.
#include <gtest/gtest.h>

#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "controls/bwcc_styles.h"
#include "options/special_options.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// ---- The picker seam: answers as a person would and keeps what the dialog asked for.
struct PickerCall {
    // True when the save picker was called, false for the open picker. AnswerPicker fills this
    // struct from a braced list, so the fields here and the values there must stay in the same
    // order.
    bool save;
    DWORD size;
    HWND owner;
    HINSTANCE instance;
    std::string filter;  // every byte up to and with the double zero
    bool customFilter;
    DWORD filterIndex;
    // The name the record's buffer held when the picker was called. "<null>" stands for a record
    // without a buffer, which keeps that case apart from an empty name.
    std::string startFile;
    DWORD room;
    bool fileTitle;
    bool initialDir;
    std::string title;
    DWORD flags;
    bool defaultExtension;
    bool hook;
    bool templateName;
    LPARAM customData;
};

// What the next picker call answers and what the calls so far asked for. The calls pile up until a
// test clears them, so a test that reads calls[0] after several clicks must clear the list before
// the click it means.
struct PickerScript {
    std::vector<PickerCall> calls;
    bool choose = false;  // false: the person cancels
    std::string pick;
};
// Global because the seams are plain function pointers: the callbacks receive the record and
// nothing that could lead them to the fixture.
PickerScript Picker;

// Copies a picker filter whole, where an ordinary string copy would stop at its first inner zero.
// For "A\0*\0\0" the loop copies A, zero, star and the zero at index 3, sees another zero after
// it, adds that one and stops with five bytes. That matches what Bytes makes of the same literal.
std::string FilterBytes(const char *filter)
{
    if (filter == nullptr)
        return "<null>";
    std::string bytes;
    // The bound ends the walk for a filter that lacks the double zero. The result is then 1000
    // bytes long and fails the comparison instead of running on.
    for (size_t i = 0; i < 1000; ++i) {
        bytes += filter[i];
        if (filter[i] == '\0' && filter[i + 1] == '\0') {
            bytes += '\0';
            break;
        }
    }
    return bytes;
}

BOOL AnswerPicker(LPOPENFILENAMEA record, bool save)
{
    Picker.calls.push_back(
        {save, record->lStructSize, record->hwndOwner, record->hInstance, FilterBytes(record->lpstrFilter),
         record->lpstrCustomFilter != nullptr, record->nFilterIndex, record->lpstrFile ? record->lpstrFile : "<null>",
         record->nMaxFile, record->lpstrFileTitle != nullptr, record->lpstrInitialDir != nullptr,
         record->lpstrTitle ? record->lpstrTitle : "<null>", record->Flags, record->lpstrDefExt != nullptr,
         record->lpfnHook != nullptr, record->lpTemplateName != nullptr, record->lCustData});
    if (!Picker.choose)
        return FALSE;
    // The platform's picker never writes past the room the record gives.
    CopyText(record->lpstrFile, record->nMaxFile, Picker.pick.c_str());
    return TRUE;
}

BOOL WINAPI AnswerOpen(LPOPENFILENAMEA record) { return AnswerPicker(record, false); }
BOOL WINAPI AnswerSave(LPOPENFILENAMEA record) { return AnswerPicker(record, true); }

// A literal with its inner zeros, without the one the compiler adds.
template <size_t N> std::string Bytes(const char (&literal)[N]) { return std::string(literal, N - 1); }

std::string ButtonCaption(HWND dialog, int id) { return ControlText(dialog, id); }
// True for BST_CHECKED alone; a box in the third, undetermined state would count as not checked.
bool Checked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// Gives the index of the selected list item, or CB_ERR when none is selected. Text in the combo's
// edit field does not count as a selection, even if it equals an item.
int Selected(HWND dialog)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, IDC_PROCFG_CODES, CB_GETCURSEL, 0, 0));
}

// Finds a key of [Special] among the file's own lines, ignoring case, and takes the first match.
// The value comes with the blanks at its end, which the code list tests depend on, and "<absent>"
// keeps a missing key apart from one stored with an empty value.
std::string RawValue(const char *key)
{
    for (const auto &line : SettingLinesInOrder("Special"))
        if (lstrcmpiA(line.first.c_str(), key) == 0)
            return line.second;
    return "<absent>";
}

// The program's part around the dialog: a copy of the settings in force goes in, and comes back into
// force when the dialog ends with OK. A modeless dialog's end code cannot be read back, so OK that
// ends the dialog stands for it.
SpecialOptionsChoice Edited;

// Lets the real dialog procedure handle the message first, then looks at the result: if the window
// is hidden after IDOK, the dialog has ended and the copy goes into force. An OK that left the
// dialog open would change nothing here, and neither does Cancel.
INT_PTR CALLBACK AsTheProgramOpensIt(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = SpecialOptionsDialogProc(dialog, message, wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && !IsWindowVisible(dialog)) {
        App.settings.RotateHosts = Edited.RotateHosts;
        App.settings.StopErrorCount = Edited.StopErrorCount;
    }
    return result;
}

class SpecialOptions : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Done after the base's set-up, so the scripted pickers are the ones in place whatever the
        // base installed, and no calls or answers remain from the test before.
        Picker = PickerScript{};
        Platform.GetOpenFileNameA = AnswerOpen;
        Platform.GetSaveFileNameA = AnswerSave;
    }

    void TearDown() override
    {
        // The dialog and the probe traffic go before the base's teardown, so neither is still
        // running when the base takes down what they use.
        CloseOptions();
        StopProbeTraffic();
        ProgramTest::TearDown();
    }

    // The dialog as the program opens it, but modeless, so the test can work it step by step.
    HWND OpenOptions()
    {
        if (App.window == nullptr)
            OpenMainDialog();  // its start-up sets the settings in force that the copy is taken from
        Edited = {App.settings.RotateHosts, App.settings.StopErrorCount};
        return dialog = OpenModeless("PROCFG", AsTheProgramOpensIt, reinterpret_cast<LPARAM>(&Edited));
    }

    // Tests that write the settings in a loop call this at the start of each round, so in the
    // first round it runs with dialog still null.
    void CloseOptions() { CloseModeless(dialog); }

    // Closes before it opens, so that two dialogs never share the one copy. Edits not confirmed
    // with OK are lost, and the controls are filled again from the stored keys and the settings in
    // force.
    HWND Reopen()
    {
        CloseOptions();
        return OpenOptions();
    }

    // Sets the combo's edit field and leaves its list alone, as typing would. The "+" and "--"
    // buttons then work on this text.
    void SetCodeText(const char *text) { SetDlgItemTextA(dialog, IDC_PROCFG_CODES, text); }

    // A modeless dialog that ends is hidden but not destroyed, so visibility is what tells. The
    // window itself stays until CloseOptions.
    bool Ended() const { return !IsWindowVisible(dialog); }

    HWND dialog = nullptr;
};

// Style bits shared by the expected controls below. The rows add what is particular to a control,
// such as WS_GROUP or a border.
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPush = kShown | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = kShown | SS_LEFT;

TEST_F(SpecialOptions, TemplateHoldsEveryControlAtItsPlace)
{
    DialogTemplate procfg = LoadDialogTemplate("PROCFG");
    EXPECT_EQ(procfg.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));  // no system menu
    EXPECT_EQ(procfg.x, 0);
    EXPECT_EQ(procfg.y, 0);
    EXPECT_EQ(procfg.cx, 229);
    EXPECT_EQ(procfg.cy, 153);
    EXPECT_EQ(lstrcmpiA(procfg.windowClass.c_str(), "BorDlg_Gray"), 0) << procfg.windowClass;
    EXPECT_EQ(procfg.caption, "TetherPro Special Configuration");
    EXPECT_EQ(procfg.pointSize, 8);
    EXPECT_EQ(procfg.font, "Arial");
    // In the order seen (the tab order): the left pane from the top, the right pane, OK and Cancel.
    // The radios are a group of their own: from the action frame to the label after them. A label
    // stands before the control its Alt key goes to.
    ExpectControls(
        procfg,
        {
            {IDC_PROCFG_GROUP, "Button", "Special TetherPro Options", 2, 2, 226, 127, kShown | WS_GROUP | BS_GROUPBOX},
            {-1, "Static", " &Errors before action", 49, 18, 75, 8, kLabel},
            {IDC_PROCFG_STOPCOUNT, "Edit", "", 13, 16, 29, 12, kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {IDC_PROCFG_ACTIONFRAME, "BorShade", "", 12, 33, 110, 30, kShown | WS_GROUP | BSS_GROUP},
            {IDC_PROCFG_REBOOT, "BorRadio", "&Restart on Errors", 16, 36, 87, 12,
             kShown | WS_TABSTOP | BS_AUTORADIOBUTTON},
            {IDC_PROCFG_RUNPROGRAM, "BorRadio", "R&un Program on Errors", 16, 50, 95, 12, kShown | BS_AUTORADIOBUTTON},
            {IDC_PROCFG_PROGRAMLABEL, "Static", "&Program to Execute", 27, 65, 81, 8, kShown | SS_CENTER | WS_GROUP},
            {IDC_PROCFG_PROGRAMPATH, "Button", "Path", 13, 75, 109, 14, kPush},
            {-1, "Static", "Errors to &act upon", 17, 94, 60, 8, kLabel},
            {IDC_PROCFG_CODES, "ComboBox", "Errors to act upon", 13, 103, 71, 55,
             kShown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL},
            {IDC_PROCFG_ADDCODE, "Button", "+", 84, 102, 18, 14, kPush},
            {IDC_PROCFG_DELCODE, "Button", "--", 102, 102, 18, 14, kPush},
            {IDC_PROCFG_DIVIDER, "BorShade", "", 131, 15, 1, 110, kShown | BSS_VDIP},
            {IDC_PROCFG_ROTATE, "BorCheck", "Rotate &Hosts", 148, 28, 60, 12, kShown | WS_TABSTOP | BS_AUTOCHECKBOX},
            {-1, "Static", "Path for &My_ip.txt", 140, 56, 65, 8, kLabel},
            {IDC_PROCFG_IPPATH, "Button", "Path ", 139, 68, 82, 14, kPush},
            {IDOK, "Button", "OK", 37, 135, 50, 14, kPush},
            {IDCANCEL, "Button", "Cancel", 146, 135, 50, 14, kPush},
        });
}

TEST_F(SpecialOptions, OpensWithTheDefaultsWhenNoKeyIsStored)
{
    OpenMainDialog();
    ASSERT_EQ(App.settings.RotateHosts, 1);  // the start-up's default
    // The main dialog is already open, so this does not start it again and the flag checked above
    // is the one the copy is taken from.
    OpenOptions();
    EXPECT_EQ(App.settings.RotateHosts, 1) << "opening changes nothing";
    EXPECT_EQ(ControlText(dialog, IDC_PROCFG_STOPCOUNT), "3");
    EXPECT_TRUE(Checked(dialog, IDC_PROCFG_ROTATE)) << "rotation as the running program has it";
    EXPECT_FALSE(Checked(dialog, IDC_PROCFG_REBOOT));
    EXPECT_FALSE(Checked(dialog, IDC_PROCFG_RUNPROGRAM));
    EXPECT_FALSE(Enabled(dialog, IDC_PROCFG_PROGRAMPATH));
    EXPECT_EQ(ButtonCaption(dialog, IDC_PROCFG_PROGRAMPATH), "ProgramPath") << "the placeholder while none is picked";
    EXPECT_EQ(ButtonCaption(dialog, IDC_PROCFG_IPPATH), "MyIp.txt");
    EXPECT_EQ(ComboItems(dialog, IDC_PROCFG_CODES), std::vector<std::string>{"NoError"});
    EXPECT_EQ(Selected(dialog), 0);
    EXPECT_EQ(ControlText(dialog, IDC_PROCFG_CODES), "NoError");
    EXPECT_FALSE(FileExists(SettingsPath())) << "opening writes nothing";
}

TEST_F(SpecialOptions, OpensWithTheStoredValues)
{
    struct Row {
        const char *label;
        std::string ini;
        int rotate;  // the running program's flag; the file's key is not read at opening
        bool reboot, runProgram;
        const char *program, *ipFile;
        std::vector<std::string> codes;
        const char *stopCount;
    };
    const Row rows[] = {
        {"restart chosen",
         "[Special]\r\nRotateHosts=1\r\nRebootOnError=1\r\nRunProgramOnError=0\r\nProgramName=C:\\dial\\redial.exe\r\n"
         "MyIPPath=C:\\ip\\now.txt\r\nErrorCodes=10060 10061 \r\nStopErrorCount=5\r\n",
         0,
         true,
         false,
         "C:\\dial\\redial.exe",
         "C:\\ip\\now.txt",
         {"10060", "10061"},
         "5"},
        {"program chosen, keys in other cases, runs of blanks",
         "[special]\r\nrotatehosts=0\r\nrunprogramonerror=1\r\nprogramname=notepad.exe\r\nmyippath=ip.txt\r\n"
         "errorcodes=  10060   11001  10065  \r\nstoperrorcount=12\r\n",
         1,
         false,
         true,
         "notepad.exe",
         "ip.txt",
         {"10060", "11001", "10065"},
         "12"},
        {"a tab is no separator",
         "[Special]\r\nErrorCodes=10060\t10061 11001\r\n",
         5,
         false,
         false,
         "ProgramPath",
         "MyIp.txt",
         {"10060\t10061", "11001"},
         "3"},
        {"an empty list", "[Special]\r\nErrorCodes=\r\n", 0, false, false, "ProgramPath", "MyIp.txt", {}, "3"},
        {"long values cut to their room",
         "[Special]\r\nProgramName=" + std::string(300, 'p') + "\r\nMyIPPath=" + std::string(300, 'i') +
             "\r\nStopErrorCount=1234567890123\r\n",
         0,
         false,
         false,
         nullptr,
         nullptr,
         {"NoError"},
         "123456789"},
    };
    OpenMainDialog();  // started first: its start-up reads rotation from the file
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        CloseOptions();
        WriteSettings(row.ini);
        App.settings.RotateHosts = row.rotate;
        OpenOptions();
        EXPECT_EQ(App.settings.RotateHosts, row.rotate) << "opening changes nothing";
        EXPECT_EQ(Checked(dialog, IDC_PROCFG_ROTATE), row.rotate != 0);
        EXPECT_EQ(Checked(dialog, IDC_PROCFG_REBOOT), row.reboot);
        EXPECT_EQ(Checked(dialog, IDC_PROCFG_RUNPROGRAM), row.runProgram);
        EXPECT_EQ(Enabled(dialog, IDC_PROCFG_PROGRAMPATH), row.runProgram);
        EXPECT_EQ(ButtonCaption(dialog, IDC_PROCFG_PROGRAMPATH), row.program ? row.program : std::string(255, 'p'));
        EXPECT_EQ(ButtonCaption(dialog, IDC_PROCFG_IPPATH), row.ipFile ? row.ipFile : std::string(255, 'i'));
        EXPECT_EQ(ComboItems(dialog, IDC_PROCFG_CODES), row.codes);
        EXPECT_EQ(ControlText(dialog, IDC_PROCFG_CODES), row.codes.empty() ? "" : row.codes[0])
            << "item 0 shows; with none, nothing (not the template's text)";
        EXPECT_EQ(ControlText(dialog, IDC_PROCFG_STOPCOUNT), row.stopCount);
    }
}

// The platform's profile writer (Wine's) reads the file back before each write that changes it,
// which trims the blanks at the ends of the lines written before. A value's last blank is seen in
// the file only while no later write changes the file: tests that look for it store the stop count
// beforehand, so that OK's last write changes nothing.
constexpr char kStopCountAsWritten[] = "[Special]\r\nStopErrorCount=3\r\n";

TEST_F(SpecialOptions, OkRightAfterOpeningWritesTheSevenKeysInOrder)
{
    OpenOptions();
    Click(dialog, IDOK);
    EXPECT_TRUE(Ended());
    // Rotation as in force (on, the start-up's default); no program picked: an empty name.
    const Lines expected = {{"RunProgramOnError", "0"}, {"RebootOnError", "0"}, {"RotateHosts", "1"},
                            {"MyIpPath", "MyIp.txt"},   {"ProgramName", ""},    {"ErrorCodes", "NoError"},
                            {"StopErrorCount", "3"}};  // "NoError " trimmed by the last write
    EXPECT_EQ(SettingLinesInOrder("Special"), expected);
    EXPECT_EQ(App.settings.RotateHosts, 1);
    EXPECT_TRUE(Seen.boxes.empty()) << "nothing is validated, nothing is asked";

    // The same with the stop count already stored shows the blank after the last code.
    CloseOptions();
    WriteSettings(kStopCountAsWritten);
    OpenOptions();
    Click(dialog, IDOK);
    EXPECT_EQ(RawValue("ErrorCodes"), "NoError ");
}

TEST_F(SpecialOptions, OkWritesWhatTheDialogShows)
{
    // Keys already stored under another spelling keep it (the platform rewrites the line in place).
    WriteSettings("[special]\r\nrotatehosts=0\r\nrunprogramonerror=1\r\nprogramname=notepad.exe\r\nmyippath=ip.txt\r\n"
                  "errorcodes=10060 11001\r\nstoperrorcount=12\r\n");
    OpenMainDialog();
    App.settings.RotateHosts = 0;
    OpenOptions();
    Click(dialog, IDC_PROCFG_ROTATE);
    Click(dialog, IDC_PROCFG_REBOOT);
    SetCodeText("10065");
    Click(dialog, IDC_PROCFG_ADDCODE);
    Click(dialog, IDOK);
    EXPECT_TRUE(Ended());
    const Lines expected = {
        {"rotatehosts", "1"},   {"runprogramonerror", "0"},           {"programname", "notepad.exe"},
        {"myippath", "ip.txt"}, {"errorcodes", "10060 11001 10065 "}, {"stoperrorcount", "12"},
        {"RebootOnError", "1"}};
    EXPECT_EQ(SettingLinesInOrder("Special"), expected);
    EXPECT_EQ(App.settings.RotateHosts, 1);
}

TEST_F(SpecialOptions, StopCountIsWrittenAsTypedAndAppliesAtOnce)
{
    // In force as the next start reads it back: below 1, or no number, is never.
    struct Row {
        // The text expected in the file and the number expected in force are separate, since the
        // file keeps the typed text. "5x" is stored as "5x" but counts as 5; an empty field stores
        // an empty value, not a missing key, and counts as 3.
        const char *label, *typed, *written;
        int32_t inForce;
    };
    const Row rows[] = {
        {"a number", "7", "7", 7},
        {"one", "1", "1", 1},
        {"zero: never", "0", "0", 0},
        {"negative: never", "-2", "-2", -2},
        {"not a number: never", "abc", "abc", 0},
        {"leading digits", "5x", "5x", 5},
        {"longer than its room", "12345678901", "123456789", 123456789},
        {"empty: the default", "", "", 3},
    };
    OpenMainDialog();
    ASSERT_EQ(App.settings.StopErrorCount, 3);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // No row expects 99, so a right number afterwards can only have come from this round's OK,
        // not from the round before.
        App.settings.StopErrorCount = 99;
        Reopen();
        SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, row.typed);
        Click(dialog, IDOK);
        EXPECT_EQ(RawValue("StopErrorCount"), row.written);
        EXPECT_EQ(App.settings.StopErrorCount, row.inForce);
    }
}

// The search matches the beginning of an item, starts at item 1 and comes to item 0 after the last
// one. With "100 1000" and the text 100, item 1 begins with 100 and goes, although item 0 is the
// exact match. With "100 200" nothing later matches, so the search comes round to item 0 and
// deletes that.
TEST_F(SpecialOptions, MinusDeletesTheFirstMatchSearchingFromItemOne)
{
    struct Row {
        const char *label, *codes, *typed;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {"a later item that begins with the text goes first", "100 1000", "100", {"100"}},
        {"item 0 is searched last", "100 200", "100", {"200"}},
        {"the first match after item 0", "5 10060 10061", "1006", {"5", "10061"}},
        {"case is ignored", "NoError 10060", "noerr", {"10060"}},
        {"no match deletes nothing", "100 200", "300", {"100", "200"}},
        {"the only item", "NoError", "NoError", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        CloseOptions();
        WriteSettings(std::string("[Special]\r\nErrorCodes=") + row.codes + "\r\n");
        OpenOptions();
        SetCodeText(row.typed);
        Click(dialog, IDC_PROCFG_DELCODE);
        EXPECT_EQ(ComboItems(dialog, IDC_PROCFG_CODES), row.left);
        // Holds also when nothing matched. An empty list has no item to select, so the combo
        // answers CB_ERR.
        EXPECT_EQ(Selected(dialog), row.left.empty() ? CB_ERR : 0) << "item 0 is selected afterwards";
    }
    EXPECT_TRUE(Seen.boxes.empty());
}

TEST_F(SpecialOptions, PlusAddsTheFieldTextAsTheLastItem)
{
    struct Row {
        const char *label, *typed;
        std::vector<std::string> items;
    };
    const Row rows[] = {
        {"a code", "10060", {"NoError", "10060"}},
        {"a duplicate", "NoError", {"NoError", "NoError"}},
        {"empty text", "", {"NoError", ""}},
    };
    // Stored beforehand so that the write of the stop count changes nothing and the blanks after
    // the last code can be checked below.
    WriteSettings(kStopCountAsWritten);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // No round ends with OK, so the items added in the round before are gone and the list
        // starts again from "NoError".
        Reopen();
        SetCodeText(row.typed);
        Click(dialog, IDC_PROCFG_ADDCODE);
        EXPECT_EQ(ComboItems(dialog, IDC_PROCFG_CODES), row.items);
        EXPECT_EQ(ControlText(dialog, IDC_PROCFG_CODES), row.typed) << "the typed text stays";
    }
    // The empty item is written as one more blank and is gone at the next opening.
    Click(dialog, IDOK);
    // The dialog of the last row is still open with the items "NoError" and the empty one. Each
    // item is followed by a blank, which gives "NoError" and two blanks. Reading takes a run of
    // blanks as one separator, so the empty item does not come back.
    EXPECT_EQ(RawValue("ErrorCodes"), "NoError  ");
    Reopen();
    EXPECT_EQ(ComboItems(dialog, IDC_PROCFG_CODES), std::vector<std::string>{"NoError"});
}

// Shows that a code too long for the room is passed over while the shorter ones after it are still
// saved, and that the saved list ends at a whole code, not in the middle of one.
TEST_F(SpecialOptions, CodeListLongerThanItsRoomKeepsWholeCodes)
{
    WriteSettings(kStopCountAsWritten);
    OpenOptions();
    std::string longCode(300, '7');
    SetCodeText(longCode.c_str());
    Click(dialog, IDC_PROCFG_ADDCODE);
    // Makes sure the list itself took all 300 characters. Otherwise the check of the file would
    // say nothing about how OK treats a code that is too long.
    ASSERT_EQ(ComboItems(dialog, IDC_PROCFG_CODES).back(), longCode);
    // Fifty are more than the 41 that fit, so the end of the room is sure to be reached.
    for (int i = 0; i < 50; ++i) {
        SetCodeText("10060");
        Click(dialog, IDC_PROCFG_ADDCODE);
    }
    Click(dialog, IDOK);
    // The list is read back with room for 255 characters. The 300 sevens could never come back
    // whole and are left out; "NoError " and 41 codes of six then fill 254, and a 42nd would pass 255.
    std::string expected = "NoError ";
    for (int i = 0; i < 41; ++i)
        expected += "10060 ";
    EXPECT_EQ(RawValue("ErrorCodes"), expected);
    Reopen();
    std::vector<std::string> reread = ComboItems(dialog, IDC_PROCFG_CODES);
    ASSERT_FALSE(reread.empty());
    EXPECT_EQ(reread.front(), "NoError");
    // "NoError" and the 41 codes make 42 items.
    EXPECT_EQ(reread.size(), 42u) << "every code saved comes back whole";
    EXPECT_EQ(reread.back(), "10060");
}

// An emptied list has to stay empty. OK stores the key with no value; if it left the key out, the
// next opening would bring back the default "NoError".
TEST_F(SpecialOptions, DeletingEveryCodeWritesAnEmptyList)
{
    OpenOptions();
    SetCodeText("NoError");
    Click(dialog, IDC_PROCFG_DELCODE);
    ASSERT_TRUE(ComboItems(dialog, IDC_PROCFG_CODES).empty());
    Click(dialog, IDOK);
    EXPECT_EQ(RawValue("ErrorCodes"), "");
    Reopen();
    EXPECT_TRUE(ComboItems(dialog, IDC_PROCFG_CODES).empty());
    EXPECT_EQ(ControlText(dialog, IDC_PROCFG_CODES), "");
}

TEST_F(SpecialOptions, CancelWritesNothingAndLeavesWhatIsInForce)
{
    struct Row {
        const char *label, *ini;
        // Rotation once the main dialog has started, and again after Cancel. They are equal in
        // each row, since the click on the box must have no effect.
        int atStart, afterCancel;
    };
    const Row rows[] = {
        {"no key: start-up rotates, and so it stays", "", 1, 1},
        {"key 1: stays on though the box was cleared", "[Special]\r\nRotateHosts=1\r\n", 1, 1},
        {"key 0: stays off though the box was checked", "[Special]\r\nRotateHosts=0\r\n", 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The order matters: the old dialog goes, the file is put into the row's state, and then
        // the main dialog starts, because its start-up is what reads RotateHosts.
        CloseOptions();
        RemoveSettings();
        // An empty text means no file at all, not a file with nothing in it.
        if (row.ini[0] != '\0')
            WriteSettings(row.ini);
        std::string before = ReadFileBytes(SettingsPath());
        OpenMainDialog();
        EXPECT_EQ(App.settings.RotateHosts, row.atStart);
        OpenOptions();
        EXPECT_EQ(Checked(dialog, IDC_PROCFG_ROTATE), row.atStart != 0);
        Click(dialog, IDC_PROCFG_ROTATE);
        Click(dialog, IDC_PROCFG_RUNPROGRAM);
        SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, "9");
        Click(dialog, IDCANCEL);
        EXPECT_TRUE(Ended());
        EXPECT_EQ(App.settings.RotateHosts, row.afterCancel);
        EXPECT_EQ(App.settings.StopErrorCount, 3);
        EXPECT_EQ(ReadFileBytes(SettingsPath()), before);
        // Checked beside the bytes, because comparing contents may not tell a missing file from an
        // empty one.
        EXPECT_EQ(FileExists(SettingsPath()), row.ini[0] != '\0');
    }
}

TEST_F(SpecialOptions, OkTakesRotationFromTheBox)
{
    OpenMainDialog();
    // Start-up has turned rotation on, so it is cleared here for the click on the box to mean a
    // change from 0 to 1.
    App.settings.RotateHosts = 0;
    OpenOptions();
    Click(dialog, IDC_PROCFG_ROTATE);
    EXPECT_EQ(App.settings.RotateHosts, 0) << "the box alone changes nothing";
    Click(dialog, IDOK);
    EXPECT_EQ(App.settings.RotateHosts, 1);
    EXPECT_EQ(RawValue("RotateHosts"), "1");
}

TEST_F(SpecialOptions, RadiosChooseTheActionAndTheProgramButton)
{
    OpenOptions();
    struct Step {
        int click;
        bool reboot, runProgram, programButton;
    };
    const Step steps[] = {
        {IDC_PROCFG_RUNPROGRAM, false, true, true}, {IDC_PROCFG_REBOOT, true, false, false},
        {IDC_PROCFG_REBOOT, true, false, false},    {IDC_PROCFG_RUNPROGRAM, false, true, true},
        {IDC_PROCFG_REBOOT, true, false, false},
    };
    int n = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "click " << ++n << " on " << step.click);
        Click(dialog, step.click);
        EXPECT_EQ(Checked(dialog, IDC_PROCFG_REBOOT), step.reboot);
        EXPECT_EQ(Checked(dialog, IDC_PROCFG_RUNPROGRAM), step.runProgram);
        EXPECT_EQ(Enabled(dialog, IDC_PROCFG_PROGRAMPATH), step.programButton);
        EXPECT_FALSE(FileExists(SettingsPath())) << "only OK writes";
    }
    Click(dialog, IDOK);
    EXPECT_EQ(RawValue("RebootOnError"), "1");
    EXPECT_EQ(RawValue("RunProgramOnError"), "0");
}

TEST_F(SpecialOptions, PickersAskWithTheirOwnRecordAndShowThePick)
{
    struct Row {
        const char *label;
        int button;
        bool save;
        std::string filter;
        const char *title;
        DWORD flags;
        const char *start, *pick, *key;
    };
    const Row rows[] = {
        {"program", IDC_PROCFG_PROGRAMPATH, false, Bytes("EXE files\0*.exe\0Com files\0*.com\0Bat files\0*.bat\0\0"),
         "Program to execute on error path", 0x81808, "", "C:\\tools\\redial.exe", "ProgramName"},
        {"IP file", IDC_PROCFG_IPPATH, true, Bytes("TXT files\0*.txt\0\0"), "My IP address file path", 0x8000A,
         "MyIp.txt", "C:\\net\\address.txt", "MyIpPath"},
    };
    // One dialog for both: each call must find its own fields, whatever the call before it left.
    OpenOptions();
    Click(dialog, IDC_PROCFG_RUNPROGRAM);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Picker.calls.clear();
        Picker.choose = true;
        Picker.pick = row.pick;
        Click(dialog, row.button);
        ASSERT_EQ(Picker.calls.size(), 1u);
        const PickerCall &call = Picker.calls[0];
        EXPECT_EQ(call.save, row.save);
        EXPECT_EQ(call.size, 76u);
        EXPECT_EQ(call.size, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A));
        EXPECT_EQ(call.owner, dialog);
        EXPECT_EQ(call.instance, nullptr);
        EXPECT_EQ(call.filter, row.filter);
        EXPECT_FALSE(call.customFilter);
        EXPECT_EQ(call.filterIndex, 1u);
        EXPECT_EQ(call.startFile, row.start);
        EXPECT_EQ(call.room, 260u);
        EXPECT_FALSE(call.fileTitle);
        EXPECT_FALSE(call.initialDir);
        EXPECT_EQ(call.title, row.title);
        EXPECT_EQ(call.flags, row.flags)
            << "the IP file's picker asks before overwriting (OFN_OVERWRITEPROMPT); both keep the current folder "
               "(OFN_NOCHANGEDIR)";
        EXPECT_FALSE(call.defaultExtension);
        EXPECT_FALSE(call.hook);
        EXPECT_FALSE(call.templateName);
        EXPECT_EQ(call.customData, 0);
        EXPECT_EQ(ButtonCaption(dialog, row.button), row.pick);
        // The next pick starts from this one.
        Picker.calls.clear();
        Picker.choose = false;
        Click(dialog, row.button);
        ASSERT_EQ(Picker.calls.size(), 1u);
        EXPECT_EQ(Picker.calls[0].startFile, row.pick);
        EXPECT_EQ(ButtonCaption(dialog, row.button), row.pick) << "a cancelled pick changes nothing";
    }
    EXPECT_TRUE(Seen.boxes.empty());
    Click(dialog, IDOK);
    for (const Row &row : rows)
        EXPECT_EQ(RawValue(row.key), row.pick) << row.label;
}

// "ProgramPath" is a caption for having no program, so it must reach neither the picker nor the
// file as a name. The second row has it stored as a value, and it is treated like no value at all.
TEST_F(SpecialOptions, NoProgramPickedSavesAnEmptyName)
{
    struct Row {
        const char *label;
        std::string ini;
    };
    // The shared text already ends inside [Special] with a finished line, so a key appended to it
    // belongs to the same section.
    const Row rows[] = {
        {"no key", kStopCountAsWritten},
        {"the placeholder an older version saved", std::string(kStopCountAsWritten) + "ProgramName=ProgramPath\r\n"},
        {"an empty name", std::string(kStopCountAsWritten) + "ProgramName=\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        CloseOptions();
        WriteSettings(row.ini);
        OpenOptions();
        Click(dialog, IDC_PROCFG_RUNPROGRAM);
        EXPECT_EQ(ButtonCaption(dialog, IDC_PROCFG_PROGRAMPATH), "ProgramPath");
        // The calls of earlier rounds would otherwise still be in the list. Picker.choose is false
        // from SetUp on, so the click below is a cancel.
        Picker.calls.clear();
        Click(dialog, IDC_PROCFG_PROGRAMPATH);  // cancelled
        ASSERT_EQ(Picker.calls.size(), 1u);
        EXPECT_EQ(Picker.calls[0].startFile, "") << "the picker starts from no name, not the placeholder";
        Click(dialog, IDOK);
        EXPECT_EQ(RawValue("ProgramName"), "");
        EXPECT_EQ(RawValue("RunProgramOnError"), "1");
    }
}

// Two cuts follow each other. The picker can leave 259 characters and a zero in the record's 260
// bytes, and the dialog then keeps the first 255 of those. Caption and file must agree on the
// shorter text.
TEST_F(SpecialOptions, PickLongerThanThePathsRoomIsCut)
{
    const struct {
        const char *label;
        int button;
        const char *key;
    } rows[] = {
        {"program", IDC_PROCFG_PROGRAMPATH, "ProgramName"},
        {"IP file", IDC_PROCFG_IPPATH, "MyIpPath"},
    };
    std::string pick = "C:\\" + std::string(256, 'd') + ".tx";  // 261 characters: the record's room cuts it to 259
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        Reopen();
        Click(dialog, IDC_PROCFG_RUNPROGRAM);
        Picker.choose = true;
        Picker.pick = pick;
        Click(dialog, row.button);
        EXPECT_EQ(ButtonCaption(dialog, row.button), pick.substr(0, 255));
        Click(dialog, IDOK);
        EXPECT_EQ(RawValue(row.key), pick.substr(0, 255));
    }
}

// The platform's own pickers: each opens with the record the dialog fills, and a person can cancel
// it. Browsing moves the platform's current folder unless the picker is told to keep it, and the
// log and a bare IP file name are written in the current folder.
struct RealPickerWatch {
    // A GetTickCount value, not a length of time; after it the watcher stops waiting for the
    // title.
    DWORD deadline = 0;
    bool found = false;
    // Set when time ran out and the owned windows were told to close. The test then ends but
    // fails, since found is still false.
    bool forced = false;
    HWND dialog = nullptr;
    const char *title = nullptr;
};
// Global because a timer callback gets no pointer of the caller's. The test resets it before each
// picker.
RealPickerWatch Watch;

// Asks the visible windows owned by the options dialog to close, and leaves the dialog itself and
// other windows of the thread alone. Returning TRUE keeps the enumeration going, so several such
// windows are all reached.
BOOL CALLBACK CloseOwnedWindow(HWND window, LPARAM)
{
    if (GetWindow(window, GW_OWNER) == Watch.dialog && IsWindowVisible(window))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Called every 50 ms from the picker's own message loop, while the test's Click has not yet
// returned. It acts once: after finding the picker or giving up, later ticks do nothing.
void CALLBACK WatchForRealPicker(HWND, UINT, UINT_PTR, DWORD)
{
    if (Watch.found || Watch.forced)
        return;
    HWND picker = FindThreadWindow(Watch.title);
    if (picker != nullptr) {
        Watch.found = true;
        // Posted, not sent, so the picker handles it in its own loop after this callback has
        // returned.
        PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
    } else if (static_cast<LONG>(GetTickCount() - Watch.deadline) >= 0) {
        Watch.forced = true;  // not found in time: close whatever the dialog owns, so the test ends
        EnumThreadWindows(GetCurrentThreadId(), CloseOwnedWindow, 0);
    }
}

TEST_F(SpecialOptions, RealPickersOpenAndCanBeCancelledAndKeepTheCurrentFolder)
{
    // The program's own pickers, which load the file dialogs' library at their first use; only
    // those seams are taken from the program's set, the test's recording ones stay.
    PlatformSeams recording = Platform;
    RestorePlatformSeams();
    auto openPicker = Platform.GetOpenFileNameA;
    auto savePicker = Platform.GetSaveFileNameA;
    Platform = recording;
    Platform.GetOpenFileNameA = openPicker;
    Platform.GetSaveFileNameA = savePicker;
    // Each picker starts in a folder other than the current one.
    const std::string elsewhere = directory + "\\elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    WriteFileBytes(elsewhere + "\\redial.exe", "MZ");
    WriteSettings("[Special]\r\nProgramName=" + elsewhere + "\\redial.exe\r\nMyIpPath=" + elsewhere + "\\myip.txt\r\n");
    struct Row {
        const char *title;
        int button;
        std::string caption;
    } rows[] = {
        {"Program to execute on error path", IDC_PROCFG_PROGRAMPATH, elsewhere + "\\redial.exe"},
        {"My IP address file path", IDC_PROCFG_IPPATH, elsewhere + "\\myip.txt"},
    };
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof before, before);
    OpenOptions();
    Click(dialog, IDC_PROCFG_RUNPROGRAM);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        Watch = RealPickerWatch{};
        Watch.dialog = dialog;
        Watch.title = row.title;
        Watch.deadline = GetTickCount() + 30000;
        UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchForRealPicker);
        Click(dialog, row.button);  // returns when the picker closes
        KillTimer(nullptr, timer);
        EXPECT_TRUE(Watch.found) << "the picker never showed its title";
        EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled, not refused";
        EXPECT_EQ(ButtonCaption(dialog, row.button), row.caption);
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof current, current);
        EXPECT_EQ(lstrcmpiA(current, before), 0) << "the current folder moved to " << current;
        SetCurrentDirectoryA(before);
    }
}

// The dialog edits the copy it is given and nothing else; the program puts the copy in force at OK.
TEST_F(SpecialOptions, EditsTheCopyItIsGivenAndLeavesItAsGivenAtCancel)
{
    struct Row {
        const char *label;
        int end;
        SpecialOptionsChoice after;
    };
    const Row rows[] = {
        {"OK hands the edits back", IDOK, {1, 7}},
        {"Cancel leaves the copy as given", IDCANCEL, {0, 42}},
    };
    OpenMainDialog();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        CloseOptions();
        // These differ from the copy's 0 and 42 and from the edited 1 and 7, so a value taken from
        // or written to the wrong place shows.
        App.settings.RotateHosts = 5;
        App.settings.StopErrorCount = 99;
        SpecialOptionsChoice copy{0, 42};
        // The real dialog procedure is used directly, without AsTheProgramOpensIt, which would put
        // Edited in force at OK and spoil the checks on App.settings.
        dialog = OpenModeless("PROCFG", SpecialOptionsDialogProc, reinterpret_cast<LPARAM>(&copy));
        EXPECT_FALSE(Checked(dialog, IDC_PROCFG_ROTATE)) << "rotation as the copy has it";
        Click(dialog, IDC_PROCFG_ROTATE);
        SetDlgItemTextA(dialog, IDC_PROCFG_STOPCOUNT, "7");
        Click(dialog, row.end);
        EXPECT_TRUE(Ended());
        EXPECT_EQ(copy.RotateHosts, row.after.RotateHosts);
        EXPECT_EQ(copy.StopErrorCount, row.after.StopErrorCount);
        EXPECT_EQ(App.settings.RotateHosts, 5) << "the settings in force are the caller's to change";
        EXPECT_EQ(App.settings.StopErrorCount, 99);
    }
}

TEST_F(SpecialOptions, TheProgramPutsTheEditsInForceAtOkOnly)
{
    struct Row {
        const char *label;
        int end;
        int32_t rotate, stopCount;
    };
    const Row rows[] = {
        {"OK", IDOK, 1, 7},
        {"Cancel", IDCANCEL, 0, 3},
        {"Esc", kEndWithEscape, 0, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The OK round stores a stop count of 7, which the next start-up would read back. Removing
        // the file lets each round start from the default of 3 asserted below.
        RemoveSettings();
        OpenMainDialog();
        // Start-up turns rotation on when no key is stored. Clearing it makes the one click on the
        // box end in 1 for OK, while Cancel and Esc must leave 0.
        App.settings.RotateHosts = 0;
        ASSERT_EQ(App.settings.StopErrorCount, 3);
        bool ran = RunModalFromMainWindow(
            IDM_TETHER_SPECIAL,
            [](HWND shown) {
                Click(shown, IDC_PROCFG_ROTATE);
                SetDlgItemTextA(shown, IDC_PROCFG_STOPCOUNT, "7");
                return true;
            },
            row.end);
        EXPECT_TRUE(ran);
        EXPECT_EQ(App.settings.RotateHosts, row.rotate);
        EXPECT_EQ(App.settings.StopErrorCount, row.stopCount);
        // Closed in each round so that the next one runs the start-up again on a fresh file.
        CloseMainDialog();
    }
}

TEST_F(SpecialOptions, RunsModallyOverTheMainWindowWhileProbingGoesOn)
{
    struct Row {
        const char *label;
        int end;
        bool writes;
    };
    const Row rows[] = {
        {"Cancel", IDCANCEL, false},
        {"Esc", kEndWithEscape, false},
        {"OK", IDOK, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        RemoveSettings();
        OpenMainDialog();
        ModalOpening seen = OpenModalWithTraffic(IDM_TETHER_SPECIAL, row.end);
        EXPECT_TRUE(seen.ended);
        EXPECT_EQ(seen.caption, "TetherPro Special Configuration");
        EXPECT_EQ(seen.owner, App.window);
        EXPECT_FALSE(seen.mainEnabled) << "modal: the main window waits";
        EXPECT_EQ(seen.focusId, IDC_PROCFG_STOPCOUNT) << "the first control seen, the first in the tab order";
        EXPECT_TRUE(IsWindowEnabled(App.window));
        EXPECT_EQ(Traffic.failure, "");
        EXPECT_GE(Traffic.ticks, 1) << "the probe timer's tick reached MainDialogProc while the dialog was open";
        EXPECT_GE(Traffic.socketEvents, 1) << "the socket event reached MainDialogProc while the dialog was open";
        EXPECT_EQ(RawValue("ErrorCodes"), row.writes ? "NoError" : "<absent>");
        CloseMainDialog();
    }
}

}  // namespace
