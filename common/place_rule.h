// Where a window of the program opens beside the main window: a rule on rectangles alone, so that
// every screen size, edge, taskbar and monitor can be tried without a window.
#pragma once

// A rectangle in screen pixels, right and bottom outside it (as the platform's).
struct Box {
    int left, top, right, bottom;
};

struct Extent {
    int width, height;
};

// How a window beside the main window lines up with it along that side: with the main window's
// top (or left) edge, or centred on it.
enum class LineUp { Edge, Centre };

// Where a window of size (which may be made as small as least, no smaller) opens beside main,
// within work (the work area of main's monitor):
// - on the first side with room for it, right, left, below, above, lined up with main as lineUp
//   says and moved along that side into the work area;
// - where no side has room for it at its size: beside main, made smaller, no smaller than least,
//   to the room of the side that leaves it the largest;
// - where no side has room even so: over main (at its corner, or centred on it), moved into the
//   work area and then off keep (the main window's buttons, which stay in view) by the shortest
//   way up, down, left or right that stays in the work area;
// - where no such way has room at its size: made smaller, no smaller than least, to fill the work
//   area above, below, left or right of keep, whichever leaves it the largest;
// - a window that even so cannot leave keep in view stays over main, moved into the work area.
// A window larger than the work area keeps its top-left corner in it.
Box PlaceBeside(const Box &main, const Box &keep, Extent size, Extent least, const Box &work, LineUp lineUp);
