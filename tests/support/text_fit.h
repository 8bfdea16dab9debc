// Whether a window shows its texts whole: every visible control's text, measured with the control's
// own font, against the room its client rectangle leaves it, and every visible control inside its
// window. For the checks at 96, 144 and 192 dpi (tests/dpi_test.sh), of any window a test opens.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// One line for each text that does not fit and each control that reaches out of its window's
// client area, naming the control (its identifier, class and text) and the pixels needed and had;
// empty when everything is whole.
//   Push buttons, check boxes, radio buttons, group frames (the platform's and "BorShade"), static
//   texts and single-line edits: their text on one line, or wrapped to the width where the control
//   wraps (a word wider than the control, or lines below its bottom, is cut). Owner-drawn buttons
//   draw pictures, not their text, and are not measured.
//   List boxes and combo boxes: every item against the list's width.
//   List views in report view: each column's heading and cells against the column's width.
//   Multi-line edits wrap, break a word longer than a line and scroll, and are not measured.
std::vector<std::string> TextsCut(HWND window);

// TextsCut's lines as one text for an assertion's message, a line each.
std::string JoinedLines(const std::vector<std::string> &lines);

// The lines a multi-line edit shows, as its own line breaking makes them (soft breaks and hard).
std::vector<std::string> EditLines(HWND edit);

// One line for each blank between two words, among the lines a multi-line edit shows whole now,
// that its drawing (WM_PRINTCLIENT) leaves narrower than LeastBlankGap for its font: in each pixel
// row that holds ink of both letters beside the blank, the clear columns between the two inks, the
// lower quartile of those rows' gaps. Each line names the words and the gap. Empty when every blank shows.
std::vector<std::string> BlanksClosed(HWND edit);
