// The help viewer's text font: a face at a size where a blank between two words shows as one.
#pragma once
#include <windows.h>

// The least clear gap, in pixels, that a blank must leave between the letters either side of it
// in text whose em is emPixels high: three pixels, or a fifth of the em in larger text.
int LeastBlankGap(int emPixels);

// The narrowest gap that the font selected into dc leaves at a blank: over every pair of the
// letters, digits and marks that stand beside blanks in the help, the clear columns between the two
// inks in the rows where both have ink, the lower quartile of those rows' gaps (so that a serif's
// foot alone does not close the blank, while a "w" whose side runs close to an "o" for most of
// their height does). Drawn, not taken from the font's metrics: hinting
// moves ink past the bearings the font reports. 0 when it cannot be drawn.
int NarrowestBlankGap(HDC dc);

// face (its height ignored) at points at dpi, or a pixel or a few taller where that size draws a
// blank narrower than LeastBlankGap: hinted small, some faces let a "w" or a "t" fill the blank
// beside it. Where no size near it does better, the size asked. Null when no font can be made;
// the caller deletes it.
HFONT MakeReadingFont(const LOGFONTA &face, int points, int dpi);
