/*
 * Finds texts that do not fit their controls, and blanks between words that an edit draws too
 * narrow. TextsCut walks the windows inside a window, picks a check by window class, measures each
 * text in its control's own font and turns each misfit into one line of words. BlanksClosed works
 * from pixels instead: it has the edit draw itself into a bitmap and measures the clear columns
 * between neighbouring letters. Both return their findings as text, so an empty list means that
 * nothing was found.
 */
#include "tests/support/text_fit.h"

#include <commctrl.h>

#include <algorithm>
#include <sstream>

#include "common/dpi.h"
#include "common/unique_handle.h"
#include "controls/reading_font.h"
#include "tests/support/dialog_support.h"

namespace {

std::string ClassOf(HWND control)
{
    char name[64] = {};
    GetClassNameA(control, name, sizeof name);
    return name;
}

// Window class names are compared without regard to case, as Windows itself compares them.
bool IsClass(const std::string &name, const char *wanted) { return lstrcmpiA(name.c_str(), wanted) == 0; }

std::string WindowText(HWND control)
{
    int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(control, &text[0], length + 1);
    // GetWindowTextLength may report more than the text really has, so the string is cut at its
    // first null.
    text.resize(static_cast<size_t>(lstrlenA(text.c_str())));
    return text;
}

// Shown, as far as the control and the controls it lies in are concerned (the window itself may
// still be hidden while it is checked).
bool ShownWithin(HWND control, HWND window)
{
    // The walk stops before testing the window itself. IsWindowVisible would not do here: it looks
    // at every parent and would call each control of a hidden window hidden.
    for (HWND at = control; at != nullptr && at != window; at = GetParent(at))
        if ((GetWindowLongA(at, GWL_STYLE) & WS_VISIBLE) == 0)
            return false;
    return true;
}

// Measures texts in one control's font.
class Measure {
  public:
    explicit Measure(HWND control)
        : dc_(GetWindowDc(control)),
          font_(dc_.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)))
    {}

    // The text's size on one line, or wrapped to width when width is above 0.
    SIZE Of(const std::string &text, UINT flags, int width = 0) const
    {
        // DT_CALCRECT draws nothing and only sets the rectangle. On one line the right edge is
        // moved to the text's end, so the starting width of 1 does not matter. When wrapping, the
        // bottom grows with the lines, and the right edge moves past the given width only for a
        // word that is wider; Wrapped relies on this to find such words.
        RECT area = {0, 0, width > 0 ? width : 1, 0};
        flags |= DT_CALCRECT | DT_EXPANDTABS | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
        DrawTextA(dc_.get(), text.c_str(), static_cast<int>(text.size()), &area, flags);
        return {area.right - area.left, area.bottom - area.top};
    }

  private:
    // The order of these two members matters: the font is selected into the DC, so the DC must be
    // made first, and it is released last, after the old font is put back.
    unique_hdc_window dc_;
    unique_select_object font_;
};

// Turns misfits into lines of text. It keeps only a reference to the caller's list, which must
// outlive it.
class Findings {
  public:
    explicit Findings(std::vector<std::string> &lines) : lines_(lines) {}

    void Cut(HWND control, const std::string &what, const std::string &text, const char *how, int needs, int has)
    {
        // For example, a static control with id 101 whose text Hello needs 120 px in a room of 100
        // gives: control 101 (Static) text "Hello": is 120 px, has 100.
        std::ostringstream line;
        line << Name(control) << ' ' << what << " \"" << Shortened(text) << "\": " << how << ' ' << needs << " px, has "
             << has;
        lines_.push_back(line.str());
    }
    void Outside(HWND control, const RECT &at, const RECT &room)
    {
        std::ostringstream line;
        line << Name(control) << " \"" << Shortened(WindowText(control)) << "\" at " << at.left << ',' << at.top << '-'
             << at.right << ',' << at.bottom << " reaches out of its window's client area 0,0-" << room.right << ','
             << room.bottom;
        lines_.push_back(line.str());
    }

  private:
    static std::string Name(HWND control)
    {
        std::ostringstream name;
        name << "control " << GetDlgCtrlID(control) << " (" << ClassOf(control) << ')';
        return name.str();
    }
    static std::string Shortened(const std::string &text)
    {
        std::string one = text;
        // Line breaks become blanks so that one finding stays on one line. A text over 60
        // characters keeps its first 57 and gets three dots, 60 in all.
        for (char &c : one)
            if (c == '\r' || c == '\n')
                c = ' ';
        return one.size() > 60 ? one.substr(0, 57) + "..." : one;
    }
    std::vector<std::string> &lines_;
};

int ClientWidth(HWND control)
{
    RECT area = {};
    GetClientRect(control, &area);
    // A client rectangle starts at 0,0, so its right edge is the width, as its bottom is the
    // height.
    return area.right;
}

int ClientHeight(HWND control)
{
    RECT area = {};
    GetClientRect(control, &area);
    return area.bottom;
}

// A text on one line in the room given.
void OneLine(Findings &found, HWND control, const Measure &measure, const std::string &what, const std::string &text,
             UINT flags, int room)
{
    if (text.empty())
        return;
    SIZE size = measure.Of(text, flags);
    // A text exactly as wide as the room fits.
    if (size.cx > room)
        found.Cut(control, what, text, "is", size.cx, room);
}

// A text the control wraps to its width: no word wider than the width, no line below the bottom.
void Wrapped(Findings &found, HWND control, const Measure &measure, const std::string &text, UINT flags, int width,
             int height)
{
    if (text.empty())
        return;
    // With a width of 0 or less the text is measured on one line instead, so any text with a width
    // is then reported as too wide. A negative height leaves out the check of the height.
    SIZE size = measure.Of(text, flags, width);
    if (size.cx > width)
        found.Cut(control, "text", text, "has a word of", size.cx, width);
    if (height >= 0 && size.cy > height)
        found.Cut(control, "text", text, "wraps to a height of", size.cy, height);
}

void CheckButton(Findings &found, HWND control, int dpi)
{
    LONG style = GetWindowLongA(control, GWL_STYLE);
    // The kind is a number in the style's low bits, not a set of flags, so it is masked out and
    // compared whole.
    LONG kind = style & BS_TYPEMASK;
    if (kind == BS_OWNERDRAW)
        return;  // a picture, not its text
    Measure measure(control);
    std::string text = WindowText(control);
    int room = ClientWidth(control);
    switch (kind) {
    case BS_GROUPBOX:
        room -= ScaledForDpi(16, dpi);  // the caption stands in the top edge, in from its corners
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        room -= GetSystemMetrics(SM_CXMENUCHECK) + ScaledForDpi(3, dpi);  // the box and the gap after it
        break;
    default:
        room -= 2 * ScaledForDpi(3, dpi);  // the push button's edges
        break;
    }
    // A group box is measured on one line even with BS_MULTILINE. The flags are 0 because a button
    // takes an ampersand as the mark of its access key: &Stop is measured as Stop.
    if ((style & BS_MULTILINE) != 0 && kind != BS_GROUPBOX)
        Wrapped(found, control, measure, text, 0, room, ClientHeight(control));
    else
        OneLine(found, control, measure, "text", text, 0, room);
}

void CheckShade(Findings &found, HWND control, int dpi)
{
    // Only a control whose low four style bits are 1 has its caption measured; for the others the
    // text is not looked at.
    if ((GetWindowLongA(control, GWL_STYLE) & 0x0F) != 1)
        return;  // a line, no caption
    OneLine(found, control, Measure(control), "caption", WindowText(control), DT_NOPREFIX,
            ClientWidth(control) - ScaledForDpi(16, dpi));
}

void CheckStatic(Findings &found, HWND control)
{
    LONG style = GetWindowLongA(control, GWL_STYLE);
    LONG kind = style & SS_TYPEMASK;
    // Without SS_NOPREFIX an ampersand marks an access key and takes no room, so A&B is measured
    // as AB; with it, all three characters count.
    UINT flags = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    Measure measure(control);
    std::string text = WindowText(control);
    // The first three kinds wrap at the control's width, and the next two keep each text on one
    // line. Other kinds, such as icons and bitmaps, are left unmeasured.
    if (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT)
        Wrapped(found, control, measure, text, flags, ClientWidth(control), ClientHeight(control));
    else if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP)
        OneLine(found, control, measure, "text", text, flags, ClientWidth(control));
}

void CheckEdit(Findings &found, HWND control)
{
    LONG style = GetWindowLongA(control, GWL_STYLE);
    // The left margin comes in the low word and the right one in the high word: a client width of
    // 200 with margins of 3 and 3 leaves 194 px.
    DWORD margins = static_cast<DWORD>(SendMessageA(control, EM_GETMARGINS, 0, 0));
    int room = ClientWidth(control) - LOWORD(margins) - HIWORD(margins);
    if ((style & ES_MULTILINE) == 0)
        OneLine(found, control, Measure(control), "text", WindowText(control), DT_NOPREFIX, room);
    // A multi-line edit wraps its lines and breaks a word longer than one; what does not fit
    // scrolls.
}

void CheckListBox(Findings &found, HWND control, int dpi)
{
    LONG style = GetWindowLongA(control, GWL_STYLE);
    if ((style & WS_HSCROLL) != 0)
        return;  // it scrolls sideways to its longest item
    // Such a list holds the program's own values instead of strings, and LB_GETTEXT would copy a
    // value, not a text.
    if ((style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0 && (style & LBS_HASSTRINGS) == 0)
        return;
    Measure measure(control);
    int room = ClientWidth(control) - ScaledForDpi(2, dpi);
    int count = static_cast<int>(SendMessageA(control, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // A length of 0 is an empty item and a negative one is LB_ERR; neither has anything to
        // measure. The buffer gets one character more for the null that LB_GETTEXT writes, and the
        // resize takes it off again.
        int length = static_cast<int>(SendMessageA(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
        if (length <= 0)
            continue;
        std::string item(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(control, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
        item.resize(static_cast<size_t>(length));
        OneLine(found, control, measure, "item", item, DT_NOPREFIX, room);
    }
}

void CheckComboBox(Findings &found, HWND control, int dpi)
{
    Measure measure(control);
    int dropped = static_cast<int>(SendMessageA(control, CB_GETDROPPEDWIDTH, 0, 0));
    // Items are held against the dropped list's width, not the closed box's. The scroll bar's
    // width is taken off whether or not the list has one: a dropped width of 200 and a bar of 17
    // leave 183 px before the scaled 4 go too.
    int room = dropped - GetSystemMetrics(SM_CXVSCROLL) - ScaledForDpi(4, dpi);
    int count = static_cast<int>(SendMessageA(control, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        int length = static_cast<int>(SendMessageA(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
        if (length <= 0)
            continue;
        std::string item(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
        item.resize(static_cast<size_t>(length));
        OneLine(found, control, measure, "item", item, DT_NOPREFIX, room);
    }
}

// The cells of a list view in report view: a column's heading in the heading's font, its cells in
// the list's, against the column's width less the room the list keeps at a cell's sides.
void CheckListView(Findings &found, HWND control, int dpi)
{
    // Only the report view has columns with widths to measure against.
    if ((GetWindowLongA(control, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT)
        return;
    HWND header = reinterpret_cast<HWND>(SendMessageA(control, LVM_GETHEADER, 0, 0));
    // A list without a header counts as having no columns, so the loop below does not run and the
    // null header is not measured.
    int columns = header != nullptr ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    int rows = static_cast<int>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
    const int kMostRows = 200;  // what a person scrolls through to look
    Measure cells(control);
    for (int column = 0; column < columns; ++column) {
        int room = static_cast<int>(SendMessageA(control, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)) -
            ScaledForDpi(12, dpi);
        char text[260] = {};
        LVCOLUMNA heading = {};
        heading.mask = LVCF_TEXT;
        heading.pszText = text;
        heading.cchTextMax = sizeof text;
        SendMessageA(control, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
        OneLine(found, control, Measure(header), "heading", text, DT_NOPREFIX, room);
        // Rows past the first 200 are not measured, so a text cut only further down goes
        // unreported.
        for (int row = 0; row < rows && row < kMostRows; ++row) {
            // The cell's text is cut to 259 characters and a null, so a longer one is judged by
            // its beginning. The row goes in the message's wParam and the column in iSubItem.
            char cell[260] = {};
            LVITEMA item = {};
            item.iSubItem = column;
            item.pszText = cell;
            item.cchTextMax = sizeof cell;
            SendMessageA(control, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            OneLine(found, control, cells, "cell", cell, DT_NOPREFIX, room);
        }
    }
}

void CheckInside(Findings &found, HWND control)
{
    HWND parent = GetParent(control);
    RECT at = {};
    RECT room = {};
    GetWindowRect(control, &at);
    GetClientRect(parent, &room);
    // GetWindowRect answers in screen coordinates. Passing the rectangle as two points moves both
    // its corners into the parent's client area, where the comparison is made. The parent is the
    // control's direct one, which need not be the window being checked.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&at), 2);
    if (at.left < room.left || at.top < room.top || at.right > room.right || at.bottom > room.bottom)
        found.Outside(control, at, room);
}

// What CheckControl needs, passed through the one LPARAM of EnumChildWindows. It can live on the
// caller's stack because the enumeration is over before that call returns.
struct Walk {
    HWND window;
    Findings *found;
};

BOOL CALLBACK CheckControl(HWND control, LPARAM context)
{
    const Walk &walk = *reinterpret_cast<const Walk *>(context);
    // TRUE goes on to the next control; FALSE would end the whole enumeration at the first hidden
    // one.
    if (!ShownWithin(control, walk.window))
        return TRUE;
    Findings &found = *walk.found;
    CheckInside(found, control);
    int dpi = DpiOf(control);
    std::string kind = ClassOf(control);
    // A class not named here has had only its position checked. EnumChildWindows also goes into
    // the children of children, so the edit field inside a combo box arrives by itself as an Edit.
    if (IsClass(kind, "Button") || IsClass(kind, "BorBtn") || IsClass(kind, "BorCheck") || IsClass(kind, "BorRadio"))
        CheckButton(found, control, dpi);
    else if (IsClass(kind, "BorShade"))
        CheckShade(found, control, dpi);
    else if (IsClass(kind, "Static"))
        CheckStatic(found, control);
    else if (IsClass(kind, "Edit"))
        CheckEdit(found, control);
    else if (IsClass(kind, "ListBox"))
        CheckListBox(found, control, dpi);
    else if (IsClass(kind, "ComboBox"))
        CheckComboBox(found, control, dpi);
    else if (IsClass(kind, WC_LISTVIEWA))
        CheckListView(found, control, dpi);
    return TRUE;
}

}  // namespace

std::vector<std::string> TextsCut(HWND window)
{
    std::vector<std::string> lines;
    Findings found(lines);
    Walk walk{window, &found};
    EnumChildWindows(window, CheckControl, reinterpret_cast<LPARAM>(&walk));
    return lines;
}

std::string JoinedLines(const std::vector<std::string> &lines)
{
    std::string joined;
    // The last line gets its line break too: a and b become "a\nb\n", and no lines give an empty
    // string.
    for (const std::string &line : lines)
        joined += line + "\n";
    return joined;
}

std::vector<std::string> EditLines(HWND edit)
{
    std::vector<std::string> lines;
    // An edit's lines are those it shows, wrapped ones included, and an empty edit still counts
    // one, so the result then holds one empty string.
    int count = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    for (int line = 0; line < count; ++line) {
        int start = static_cast<int>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
        // EM_LINELENGTH takes a character's index, not a line's number, so the line's start has to
        // be found first.
        int length = static_cast<int>(SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        // EM_GETLINE reads the room from the buffer's first word.
        std::string text(static_cast<size_t>(length) + sizeof(WORD) + 1, '\0');
        *reinterpret_cast<WORD *>(&text[0]) = static_cast<WORD>(length + 1);
        // EM_GETLINE writes no null at the end; its answer, the number of characters copied, sets
        // the text's length.
        int got = static_cast<int>(
            SendMessageA(edit, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&text[0])));
        text.resize(static_cast<size_t>(got));
        lines.push_back(text);
    }
    return lines;
}

namespace {

// Where a character of an edit's text is drawn: its left edge and its line's top.
POINT DrawnAt(HWND edit, int index)
{
    LRESULT at = SendMessageA(edit, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
    // The words are signed: a character scrolled out above or to the left has a negative place,
    // and 0xFFF0 must be read as -16, not 65520.
    return {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
}

// The colour the picture holds most: the pane's background.
uint32_t MostSeen(const Picture &picture)
{
    std::vector<uint32_t> sorted = picture.pixels;
    // Sorting puts equal colours side by side, so the longest run is the most frequent colour: 5,
    // 7, 5, 5 becomes 5, 5, 5, 7, and 5 wins with a run of three. In a tie the lower value stays.
    std::sort(sorted.begin(), sorted.end());
    uint32_t most = 0;
    size_t longest = 0;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i])
            ++j;
        if (j - i > longest) {
            longest = j - i;
            most = sorted[i];
        }
        i = j;
    }
    return most;
}

// The lower quartile of the row gaps at the blank drawn over [blankLeft, blankRight), between the ink
// found from the letter before's left edge to the letter after's right edge; -1 when no row holds
// ink on both sides.
int DrawnGap(const Picture &picture, uint32_t background, int top, int rows, int from, int blankLeft, int blankRight,
             int to)
{
    // Whatever differs from the background counts as ink, the pale edge pixels of smoothed letters
    // too. Columns outside the picture hold none; the row is not tested here, because the loop
    // below keeps it inside.
    auto ink = [&](int x, int y) {
        return x >= 0 && x < picture.width && picture.pixels[size_t(y) * picture.width + x] != background;
    };
    const int middle = (blankLeft + blankRight) / 2;
    std::vector<int> gaps;
    for (int y = std::max(top, 0); y < top + rows && y < picture.height; ++y) {
        // Ink in the middle of the blank means the letters meet there, so this row has no gap at
        // all.
        if (ink(middle, y)) {
            gaps.push_back(0);
            continue;
        }
        // The search goes outward from the middle to the nearest ink on each side. With the middle
        // at 10 and ink at 7 and 12, the gap is 12 - 7 - 1 = 4 clear columns.
        int left = middle - 1;
        while (left >= from && !ink(left, y))
            --left;
        int right = middle + 1;
        while (right < to && !ink(right, y))
            ++right;
        // A row that meets ink on one side only, such as one above a low letter, says nothing
        // about the gap and is left out.
        if (left >= from && right < to)
            gaps.push_back(right - left - 1);
    }
    if (gaps.empty())
        return -1;
    // With eight rows this is index 2, the third smallest: gaps of 1, 3, 4, 4, 4, 5, 5, 6 give 4,
    // so one tight row does not decide. With fewer than four rows it is the smallest gap.
    auto quarter = gaps.begin() + gaps.size() / 4;
    std::nth_element(gaps.begin(), quarter, gaps.end());
    return *quarter;
}

// Gives the two words at a blank for the report: in "one two three" the blank at 3 gives "one
// two". A line break is \r\n, so the way back stops at \n and the way forward at \r.
std::string WordsAround(const std::string &text, int blank)
{
    int start = blank;
    while (start > 0 && text[start - 1] != ' ' && text[start - 1] != '\n')
        --start;
    size_t end = static_cast<size_t>(blank) + 1;
    while (end < text.size() && text[end] != ' ' && text[end] != '\r')
        ++end;
    return text.substr(static_cast<size_t>(start), end - static_cast<size_t>(start));
}

}  // namespace

std::vector<std::string> BlanksClosed(HWND edit)
{
    std::vector<std::string> closed;
    RECT area = {};
    GetClientRect(edit, &area);
    unique_hdc_window screen = GetWindowDc(edit);
    unique_hdc memory(CreateCompatibleDC(screen.get()));
    // The bitmap is made to match the window's DC: a new memory DC holds a monochrome bitmap, and
    // one made to match it would have no colours.
    unique_hbitmap canvas(CreateCompatibleBitmap(screen.get(), area.right, area.bottom));
    {
        // The block ends the selection before the pixels are read, as GDI wants a bitmap to be out
        // of any DC when its bits are fetched.
        unique_select_object selected(memory.get(), canvas.get());
        // The edit draws into the given DC, so windows lying over it do not get into the picture.
        // PRF_ERASEBKGND has it paint its background too, which MostSeen then looks for.
        SendMessageA(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.get()), PRF_CLIENT | PRF_ERASEBKGND);
    }
    Picture picture = PixelsOf(canvas.get());
    // An unreadable picture is reported as a finding, so that an empty list is not mistaken for a
    // pane with nothing wrong.
    if (picture.pixels.empty()) {
        closed.push_back("the pane's picture cannot be read");
        return closed;
    }
    const uint32_t background = MostSeen(picture);
    unique_select_object font(screen.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(screen.get(), &metrics);
    // The height less the internal leading is the size of the letters themselves: 16 px with a
    // leading of 3 passes 13 on.
    const int least = LeastBlankGap(metrics.tmHeight - metrics.tmInternalLeading);
    const std::string text = WindowText(edit);
    const int lines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    // Lines scrolled out above are not in the picture, so the walk starts at the first one shown.
    for (int line = static_cast<int>(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0)); line < lines; ++line) {
        const int start = static_cast<int>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
        const int end = start + static_cast<int>(SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        const int top = DrawnAt(edit, start).y;
        if (top + metrics.tmHeight > area.bottom)
            break;  // the lines below are not shown whole
        // The bounds leave at least one character of the same line on each side of the blank, so
        // the neighbours read below belong to this line.
        for (int blank = start + 1; blank + 1 < end; ++blank) {
            // Only a single blank between two other characters is judged; runs of blanks are
            // passed over.
            if (text[blank] != ' ' || text[blank - 1] == ' ' || text[blank + 1] == ' ')
                continue;
            int from = DrawnAt(edit, blank - 1).x;
            int blankLeft = DrawnAt(edit, blank).x;
            int blankRight = DrawnAt(edit, blank + 1).x;
            // The letter after the blank ends where the next character begins. When it is the
            // line's last, there is no next one, and the search may go on to the client area's
            // right edge.
            int to = blank + 2 < end ? DrawnAt(edit, blank + 2).x : area.right;
            int gap = DrawnGap(picture, background, top, metrics.tmHeight, from, blankLeft, blankRight, to);
            // A gap of -1 means that no row could be measured and is not a finding; a gap equal to
            // the least one passes.
            if (gap >= 0 && gap < least) {
                std::ostringstream found;
                found << "line " << line << " \"" << WordsAround(text, blank) << "\": the blank is drawn " << gap
                      << " px clear, not " << least;
                closed.push_back(found.str());
            }
        }
    }
    return closed;
}
