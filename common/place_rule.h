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

// Where the window opens, and where the main window stands then (where it stood, unless only a
// move of it leaves its buttons in view).
struct Placing {
    Box window;
    Box main;
};

// Where a window of size (which may be made as small as least, no smaller) opens beside main,
// within work (the work area of main's monitor), never over keep (the main window's buttons, which
// stay in view). A window that may be made smaller is made no larger than the work area; one of a
// fixed size that is larger keeps its top-left corner in it. In this order:
// - on the first side with room for it, right, left, below, above, lined up with main as lineUp
//   says and moved along that side into the work area;
// - beside main, made smaller to the room of the side that leaves it the largest;
// - over main (at its corner, or centred on it), moved into the work area and then off keep by the
//   shortest way up, down, left or right that stays in the work area;
// - made smaller to fill the work area above, below, left or right of keep, whichever leaves it
//   the largest;
// - with main moved, up, down, left or right, within the work area (one larger than it: with its
//   buttons in it), as little as lets the window stand beside keep at the largest size up to its
//   own, the largest window first;
//   all but the first and the third tried no smaller than reads (the size it reads well at, as a
//   plot that is no strip, where that is larger than least), then again no smaller than least;
// - a window that even so cannot leave keep in view opens at its least size over main, moved into
//   the work area.
Placing PlaceBeside(const Box &main, const Box &keep, Extent size, Extent least, const Box &work, LineUp lineUp,
                    Extent reads = Extent{0, 0});
