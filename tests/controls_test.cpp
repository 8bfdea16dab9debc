// Our control library and help viewer: the classes, the picture faces, the help file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/help_topics.h"
#include "app/main_dialog.h"
#include "controls/help_viewer.h"
#include "controls/reading_font.h"
#include "probe/link_notices.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "tests/support/text_fit.h"
#include "common/seams.h"
#include "common/dpi.h"
#include "controls/bwcc.h"
#include "resources/resource.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"

namespace {

using ControlsTest = ProgramTest;

// The first letter of each name decides where the class is looked up. Names starting with T are
// looked up under App.instance, and the Bor names with a null instance, so those must be found
// without naming the module that registered them.
TEST_F(ControlsTest, ClassesAreRegisteredForEveryone)
{
    EXPECT_NE(BWCCGetVersion(), 0);
    // This second registration comes before the lookups, so the loop also shows that registering
    // twice leaves the classes in place.
    EXPECT_TRUE(BWCCRegister(App.instance)) << "registering again is harmless";
    for (const char *name : {"BorDlg_Gray", "BorBtn", "BorCheck", "BorRadio", "BorShade", "TetherPro", "TetherClass"}) {
        WNDCLASSEXA info = {};
        info.cbSize = sizeof info;
        EXPECT_TRUE(GetClassInfoExA(name[0] == 'T' ? App.instance : nullptr, name, &info)) << name;
        // The fourth letter D picks out BorDlg_Gray alone among the Bor names, so the check covers
        // it and the two T classes. The dialog manager keeps its own data in the first
        // DLGWINDOWEXTRA bytes of a dialog window, so a dialog class that reserves fewer has no
        // room for it.
        if (name[0] == 'T' || name[3] == 'D') {
            EXPECT_GE(info.cbWndExtra, DLGWINDOWEXTRA) << name << " must hold a dialog's extra bytes";
        }
    }
}

// Each button is drawn once per state and compared with the face made for the same state at the
// same size and dpi. The three drawings are then compared with each other, so a button that drew
// one face for every state would fail here.
TEST_F(ControlsTest, PictureButtonsShowTheFaceOfTheirState)
{
    HWND dialog = OpenMainDialog();
    const int dpi = DpiOf(dialog);
    struct Row {
        const char *label;
        UINT state;
        // The face that the owner-draw state in the same row must select. The row order matters:
        // the results are later read as drawn[0] normal, drawn[1] pressed and drawn[2] focused.
        FaceState face;
    } rows[] = {{"normal", 0, FaceState::Normal},
                {"pressed", ODS_SELECTED, FaceState::Pressed},
                {"focused", ODS_FOCUS, FaceState::Focused}};
    // The loop relies on the ids from IDC_TETHER_HELP to IDC_TETHER_EXIT running without a gap and
    // all being picture buttons. A different control given an id in between would be tested as one
    // too.
    for (int id = IDC_TETHER_HELP; id <= IDC_TETHER_EXIT; ++id) {
        std::vector<Picture> drawn;
        for (const Row &row : rows) {
            SCOPED_TRACE(std::to_string(id) + " " + row.label);
            drawn.push_back(DrawnButton(dialog, id, row.state));
            // The size comes from the picture just drawn, not from a constant, so the comparison
            // holds whatever size the template and font give the button.
            Picture face = FaceDrawnFor(id, row.face, drawn.back().width, drawn.back().height, dpi);
            // Checked before the comparison, because two empty pictures would compare equal and
            // the test would pass with nothing drawn.
            ASSERT_FALSE(face.pixels.empty());
            EXPECT_TRUE(drawn.back().pixels == face.pixels) << "the state's face, pixel for pixel";
            // Drawing the same state a second time must give the same pixels, so a face that is
            // reused may not be altered by the drawing before it.
            EXPECT_TRUE(DrawnButton(dialog, id, row.state).pixels == drawn.back().pixels) << "the kept face again";
        }
        EXPECT_FALSE(drawn[0].pixels == drawn[1].pixels) << id << ": pressed is drawn sunken";
        EXPECT_FALSE(drawn[0].pixels == drawn[2].pixels) << id << ": focused is underlined";
    }
}

// A button of another size (another font's metrics, a template of another size) gets a face drawn
// for it, not one stretched from another size: the face's edge lies on the button's own border.
TEST_F(ControlsTest, AButtonOfAnySizeGetsAFaceOfItsSize)
{
    HWND dialog = OpenMainDialog();
    HWND go = GetDlgItem(dialog, IDC_TETHER_GO);
    // GetWindowRect answers in screen coordinates. Mapping the two corners as two points brings
    // the rectangle into the dialog's client coordinates without changing its width or height,
    // which are what the last SetWindowPos uses.
    RECT before = {};
    GetWindowRect(go, &before);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&before), 2);
    const struct {
        // Widths and heights grow by different ratios, from 66 x 32 to 110 x 50, so no size is a
        // plain multiple of another and a stretched face would not match the one drawn for that
        // size.
        int width, height;
    } sizes[] = {{66, 32}, {77, 34}, {91, 40}, {110, 50}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // SWP_NOMOVE makes the two zeros for the position count for nothing, and SWP_NOZORDER does
        // the same for the null window, so only the size changes and the tab order stays.
        SetWindowPos(go, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Picture drawn = DrawnButton(dialog, IDC_TETHER_GO, 0);
        // The sizes are asserted first, since the expected face is built from the requested size
        // and the corner checks below read the first and last pixel of the picture.
        ASSERT_EQ(drawn.width, size.width);
        ASSERT_EQ(drawn.height, size.height);
        EXPECT_TRUE(drawn.pixels ==
                    FaceDrawnFor(IDC_TETHER_GO, FaceState::Normal, size.width, size.height, DpiOf(dialog)).pixels);
        // The colours are compared as whole 32-bit values, so the top byte of a pixel has to be
        // zero for white to equal 0xFFFFFF.
        const uint32_t black = 0, white = 0xFFFFFF;
        EXPECT_EQ(drawn.pixels[0], white) << "the light edge at the top left corner";
        EXPECT_EQ(drawn.pixels.back(), black) << "the dark edge at the bottom right corner";
    }
    // Puts back the size from before the loop. The position was never changed, so it needs no
    // restoring.
    SetWindowPos(go, nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CloseMainDialog();
}

// Stop is off while the program is stopped. However it was turned off, the window paints it with
// the face's edge whole (a veil broken over the edge reads as the dashed outline of the focus),
// never as the focused face, and veiled inside, so that it reads as unavailable.
TEST_F(ControlsTest, TheStopThatIsOffShowsNoFocus)
{
    // A WM_COMMAND with a zero high word and a null lParam looks like a menu choice. It runs the
    // command without clicking the button or moving the focus to it.
    auto command = [](HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); };
    // WM_NEXTDLGCTL with TRUE takes the control's handle in wParam and lets the dialog manager
    // move the focus, which also keeps the default button right. A bare SetFocus would leave that
    // to the controls.
    auto focus = [](HWND dialog, int id) {
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
    };
    struct Row {
        const char *label;
        // Brings the dialog to the state where Stop is disabled. The lambdas capture focus and
        // command by reference, which works because the rows are used only inside this test.
        std::function<void(HWND)> turnOff;
    } rows[] = {
        {"at the start, before any Go", [](HWND) {}},
        {"Stop pressed with Space",
         [&](HWND dialog) {
             focus(dialog, IDC_TETHER_GO);
             PressKey(dialog, VK_SPACE);  // Go: the keyboard moves on to Stop
             PressKey(dialog, VK_SPACE);
         }},
        {"a Stop the program posted while Stop had the keyboard",
         [&](HWND dialog) {
             focus(dialog, IDC_TETHER_GO);
             PressKey(dialog, VK_SPACE);
             // Posted, not sent, so Stop is handled from the message queue as a later event, after
             // the key presses. DrainMessages then lets it run before the checks.
             PostMessageA(dialog, WM_COMMAND, IDC_TETHER_STOP, 0);
             DrainMessages();
         }},
        {"a Stop the program posted while another window was active",
         [&](HWND dialog) {
             focus(dialog, IDC_TETHER_GO);
             PressKey(dialog, VK_SPACE);
             // The dialog keeps Stop as its focus while another window is active, and gives the
             // focus back to it when it is active again.
             HWND other = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                          nullptr, App.instance, nullptr);
             // The order matters here: the other window must be active before Stop is posted and
             // handled, and the dialog is activated only afterwards, when the control it would
             // give the focus back to is already disabled.
             SetActiveWindow(other);
             DrainMessages();
             PostMessageA(dialog, WM_COMMAND, IDC_TETHER_STOP, 0);
             DrainMessages();
             SetActiveWindow(dialog);
             DrainMessages();
             DestroyWindow(other);
             DrainMessages();
         }},
        {"Go then Stop by command",
         [&](HWND dialog) {
             command(dialog, IDC_TETHER_GO);
             command(dialog, IDC_TETHER_STOP);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // A new dialog for each row keeps the focus and the running state left by one path from
        // reaching the next.
        HWND dialog = OpenMainDialogWithHost();
        HWND stop = GetDlgItem(dialog, IDC_TETHER_STOP);
        row.turnOff(dialog);
        ASSERT_FALSE(IsWindowEnabled(stop));
        EXPECT_NE(GetFocus(), stop) << "an unavailable button has no keyboard to take";
        // The painted picture is taken without passing a state, so it shows the button as it now
        // is. The two drawn with states 0 and ODS_FOCUS serve as the patterns it is measured
        // against.
        const Picture painted = PaintedButton(dialog, IDC_TETHER_STOP);
        const Picture normal = DrawnButton(dialog, IDC_TETHER_STOP, 0);
        const Picture focused = DrawnButton(dialog, IDC_TETHER_STOP, ODS_FOCUS);
        ASSERT_FALSE(painted.pixels.empty());
        // The loop below uses one index for all three pictures, so their sizes must agree before
        // any pixel is read.
        ASSERT_EQ(painted.pixels.size(), normal.pixels.size());
        // Three counts over the same pixels: edge must stay 0, underline must stay 0 and veiled
        // must be above 0. Since no edge pixel may differ, a veiled count above 0 can only come
        // from the inside.
        int edge = 0, underline = 0, veiled = 0;
        for (int y = 0; y < painted.height; ++y)
            for (int x = 0; x < painted.width; ++x) {
                const size_t at = size_t(y) * size_t(painted.width) + size_t(x);
                // The edge is two pixels deep on each side. In a picture 66 wide, for example,
                // columns 0, 1, 64 and 65 belong to it.
                const bool onEdge = x < 2 || y < 2 || x >= painted.width - 2 || y >= painted.height - 2;
                edge += onEdge && painted.pixels[at] != normal.pixels[at];
                // Counts only where the focused face differs from the normal one and the painted
                // button has the focused face's value. Pixels common to both faces say nothing
                // about the focus and are left out.
                underline += focused.pixels[at] != normal.pixels[at] && painted.pixels[at] == focused.pixels[at];
                veiled += painted.pixels[at] != normal.pixels[at];
            }
        EXPECT_EQ(edge, 0) << "pixels of the face's edge broken";
        EXPECT_EQ(underline, 0) << "pixels of the focused face";
        EXPECT_GT(veiled, 0) << "veiled inside";
        // Windows leaves the focus on a control disabled while it holds it: that shows nothing either.
        EXPECT_TRUE(DrawnButton(dialog, IDC_TETHER_STOP, ODS_DISABLED | ODS_FOCUS).pixels == painted.pixels);
        CloseMainDialog();
    }
}

// A button drawn by its owner must still tell the dialog manager whether it is the default, as
// Enter and the default mark depend on that answer. The test follows the answer through creation,
// BM_SETSTYLE and changes of focus.
TEST_F(ControlsTest, PictureButtonsAnswerTheDialogManagerAsPushButtons)
{
    HWND dialog = OpenMainDialog();
    HWND go = GetDlgItem(dialog, IDC_TETHER_GO);
    // The dialog has its Go button from the template. This second one is made by hand with
    // BS_DEFPUSHBUTTON, so that there is a button whose creation style says it is the default.
    HWND made = CreateWindowExA(0, "BorBtn", "Made", WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 10, 10, dialog,
                                reinterpret_cast<HMENU>(900), App.instance, nullptr);
    ASSERT_NE(made, nullptr);
    auto code = [](HWND button) { return SendMessageA(button, WM_GETDLGCODE, 0, 0); };
    // The low four bits of a button's style hold its kind as one value, not as separate flags.
    // BS_OWNERDRAW and BS_DEFPUSHBUTTON therefore cannot both stand there, and the default state
    // has to be kept somewhere other than in the style.
    auto kind = [](HWND button) { return GetWindowLongA(button, GWL_STYLE) & 0x0F; };
    const LRESULT plain = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    const LRESULT standing = DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    EXPECT_EQ(code(go), plain);
    EXPECT_EQ(code(made), standing) << "the template's BS_DEFPUSHBUTTON is kept";
    EXPECT_EQ(kind(made), BS_OWNERDRAW);

    // The dialog manager sends BM_SETSTYLE when the default moves. A plain button would take the
    // new kind into its style and stop being owner-drawn, so both the code and the kind are
    // checked after each message.
    SendMessageA(go, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(code(go), standing);
    EXPECT_EQ(kind(go), BS_OWNERDRAW) << "still drawn from its faces";
    SendMessageA(go, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(code(go), plain);
    EXPECT_EQ(kind(go), BS_OWNERDRAW);
    // Leaves the made button plain, so that its default state below comes from the focus and not
    // from what was left by its creation.
    SendMessageA(made, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(code(made), plain);

    // The focused button is the default while it holds the focus; the template's default returns.
    SetFocus(go);
    EXPECT_EQ(code(go), standing);
    SetFocus(made);
    EXPECT_EQ(code(go), plain);
    EXPECT_EQ(code(made), standing);
    // The focus goes to a control that is no push button. No other button claims the default then,
    // so the made one, the default by its creation style, has to keep it.
    SetFocus(GetDlgItem(dialog, IDC_TETHER_INTERVAL));
    EXPECT_EQ(code(made), standing);
    DestroyWindow(made);
}

// These controls have their own window classes but must answer the standard button messages, since
// the dialog code asks them through IsDlgButtonChecked like any other check box or radio.
TEST_F(ControlsTest, ChecksRadiosAndShadesBehaveAsThePlatformsOwn)
{
    HWND dialog = OpenMainDialog();
    HWND check = GetDlgItem(dialog, IDC_TETHER_AUTOSTOP);
    // BM_CLICK acts as a whole mouse click, so the control has to turn its own state over. The
    // first click checks it and the second clears it, which also leaves the dialog as it was
    // found.
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_AUTOSTOP), BST_CHECKED);
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_AUTOSTOP), BST_UNCHECKED);

    SendDlgItemMessageA(dialog, IDC_TETHER_WWW, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_WWW), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TETHER_KNOCK), BST_UNCHECKED) << "radios of one group exclude each other";

    HWND shade = FindWindowExA(dialog, nullptr, "BorShade", "Results");
    ASSERT_NE(shade, nullptr);
    // HTTRANSPARENT makes Windows offer the mouse to the next window of the same thread beneath. A
    // frame that answered otherwise could swallow clicks meant for the controls it surrounds.
    EXPECT_EQ(SendMessageA(shade, WM_NCHITTEST, 0, 0), HTTRANSPARENT) << "frames never take the mouse";
}

// The topics of a help file as title and body, read back from the parsed blocks.
struct TopicText {
    std::string title;
    std::string body;
};
// Parses the content, copies each topic into strings of its own and frees the parsed blocks before
// returning. Its EXPECT checks run for every test that reads topics, and a failed one is reported
// without stopping the caller.
std::vector<TopicText> TopicsOf(const std::string &content)
{
    HelpTopics parsed;
    EXPECT_TRUE(ParseHelpTopics(content.data(), content.size(), parsed));
    std::vector<TopicText> topics;
    for (size_t i = 0; i < parsed.count; ++i) {
        // Titles and bodies are offsets and lengths into the one text block that parsed.text
        // points to, so they mean nothing once that block is freed.
        const HelpTopic &topic = parsed.topics[i];
        EXPECT_EQ(parsed.text[topic.titleStart + topic.titleLength], '\0') << "each piece ends in a NUL";
        EXPECT_EQ(parsed.text[topic.bodyStart + topic.bodyLength], '\0');
        // The length is passed along with the pointer, because a piece may hold NUL bytes and a
        // string built from the pointer alone would end at the first of them.
        topics.push_back({std::string(parsed.text + topic.titleStart, topic.titleLength),
                          std::string(parsed.text + topic.bodyStart, topic.bodyLength)});
    }
    FreeHelpTopics(parsed);
    // Freeing must also reset the struct, so that no count or pointer to the released text is left
    // behind in it.
    EXPECT_EQ(parsed.count, 0u);
    EXPECT_EQ(parsed.text, nullptr);
    return topics;
}

TEST(HelpTopics, TitleLinesStartTopics)
{
    // The text ahead of the first title belongs to no topic and is dropped. The bare LF after
    // "line one" comes back as CR LF, and the empty line after "= Go" stays as the first line of
    // its body.
    std::vector<TopicText> topics = TopicsOf("before\r\n= Contents\r\nline one\n= Go\r\n\r\nstarts\r\n");
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].title, "Contents");
    EXPECT_EQ(topics[0].body, "line one\r\n");
    EXPECT_EQ(topics[1].title, "Go");
    EXPECT_EQ(topics[1].body, "\r\nstarts\r\n");
    // Without any title line the whole text becomes one topic named Contents, and its unfinished
    // last line is given a line end.
    topics = TopicsOf("no titles at all");
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(topics[0].title, "Contents");
    EXPECT_EQ(topics[0].body, "no titles at all\r\n");
    // Even empty content gives one topic, so a caller can always take the first.
    EXPECT_TRUE(TopicsOf("").size() == 1u);
    // The lengths 13, 3 and 6 are spelled out because each literal holds a NUL byte. In the body,
    // y is followed by CR CR LF: the last two are the line end, and the CR before them is text.
    topics = TopicsOf(std::string("= A\0B\r\nx\0y\r\r\n", 13));
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(topics[0].title, std::string("A\0B", 3)) << "NUL bytes are kept";
    EXPECT_EQ(topics[0].body, std::string("x\0y\r\r\n", 6)) << "only the CR before the LF goes";
}

TEST(HelpTopics, TheWrapWidthIsTheLongestLine)
{
    EXPECT_EQ(HelpWrapWidth("", 0), 0u);
    EXPECT_EQ(HelpWrapWidth("abc\r\nabcdef\r\nab", 18), 6u) << "the CR is not counted";
    EXPECT_EQ(HelpWrapWidth("abc\nabcdefgh", 12), 8u) << "a last line without its LF counts";
    std::string file;
    // Each pass adds a line of ten characters and an empty line, so 19 lines with text agree on a
    // width of 10.
    for (int i = 0; i < 19; ++i)
        file += "0123456789\r\n\r\n";
    EXPECT_EQ(HelpWrapWidth(file.data(), file.size()), 10u);
    // Now one of the 20 lines with text is 30 long. A single line that overruns the margin must
    // not widen the whole file, so the answer stays 10.
    file += std::string(30, 'x') + "\r\n";
    EXPECT_EQ(HelpWrapWidth(file.data(), file.size()), 10u) << "one line in twenty past the margin is passed over";
    // With this line two of the 21 lines with text are longer than ten. That is enough to move the
    // margin, but only to 20, the shorter of the two; the line of 30 is still passed over.
    file.insert(0, std::string(20, 'y') + "\r\n");
    EXPECT_EQ(HelpWrapWidth(file.data(), file.size()), 20u) << "one in ten is the margin";
}

// Runs FlowHelpText into a buffer of the text's length plus one for the NUL. That is enough
// because joining two lines puts one blank in place of a line end of one or two characters.
std::string Flowed(const std::string &text, size_t width)
{
    // Filled with # so that the NUL checked below must have been written by the call and was not
    // there beforehand.
    std::string out(text.size() + 1, '#');
    size_t written = FlowHelpText(text.data(), text.size(), width, &out[0], out.size());
    EXPECT_EQ(out[written], '\0');
    return out.substr(0, written);
}

// A line end is taken as a soft wrap when the first word of the next line would not have fitted on
// the line. At width 20, "the quick brown" has 15 characters: with a blank and "foxes" it comes to
// 21, so the lines join, while "foxy" makes exactly 20 and the break is kept.
TEST(HelpTopics, ParagraphsFlowAndOtherLinesKeepTheirOwn)
{
    // Width 20 throughout: "12345678901234567890".
    struct Row {
        const char *label;
        const char *text;
        // The expected text at width 20. An item's follow-on lines join when their indent equals
        // the length of its mark: two for "- ", four for "12. ". After a line ending in a full
        // stop, a next line that opens with a digit or a quote stays on its own although it would
        // not have fitted: 19 + 1 + 5 is 25 for the line starting with 10055.
        const char *flowed;
    } rows[] = {
        {"a soft wrap joins", "the quick brown fox\r\njumps over\r\n", "the quick brown fox jumps over\r\n"},
        {"a word that would have fitted was a hard break", "short line\r\nnext\r\n", "short line\r\nnext\r\n"},
        {"the first word alone decides", "the quick brown\r\nfoxes jump\r\n", "the quick brown foxes jump\r\n"},
        {"exactly fitting stays", "the quick brown\r\nfoxy\r\n", "the quick brown\r\nfoxy\r\n"},
        {"a heading keeps its line", "On Errors\r\nWhen probes fail a\r\nnumber of times\r\n",
         "On Errors\r\nWhen probes fail a number of times\r\n"},
        {"a paragraph flows on through its lines", "aaaa bbbb cccc dddd\r\neeee ffff gggg hhhh\r\niiii\r\n",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii\r\n"},
        {"blank lines part paragraphs", "aaaa bbbb cccc dddd\r\n\r\neeee\r\n", "aaaa bbbb cccc dddd\r\n\r\neeee\r\n"},
        {"a line of blanks parts them too", "aaaa bbbb cccc dddd\r\n   \r\neeee\r\n",
         "aaaa bbbb cccc dddd\r\n   \r\neeee\r\n"},
        {"indented lines stay", "aaaa bbbb cccc dddd\r\n  eeee\r\n  ffff gggg hhhh iiii\r\n  jjjj\r\n",
         "aaaa bbbb cccc dddd\r\n  eeee\r\n  ffff gggg hhhh iiii\r\n  jjjj\r\n"},
        {"a list item's indented lines join it", "- aaaa bbbb cccc dd\r\n  eeee ffff\r\n",
         "- aaaa bbbb cccc dd eeee ffff\r\n"},
        {"so do a numbered item's", "12. aaaa bbbb cccc\r\n    eeee ffff gggg hh\r\n    iiii\r\n",
         "12. aaaa bbbb cccc eeee ffff gggg hh iiii\r\n"},
        {"other indents do not", "- aaaa bbbb cccc dd\r\n   eeee\r\n- aaaa bbbb cccc dd\r\n eeee\r\n",
         "- aaaa bbbb cccc dd\r\n   eeee\r\n- aaaa bbbb cccc dd\r\n eeee\r\n"},
        {"list items keep their lines", "aaaa bbbb cccc dddd\r\n- eeee\r\n- ffff gggg hhhh ii\r\n- jjjj\r\n",
         "aaaa bbbb cccc dddd\r\n- eeee\r\n- ffff gggg hhhh ii\r\n- jjjj\r\n"},
        {"a plain line after an item is no part of it", "- aaaa bbbb cccc dd\r\neeee\r\n",
         "- aaaa bbbb cccc dd\r\neeee\r\n"},
        {"an indented line after a paragraph stays", "aaaa bbbb cccc dddd\r\n  eeee\r\n",
         "aaaa bbbb cccc dddd\r\n  eeee\r\n"},
        {"not a list mark", "-aaa bbbb cccc dddd\r\n  eeee\r\n1.aa bbbb cccc dddd\r\n  eeee\r\n",
         "-aaa bbbb cccc dddd\r\n  eeee\r\n1.aa bbbb cccc dddd\r\n  eeee\r\n"},
        {"a number or a quote after a sentence's end starts an entry",
         "10054 aaaa bbbb cc.\r\n10055 dddd\r\n\"Aaaa bbbb\" - cc.\r\n\"Dddd\"\r\n",
         "10054 aaaa bbbb cc.\r\n10055 dddd\r\n\"Aaaa bbbb\" - cc.\r\n\"Dddd\"\r\n"},
        {"but not after a line going on", "aaaa bbbb cccc dddd\r\n10055 or \"x\"\r\n",
         "aaaa bbbb cccc dddd 10055 or \"x\"\r\n"},
        {"nor a word after a sentence's end", "aaaa bbbb cccc ddd.\r\nEeee\r\n", "aaaa bbbb cccc ddd. Eeee\r\n"},
        {"LF alone and no last line end", "aaaa bbbb cccc dddd\neeee", "aaaa bbbb cccc dddd eeee"},
        {"empty", "", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Flowed(row.text, 20), row.flowed) << row.label;
    // At width 0 no word could have fitted after the line before, so every break inside a
    // paragraph counts as soft. At 1000 the opposite holds: 19 + 1 + 5 is 25, the word would have
    // fitted, and the break is kept as meant.
    EXPECT_EQ(Flowed("aaaa\r\nbbbb\r\n", 0), "aaaa bbbb\r\n") << "with no width every paragraph is one line";
    EXPECT_EQ(Flowed("the quick brown fox\r\njumps\r\n", 1000), "the quick brown fox\r\njumps\r\n");

    // Eight bytes hold seven characters and the NUL, so the result is cut inside the second word
    // and the count returned is 7, without the NUL.
    char small[8];
    EXPECT_EQ(FlowHelpText("aaaa bbbb cccc", 14, 20, small, sizeof small), 7u) << "cut to the buffer";
    EXPECT_STREQ(small, "aaaa bb");
}

TEST(HelpFile, TheShippedFileOpensAtItsContents)
{
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    // Asserted before parsing, because empty content also gives one topic and the size check below
    // could not tell it from a real file.
    ASSERT_FALSE(shipped.empty());
    std::vector<TopicText> topics = TopicsOf(shipped);
    ASSERT_GE(topics.size(), 1u);
    EXPECT_EQ(topics[0].title, "Contents");
}

TEST(HelpFile, TheShippedFilesParagraphsFlow)
{
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    size_t width = HelpWrapWidth(shipped.data(), shipped.size());
    // The flowing of every topic depends on this width. The bounds are loose so that the text can
    // be edited, yet a few very long or very short lines may not decide the margin.
    EXPECT_GE(width, 50u);
    EXPECT_LE(width, 80u);
    std::vector<TopicText> topics = TopicsOf(shipped);
    ASSERT_GE(topics.size(), 1u);
    std::string contents = Flowed(topics[0].body, width);
    // Each phrase looked for is longer than what the file need hold on one line. It is found only
    // when the soft breaks inside it have become single blanks.
    EXPECT_NE(contents.find("keeps a dial-up Internet connection from being hung up for inactivity."),
              std::string::npos)
        << contents;
    // The heading and its first indented entry must still be on separate lines, so flowing may not
    // join a list to the line above it.
    EXPECT_NE(contents.find("\r\nGetting started\r\n  About TetherPro32"), std::string::npos) << "the topic list stays";
    // All bodies run together, so the checks below do not depend on which topic holds the
    // sentence.
    std::string all;
    for (const TopicText &topic : topics)
        all += Flowed(topic.body, width);
    EXPECT_NE(all.find("holds a very short conversation with a host of your choice over and over, at"),
              std::string::npos)
        << "a line the writer broke early is joined too";
    EXPECT_NE(all.find("broke the connection.\r\n10055 no buffer space"), std::string::npos)
        << "codes keep their lines";
}

// The tray tip and sleep have their topics, listed in the contents, and the tip's example keeps its lines.
TEST(HelpFile, TheTipAndSleepHaveTheirTopics)
{
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    size_t width = HelpWrapWidth(shipped.data(), shipped.size());
    std::vector<TopicText> topics = TopicsOf(shipped);
    ASSERT_GE(topics.size(), 1u);
    for (const char *title : {"The icon's tip", "Sleep and resume"}) {
        // If no topic had the title, the checks inside the loop would never run. The flag turns
        // that silence into a failure.
        bool found = false;
        for (const TopicText &topic : topics)
            if (topic.title == title) {
                found = true;
                std::string body = Flowed(topic.body, width);
                if (topic.title == "The icon's tip")
                    EXPECT_NE(
                        body.find("\r\n  Probing example.com\r\n  00:12:34 sent 12 rcvd 11\r\n  next in 42 s\r\n"),
                        std::string::npos)
                        << body;
                else
                    EXPECT_NE(body.find("the next probe waits 10 seconds"), std::string::npos) << body;
            }
        EXPECT_TRUE(found) << title;
        // The search holds the line end before, the indent of two and the line end after, so the
        // title must fill a line of the list. A mention inside a sentence does not count.
        EXPECT_NE(topics[0].body.find(std::string("\r\n  ") + title + "\r\n"), std::string::npos)
            << title << " is listed in the contents";
    }
}

// The help says every key, in a topic of its own named in the contents.
TEST(HelpFile, TheShippedFileHasAKeyboardTopic)
{
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    std::vector<TopicText> topics = TopicsOf(shipped);
    ASSERT_GE(topics.size(), 1u);
    EXPECT_NE(topics[0].body.find("\r\n  Keyboard - "), std::string::npos) << "listed in the contents";
    // Stays empty if there is no topic named Keyboard, and then every key below is reported as
    // missing.
    std::string body;
    for (const TopicText &topic : topics)
        if (topic.title == "Keyboard")
            body = topic.body;
    for (const char *said : {"Alt+G", "Alt+S", "Alt+X", "Alt+H", "F1", "Alt+Space", "Alt+Tab", "Shift+Tab"})
        EXPECT_NE(body.find(said), std::string::npos) << said;
}

// Every system-menu item has its topic, named in the contents, and its [Special] keys are listed.
TEST(HelpFile, TheShippedFileTellsOfTheProbeHistoryAndKeepingAwake)
{
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    std::vector<TopicText> topics = TopicsOf(shipped);
    ASSERT_GE(topics.size(), 1u);
    // Returns a marker text instead of an empty body when the title is unknown, so a failed search
    // prints which topic was missing.
    auto bodyOf = [&](const std::string &title) -> std::string {
        for (const TopicText &topic : topics)
            if (topic.title == title)
                return topic.body;
        return "<no topic " + title + ">";
    };
    const std::string &contents = topics[0].body;
    for (const char *title : {"Probe History", "Keep computer awake while probing"}) {
        // rfind with position 0 looks only at the very start of the text, so it gives 0 just when
        // the body is the marker for a missing topic.
        EXPECT_NE(bodyOf(title).rfind("<no topic", 0), 0u) << title;
        // No line end is asked for after the title, so the contents may add words of explanation
        // on the same line.
        EXPECT_NE(contents.find(std::string("\r\n  ") + title), std::string::npos) << title << " in the contents";
    }
    // Flowed first, because a phrase such as "the program was not running" may be broken over two
    // lines in the file.
    std::string history = Flowed(bodyOf("Probe History"), HelpWrapWidth(shipped.data(), shipped.size()));
    for (const char *said :
         {"TetherPro32 - Probe History", "Ctrl+C", "Save...", "CSV", "closed unanswered", "timed out", "lookup failed",
          "stopped", "the last hour", "the last 24 hours", "the last 7 days", "the last 31 days", "median",
          "95th percentile", "outage", "OutageAfter", "\"started\"", "asleep", "the program was not running"})
        EXPECT_NE(history.find(said), std::string::npos) << said;
    // Left unflowed: each text looked for is one word without blanks, so a line break cannot fall
    // inside it.
    std::string special = bodyOf("TETHER.INI [Special]");
    for (const char *key : {"KeepAwake=0", "HistoryLeft=", "HistoryTop=", "HistoryWidth=", "HistoryHeight=",
                            "HistorySpan=0", "OutageAfter=3"})
        EXPECT_NE(special.find(key), std::string::npos) << key;
}

// A text with every run of blanks and line ends made one blank: an example the file breaks over
// two lines reads as the program says it.
std::string OneLine(const std::string &text)
{
    std::string one;
    for (char c : text) {
        bool blank = c == ' ' || c == '\r' || c == '\n';
        if (!blank)
            one += c;
        else if (!one.empty() && one.back() != ' ')
            one += ' ';
    }
    return one;
}

// The help and the read-me shipped beside it quote the link's balloons and log records in the
// program's own words, and the icon's menu item by item.
TEST(HelpFile, TheLinkNoticesAndTheIconsMenuAreToldInTheProgramsWords)
{
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    std::string readMe = ReadFileBytes(TETHER_SOURCE_DIR "/help/README-windows.txt");
    std::vector<TopicText> topics = TopicsOf(shipped);
    auto bodyOf = [&](const std::string &title) -> std::string {
        for (const TopicText &topic : topics)
            if (topic.title == title)
                return topic.body;
        return "<no topic " + title + ">";
    };
    // Durations are counted in ten-millionths of a second. The time given to the balloon for the
    // link coming back, (2 * 60 + 4) * kSecond, is thus 2 minutes and 4 seconds.
    constexpr uint64_t kSecond = 10000000;
    char downBalloon[200], backBalloon[200], downRecord[300], backRecord[200], cause[200];
    FormatLinkDownBalloon(downBalloon, sizeof downBalloon, "12:03", "example.com", 60 * kSecond, 3);
    FormatLinkBackBalloon(backBalloon, sizeof backBalloon, "12:05:10", (2 * 60 + 4) * kSecond);
    // A record of a probe that timed out, with 10060, the Winsock code for a connection timeout.
    // It supplies the cause that the record of the link going down quotes.
    ProbeRecord first;
    first.outcome = ProbeOutcome::TimedOut;
    first.code = 10060;
    CopyField(first.host, "example.com");
    // Has to run before the record of the link going down is formatted, since that call takes the
    // finished text in cause.
    FormatOutageCause(cause, sizeof cause, first);
    FormatLinkDownNotice(downRecord, sizeof downRecord, "12:03:10", 3, cause);
    FormatLinkBackNotice(backRecord, sizeof backRecord, "12:05:10", (2 * 60 + 4) * kSecond);
    // Both the topic and the read-me are put on one line, because the quoted sentences are longer
    // than the lines of those files and are broken there.
    const std::string notices = OneLine(bodyOf("Tell me when the link goes down"));
    for (const char *said : {downBalloon, backBalloon, downRecord, backRecord})
        EXPECT_NE(notices.find(said), std::string::npos) << said << "\n" << notices;
    for (const char *said : {downBalloon, backBalloon})
        EXPECT_NE(OneLine(readMe).find(said), std::string::npos) << "the read-me: " << said;

    const std::string icon = bodyOf("Notification area icon");
    // The menu is matched as one unbroken run of lines, so an item added, removed or moved in the
    // help fails even if all the names are still there.
    EXPECT_NE(icon.find("\r\n  Show\r\n  Go\r\n  Stop\r\n  Probe History\r\n  Trace route\r\n  Help\r\n  Exit\r\n"),
              std::string::npos)
        << icon;
    EXPECT_NE(
        OneLine(readMe).find("Show (in bold, as a double-click), Go, Stop, Probe History, Trace route, Help and Exit"),
        std::string::npos);
    // A part is recognised by its title standing alone on a line with at least three dashes under
    // it. The match wants a bare LF right after the title, so a CR before it would make the part
    // count as missing.
    for (const char *title : {"Probe History", "Keeping the computer awake", "When the link goes down",
                              "The notification area icon and its menu"})
        EXPECT_NE(readMe.find(std::string("\n") + title + "\n---"), std::string::npos)
            << "the read-me's part " << title;
}

// The viewer's text font in faces that hint their blanks away at 8 pt on a 96 dpi screen, and in
// the dialogs' face: a page of help in a real pane of the viewer's kind keeps every blank between
// words, made a few pixels taller where it must be and as asked where it need not. (The faces
// come with Debian's Wine and fonts; where one is missing its stand-in is measured the same way.)
TEST_F(ControlsTest, TheHelpTextKeepsItsBlanksInEveryFace)
{
    LOGFONTA dialogFace = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof dialogFace, &dialogFace);
    struct Row {
        const char *label;
        const char *face;  // null: the dialogs' face
        LONG weight;
        BYTE italic;
    } rows[] = {
        {"the dialogs' face", nullptr, FW_NORMAL, FALSE},
        {"Liberation Sans, the Arial twin", "Liberation Sans", FW_NORMAL, FALSE},
        {"a condensed serif, bold and italic", "DejaVu Serif Condensed", FW_BOLD, TRUE},
        {"a condensed sans", "DejaVu Sans Condensed", FW_NORMAL, FALSE},
    };
    std::string shipped = ReadFileBytes(TETHER_SOURCE_DIR "/help/TETHER.HLP");
    std::vector<TopicText> topics = TopicsOf(shipped);
    // The page is taken from the second topic, so two are needed.
    ASSERT_GE(topics.size(), 2u);
    std::string page = Flowed(topics[1].body, HelpWrapWidth(shipped.data(), shipped.size()));
    // The pane has to be visible, because the blanks are judged from a pane that has really
    // painted its text.
    HWND pane = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", page.c_str(),
                                WS_POPUP | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 360, 300,
                                nullptr, nullptr, App.instance, nullptr);
    ASSERT_NE(pane, nullptr);
    // 8 points at 96 dpi is 8 * 96 / 72, or 10.67, which MulDiv rounds to 11 pixels.
    const int asked = MulDiv(8, kBaseDpi, 72);
    for (const Row &row : rows) {
        // Copied afresh for every row, so that the name, weight and slant of one row do not carry
        // over into the next.
        LOGFONTA face = dialogFace;
        if (row.face != nullptr)
            CopyText(face.lfFaceName, sizeof face.lfFaceName, row.face);
        face.lfWeight = row.weight;
        face.lfItalic = row.italic;
        // The face as asked, drawn in the pane: do its blanks close?
        face.lfHeight = -asked;
        unique_hfont plain(CreateFontIndirectA(&face));
        SendMessageA(pane, WM_SETFONT, reinterpret_cast<WPARAM>(plain.get()), TRUE);
        // Paints at once, since no message loop runs between setting the font and looking at the
        // pane.
        UpdateWindow(pane);
        bool closes = !BlanksClosed(pane).empty();

        unique_hfont made(MakeReadingFont(face, 8, kBaseDpi));
        ASSERT_TRUE(made) << row.label;
        SendMessageA(pane, WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), TRUE);
        UpdateWindow(pane);
        std::vector<std::string> closed = BlanksClosed(pane);
        EXPECT_TRUE(closed.empty()) << row.label << "\n" << JoinedLines(closed);
        // Reads back the height the made font was created with. For 8 pt it must lie between -14
        // and -11: at -11 when the blanks already show, below that when they had to be opened.
        LOGFONTA chosen = {};
        GetObjectA(made.get(), sizeof chosen, &chosen);
        if (closes)
            EXPECT_LT(chosen.lfHeight, -asked) << row.label << ": its blanks close at 8 pt, so it is made taller";
        else
            EXPECT_EQ(chosen.lfHeight, -asked) << row.label << ": its blanks show at 8 pt";
        EXPECT_GE(chosen.lfHeight, -asked - 3) << row.label << ": never more than a few pixels taller";
        // WM_SETFONT does not hand the font over to the control. The pane goes back to the system
        // font here, before the two handles are released at the end of the pass.
        SendMessageA(pane, WM_SETFONT, 0, FALSE);
    }
    DestroyWindow(pane);
}

// Follows one viewer from opening through a change of topic to HELP_QUIT. The checks on the list
// and the text show that the selected index decides which body is in the pane.
TEST_F(ControlsTest, HelpViewerOpensAtTheContentsAndQuits)
{
    RestorePlatformSeams();
    InstallRecordingSeams();
    FileBesideTheProgram help("VIEWER.HLP", "= Contents\r\nWelcome\r\n= Go\r\nStarts probing\r\n");
    ASSERT_TRUE(ShowHelpFile(nullptr, "VIEWER.HLP", HELP_CONTENTS));
    HWND viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(IsWindowVisible(viewer));
    HWND list = FindWindowExA(viewer, nullptr, "ListBox", nullptr);
    HWND text = FindWindowExA(viewer, nullptr, "Edit", nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    char shown[256] = {};
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "Welcome\r\n");
    // LB_SETCURSEL changes the selection without telling the parent window. The LBN_SELCHANGE a
    // user's click would cause is therefore sent by hand on the next line.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "Starts probing\r\n");

    EXPECT_TRUE(ShowHelpFile(nullptr, "VIEWER.HLP", HELP_QUIT));
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    // The handle saved earlier is tested as well, since a null answer from HelpViewerWindow would
    // not show by itself that the window was destroyed.
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_TRUE(ShowHelpFile(nullptr, "VIEWER.HLP", HELP_QUIT)) << "quitting with no viewer open is harmless";
    EXPECT_TRUE(Seen.boxes.empty());
}

// What the viewer shows after a notification from its topic list with topic index selected.
std::string ShownAfter(HWND viewer, int index, WORD notification)
{
    HWND list = FindWindowExA(viewer, nullptr, "ListBox", nullptr);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), notification), reinterpret_cast<LPARAM>(list));
    char shown[64] = {};
    GetWindowTextA(FindWindowExA(viewer, nullptr, "Edit", nullptr), shown, sizeof shown);
    return shown;
}

// The viewer is left open while the file of the same name is replaced. Opening the help again must
// read the new file and close the old window, so that there is never a second viewer beside it.
TEST_F(ControlsTest, HelpOpenedAgainShowsTheFileAsItIsNowInOneViewer)
{
    HWND before = nullptr;
    {
        // The inner braces end this file object before the next one with the same name is made, so
        // the two do not overlap.
        FileBesideTheProgram help("AGAIN.HLP", "= Contents\r\nBefore\r\n");
        ASSERT_TRUE(ShowHelpFile(nullptr, "AGAIN.HLP", HELP_CONTENTS));
        before = HelpViewerWindow();
        ASSERT_NE(before, nullptr);
    }
    FileBesideTheProgram help("AGAIN.HLP", "= Contents\r\nAfter\r\n= More\r\nLater\r\n");
    ASSERT_TRUE(ShowHelpFile(nullptr, "AGAIN.HLP", HELP_CONTENTS));
    HWND viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(IsWindow(before)) << "the viewer opened first is gone";
    EXPECT_EQ(SendMessageA(FindWindowExA(viewer, nullptr, "ListBox", nullptr), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ShownAfter(viewer, 1, LBN_SELCHANGE), "Later\r\n");
    // The selection is now at topic 0 while the pane still shows topic 1. The change notification
    // that follows brings the two together again.
    EXPECT_EQ(ShownAfter(viewer, 0, LBN_DBLCLK), "Later\r\n") << "only a change of selection shows another topic";
    EXPECT_EQ(ShownAfter(viewer, 0, LBN_SELCHANGE), "After\r\n");
    EXPECT_TRUE(ShowHelpFile(nullptr, "AGAIN.HLP", HELP_QUIT));
    EXPECT_EQ(HelpViewerWindow(), nullptr);
}

TEST_F(ControlsTest, HelpIsReadOnlyFromTheProgramsFolder)
{
    // The current folder holds a file of the name, the program's folder another one.
    WriteFileBytes(directory + "\\PLANTED.HLP", "= Contents\r\nPlanted\r\n");
    EXPECT_FALSE(ShowHelpFile(nullptr, "PLANTED.HLP", HELP_CONTENTS)) << "the current folder is never read";
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    // The size is asserted before the first box is read, as an empty list would have no element
    // there.
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text, "Cannot open the help file PLANTED.HLP.");

    // The same name now exists in both folders with different bodies, so the text in the pane
    // tells which of the two was read.
    WriteFileBytes(directory + "\\OWN.HLP", "= Contents\r\nPlanted\r\n");
    FileBesideTheProgram own("OWN.HLP", "= Contents\r\nOwn\r\n");
    ASSERT_TRUE(ShowHelpFile(nullptr, "OWN.HLP", HELP_CONTENTS));
    HWND text = FindWindowExA(HelpViewerWindow(), nullptr, "Edit", nullptr);
    ASSERT_NE(text, nullptr);
    char shown[64] = {};
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "Own\r\n");
    EXPECT_TRUE(ShowHelpFile(nullptr, "OWN.HLP", HELP_QUIT));
}

// A plain window standing where a main window would, for the viewer to open beside.
HWND OwnerAt(int left, int top, int width, int height)
{
    // Made as a popup without a border, so the window takes up exactly the rectangle given and the
    // edges can be compared to the pixel.
    return CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, left, top, width, height, nullptr, nullptr,
                           App.instance, nullptr);
}

// The part of the screen left free by the taskbar. It need not start at 0, 0, which is why the
// tests add its left and top to every position.
RECT WorkArea()
{
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

TEST_F(ControlsTest, HelpOpensBesideItsOwner)
{
    FileBesideTheProgram help("BESIDE.HLP", "= Contents\r\nWelcome\r\n");
    // HELP_QUIT makes the viewer forget where it stood. Without it, a place kept from an earlier
    // opening would be used instead of one beside the owner.
    ASSERT_TRUE(ShowHelpFile(nullptr, "BESIDE.HLP", HELP_QUIT)) << "no place kept from before";
    const RECT work = WorkArea();
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    // The viewer is 560 x 400: beside the owner where a side has room, right, left, below, above;
    // else the owner (which names no controls to keep in view: the whole of it stays in view) is
    // moved to make the room, here down, the viewer above it.
    enum Side { Right, Left, Below, Above, OwnerMoved };
    struct Row {
        const char *label;
        // Measured from the work area's corner. In the third and fourth rows 60 pixels are left on
        // either side, too few for a width of 560. The last row leaves 200 pixels above and 200
        // below, so neither has the 400 the viewer needs.
        int left, top, width, height;
        Side side;
    } rows[] = {
        {"room on the right", 10, 20, 200, 150, Right},
        {"room only on the left", workWidth - 210, 20, 200, 150, Left},
        {"room below only", 60, 20, workWidth - 120, 150, Below},
        {"room above only", 60, workHeight - 170, workWidth - 120, 150, Above},
        {"room on no side: the owner moved down", 60, 200, workWidth - 120, workHeight - 400, OwnerMoved},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        HWND owner = OwnerAt(work.left + row.left, work.top + row.top, row.width, row.height);
        ASSERT_TRUE(ShowHelpFile(owner, "BESIDE.HLP", HELP_CONTENTS));
        RECT viewer = RectOf(HelpViewerWindow());
        RECT main = RectOf(owner);
        // Wherever the viewer goes, it must lie wholly inside the work area. These four checks
        // hold for every row, and the switch then checks the exact side.
        EXPECT_GE(viewer.left, work.left);
        EXPECT_LE(viewer.right, work.right);
        EXPECT_GE(viewer.top, work.top);
        EXPECT_LE(viewer.bottom, work.bottom);
        switch (row.side) {
        case Right:
            EXPECT_EQ(viewer.left, main.right);
            EXPECT_EQ(viewer.top, main.top);
            break;
        case Left:
            EXPECT_EQ(viewer.right, main.left);
            EXPECT_EQ(viewer.top, main.top);
            break;
        case Below:
            EXPECT_EQ(viewer.top, main.bottom);
            EXPECT_EQ(viewer.left, main.left);
            break;
        case Above:
            EXPECT_EQ(viewer.bottom, main.top);
            EXPECT_EQ(viewer.left, main.left);
            break;
        case OwnerMoved:
            // Of the 400 pixels needed, 200 are already free above the owner, so it moves down by
            // the other 200. Its bottom then just meets the bottom of the work area: 400 +
            // (workHeight - 400).
            EXPECT_EQ(main.top, work.top + row.top + 200) << "as little as makes the room";
            EXPECT_EQ(viewer.bottom, main.top);
            EXPECT_EQ(viewer.left, main.left);
            break;
        }
        // Quitting in each pass keeps the place of this viewer from being used for the next owner.
        EXPECT_TRUE(ShowHelpFile(owner, "BESIDE.HLP", HELP_QUIT));
        DestroyWindow(owner);
    }
}

// The viewer's place outlives its window when the user closes it, by Esc or by the close box, and
// is dropped only by HELP_QUIT. The sizes tell the two cases apart: 480 x 320 as the user left it,
// 560 wide when it is placed anew.
TEST_F(ControlsTest, HelpKeepsItsPlaceTabsBetweenPanesAndClosesWithEscape)
{
    FileBesideTheProgram help("KEYS.HLP", "= Contents\r\nWelcome\r\n");
    ASSERT_TRUE(ShowHelpFile(nullptr, "KEYS.HLP", HELP_QUIT));
    HWND dialog = OpenMainDialog();
    ASSERT_TRUE(ShowHelpFile(dialog, "KEYS.HLP", HELP_CONTENTS));
    HWND viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    HWND list = FindWindowExA(viewer, nullptr, "ListBox", nullptr);
    HWND text = FindWindowExA(viewer, nullptr, "Edit", nullptr);
    // The focus is set on the list first, so the starting point is fixed. With two panes, two
    // presses of Tab must come back to it.
    SetFocus(list);
    PressKey(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), text) << "Tab reaches the text";
    PressKey(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), list) << "and goes back to the topics";
    char shown[64] = {};
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "Welcome\r\n") << "no key reached the text as a character";

    // The user moves and sizes it, then closes it with Esc: the next opening stands there again.
    const RECT work = WorkArea();
    // Kept well away from the default size and given an odd corner, so the next opening cannot
    // match it by chance.
    MoveWindow(viewer, work.left + 30, work.top + 40, 480, 320, TRUE);
    PressKey(dialog, VK_ESCAPE);
    EXPECT_EQ(HelpViewerWindow(), nullptr) << "Esc closed the viewer";
    // Esc is a cancel key for the dialog as well, so this makes sure it closed the viewer alone.
    EXPECT_TRUE(IsWindow(dialog));
    ASSERT_TRUE(ShowHelpFile(dialog, "KEYS.HLP", HELP_CONTENTS));
    RECT again = RectOf(HelpViewerWindow());
    EXPECT_EQ(again.left, work.left + 30);
    EXPECT_EQ(again.top, work.top + 40);
    EXPECT_EQ(again.right - again.left, 480);
    EXPECT_EQ(again.bottom - again.top, 320);
    // Closing by WM_CLOSE must keep the place just as Esc did, which the left edge of the next
    // opening shows.
    SendMessageA(HelpViewerWindow(), WM_CLOSE, 0, 0);  // the close box
    ASSERT_TRUE(ShowHelpFile(dialog, "KEYS.HLP", HELP_CONTENTS));
    EXPECT_EQ(RectOf(HelpViewerWindow()).left, work.left + 30);

    // After HELP_QUIT the viewer opens beside the main window again, clear of its buttons.
    EXPECT_TRUE(ShowHelpFile(dialog, "KEYS.HLP", HELP_QUIT));
    ASSERT_TRUE(ShowHelpFile(dialog, "KEYS.HLP", HELP_CONTENTS));
    RECT beside = RectOf(HelpViewerWindow());
    EXPECT_EQ(beside.right - beside.left, 560) << "its size and place were forgotten";
    RECT go = RectOf(GetDlgItem(dialog, IDC_TETHER_GO)), shared;
    // IntersectRect returns FALSE when the two rectangles have no area in common, so the viewer
    // may touch the Go button's edge but not cover any of it.
    EXPECT_FALSE(IntersectRect(&shared, &beside, &go)) << "Go stays in view";
    EXPECT_TRUE(ShowHelpFile(dialog, "KEYS.HLP", HELP_QUIT));
}

// A missing file must make the call return false, leave no viewer behind and show exactly one
// message, so the user is told once and the caller knows as well.
TEST_F(ControlsTest, MissingHelpFileSaysSo)
{
    EXPECT_FALSE(ShowHelpFile(nullptr, "NOSUCH.HLP", HELP_CONTENTS));
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text, "Cannot open the help file NOSUCH.HLP.");
    EXPECT_EQ(Seen.boxes[0].caption, "TetherPro32 Help");
}

}  // namespace
