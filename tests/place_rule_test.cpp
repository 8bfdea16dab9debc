// Where the program's windows open beside the main window, on screens and work areas of every kind.
#include <gtest/gtest.h>

#include <string>

#include "common/place_rule.h"

namespace {

// The main window at 96 dpi, with its row of buttons (Go, Stop, Exit, Help) along its bottom.
constexpr int kMainWidth = 492;
// The button row ends 13 pixels above this height, so the rectangle a placed window must keep off
// lies inside the main window and is not its bottom strip.
constexpr int kMainHeight = 288;

// Both rectangles are in screen coordinates and must be moved together: the checks treat the
// buttons as standing at a fixed offset inside the window.
struct MainAt {
    Box window;
    Box buttons;
};

// Takes the window's top left corner and derives the rest at 96 dpi. At (0, 100) the window is
// (0,100)-(492,388) and its buttons (123,341)-(387,375).
MainAt MainWindowAt(int left, int top)
{
    // The offsets are the button row's place within the 492x288 window. Many expected rectangles
    // below rest on them: a window moved up off the buttons ends at top + 241, which is 240 + 241
    // = 481 when centred at 1024x768.
    return {{left, top, left + kMainWidth, top + kMainHeight}, {left + 123, top + 241, left + 387, top + 275}};
}

// Multiplies before dividing, so the fraction is dropped once, at the end: 241 at 144 dpi is 361,
// not 361.5. The expected rectangles count on that rounding.
int AtDpi(int pixels, int dpi) { return pixels * dpi / 96; }

// The main window laid out at 144 or 192 dpi: everything scaled.
MainAt ScaledMainAt(int left, int top, int dpi)
{
    // Each offset is scaled by itself and then added to the unscaled corner, because left and top
    // are already screen pixels. Scaling the finished sums would move the window as well.
    return {{left, top, left + AtDpi(kMainWidth, dpi), top + AtDpi(kMainHeight, dpi)},
            {left + AtDpi(123, dpi), top + AtDpi(241, dpi), left + AtDpi(387, dpi), top + AtDpi(275, dpi)}};
}

// Centres by the scaled size, which leaves little room around the window: at 192 dpi on 1024x768
// it is 984x576 and stands at (20, 96), with its buttons starting at y = 96 + 482 = 578.
MainAt ScaledCentredOn(const Box &screen, int dpi)
{
    return ScaledMainAt((screen.left + screen.right - AtDpi(kMainWidth, dpi)) / 2,
                        (screen.top + screen.bottom - AtDpi(kMainHeight, dpi)) / 2, dpi);
}

// Moves a rectangle without changing its size. The first test uses it to work out where the main
// window and its buttons should stand after a move, and a shift of 0 leaves both as they were.
Box Shifted(const Box &box, int right, int down)
{
    return {box.left + right, box.top + down, box.right + right, box.bottom + down};
}

// The main window as the program centres it on a screen: at 1024x768, (266, 240) with its
// buttons at (389, 481)-(653, 515).
MainAt CentredOn(const Box &screen)
{
    return MainWindowAt((screen.left + screen.right - kMainWidth) / 2, (screen.top + screen.bottom - kMainHeight) / 2);
}

// The comparisons are strict, so rectangles that merely share an edge do not intersect. A window
// placed at x = 1206 beside a main window ending at 1206 must count as clear of it.
bool Intersect(const Box &a, const Box &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Edges may coincide here: a window that fills the work area to its border is still inside it.
bool Inside(const Box &inner, const Box &outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
        inner.bottom <= outer.bottom;
}

// Rectangles are compared as this text, so a failed check prints both sets of corners. Two boxes
// give the same text exactly when all four edges are equal.
std::string Text(const Box &box)
{
    return "(" + std::to_string(box.left) + "," + std::to_string(box.top) + ")-(" + std::to_string(box.right) + "," +
        std::to_string(box.bottom) + ")";
}

// The windows that open beside the main window, at their sizes at 96 dpi, the least each may be
// made (the ones of a fixed size: their size) and the least it reads well at (none: its least).
struct Opened {
    // A window may be shrunk from size towards least, but not below it. Where the two are equal
    // the window can be moved but not resized.
    Extent size, least;
    // Edge lines up the tops beside the main window, or the left edges above and below it. Centre
    // lines up the middles: options, 275 high, beside a main window 288 high at y = 396 open at
    // 396 + 13 / 2 = 402.
    LineUp lineUp;
    // A preferred minimum above least, which decides when moving the main window beats shrinking
    // further. History at 96 dpi accepts the 481 pixels above the buttons, being over 420; at 144
    // dpi it needs 630, finds 529, and the main window is moved down.
    Extent reads;
};
constexpr Opened kHelp = {{560, 400}, {400, 300}, LineUp::Edge, {0, 0}};
// The one window here with a reading size of its own. With the main window at (0, 100) on
// 1024x768, the 380 pixels below would satisfy the least height of 320 but not the 420 to read at,
// so it goes right, narrowed to 532.
constexpr Opened kHistory = {{720, 560}, {480, 320}, LineUp::Edge, {480, 420}};
// Size and least are the same, as for the warning below, so the expected rectangles for these two
// keep their full size in every row.
constexpr Opened kOptions = {{350, 275}, {350, 275}, LineUp::Centre, {0, 0}};
constexpr Opened kWarning = {{352, 190}, {352, 190}, LineUp::Centre, {0, 0}};

// Scales all three extents so that an opened window keeps its proportion to a main window scaled
// by the same dpi. A reading size of {0, 0} stays {0, 0}, still meaning none.
Opened AtDpi(const Opened &opened, int dpi)
{
    return {{AtDpi(opened.size.width, dpi), AtDpi(opened.size.height, dpi)},
            {AtDpi(opened.least.width, dpi), AtDpi(opened.least.height, dpi)},
            opened.lineUp,
            {AtDpi(opened.reads.width, dpi), AtDpi(opened.reads.height, dpi)}};
}

// Both work areas start at the origin and cover the whole screen. Rows that need a taskbar or a
// second monitor spell out their own.
constexpr Box kSmall = {0, 0, 1024, 768};
constexpr Box kWide = {0, 0, 1920, 1080};

}  // namespace

// Each row is checked twice over: first against the general rules (inside the work area, off the
// buttons, on the expected side, no smaller than its least), then against the exact rectangle. A
// failed rule tells what went wrong, a failed edge by how much.
TEST(PlaceBeside, TheFirstSideWithRoomElseOffTheButtons)
{
    // The first four name the side of the main window that the opened window must touch.
    // OffButtons means it overlaps the main window but not its buttons; MainMoved means the main
    // window had to shift to make the room.
    enum class Expect { Right, Left, Below, Above, OffButtons, MainMoved };
    struct Row {
        const char *label;
        Box work;
        MainAt main;
        Opened opened;
        Expect side;
        // The exact result, with any shrinking already in it. History beside a main window centred
        // on 1920x1080 starts at 1206 and wants 720, but 714 pixels remain, so its right edge is
        // 1920.
        Box placed;
        // The defaults let rows whose main window stays put leave these out. At 144 dpi on
        // 1024x768 the window stands at y = 168 and is 432 high, so a shift of 168 brings its
        // bottom to 768.
        int mainRight = 0, mainDown = 0;  // how far the main window is moved
    } rows[] = {
        {"1024x768, main centred, help: no side has room, moved up off the buttons",
         kSmall,
         CentredOn(kSmall),
         kHelp,
         Expect::OffButtons,
         {266, 481 - 400, 266 + 560, 481}},
        {"1024x768, main centred, options: centred on the main window, moved up off the buttons",
         kSmall,
         CentredOn(kSmall),
         kOptions,
         Expect::OffButtons,
         {337, 481 - 275, 337 + 350, 481}},
        {"1024x768, main centred, history: made lower to stand above the buttons, still tall enough to read",
         kSmall,
         CentredOn(kSmall),
         kHistory,
         Expect::OffButtons,
         {266, 0, 266 + 720, 481}},
        {"1024x768, main centred, warning: below, centred",
         kSmall,
         CentredOn(kSmall),
         kWarning,
         Expect::Below,
         {336, 528, 336 + 352, 528 + 190}},
        {"1920x1080, main centred, help: right, tops in line",
         kWide,
         CentredOn(kWide),
         kHelp,
         Expect::Right,
         {1206, 396, 1206 + 560, 396 + 400}},
        {"1920x1080, main centred, options: right, centred on the main window",
         kWide,
         CentredOn(kWide),
         kOptions,
         Expect::Right,
         {1206, 402, 1206 + 350, 402 + 275}},
        {"1920x1080, main centred, history: right, made narrower to the room there",
         kWide,
         CentredOn(kWide),
         kHistory,
         Expect::Right,
         {1206, 396, 1920, 396 + 560}},
        {"1680x1050, a wider help: beside on the right, made narrower to the room there",
         {0, 0, 1680, 1050},
         CentredOn({0, 0, 1680, 1050}),
         {{600, 400}, {400, 300}, LineUp::Edge, {0, 0}},
         Expect::Right,
         {1086, 381, 1680, 781}},
        {"1024x768, main at the left edge, history: right, made narrower (below, it would be too low to read)",
         kSmall,
         MainWindowAt(0, 100),
         kHistory,
         Expect::Right,
         {492, 100, 1024, 660}},
        {"1920x1080, main at the right edge: left",
         kWide,
         MainWindowAt(1920 - 492, 300),
         kHelp,
         Expect::Left,
         {1428 - 560, 300, 1428, 700}},
        {"1024x768, main at the right edge: left",
         kSmall,
         MainWindowAt(1024 - 492, 100),
         kOptions,
         Expect::Left,
         {532 - 350, 106, 532, 106 + 275}},
        {"1024x768, main at the left edge: right",
         kSmall,
         MainWindowAt(0, 200),
         kOptions,
         Expect::Right,
         {492, 206, 492 + 350, 206 + 275}},
        {"1024x768, main at the top edge: below",
         kSmall,
         MainWindowAt(266, 0),
         kHelp,
         Expect::Below,
         {266, 288, 266 + 560, 288 + 400}},
        {"1024x768, main at the bottom edge: above",
         kSmall,
         MainWindowAt(266, 768 - 288),
         kHelp,
         Expect::Above,
         {266, 80, 266 + 560, 480}},
        {"1920x1080, main past the bottom right corner: left, moved up into the work area",
         kWide,
         MainWindowAt(1920 - 492, 1080 - 100),
         kHistory,
         Expect::Left,
         {708, 520, 1428, 1080}},
        {"taskbar on the left, main against it: right",
         {60, 0, 1920, 1080},
         MainWindowAt(60, 400),
         kHelp,
         Expect::Right,
         {552, 400, 552 + 560, 800}},
        {"taskbar on the left, 1024x768: help right of the main window, made narrower",
         {60, 0, 1024, 768},
         MainWindowAt(60, 240),
         kHelp,
         Expect::Right,
         {552, 240, 1024, 640}},
        {"taskbar on the left, 1024x768, options: right, centred on the main window",
         {60, 0, 1024, 768},
         MainWindowAt(60, 240),
         kOptions,
         Expect::Right,
         {552, 246, 552 + 350, 246 + 275}},
        {"taskbar on the top, main against it: below",
         {0, 40, 1024, 768},
         MainWindowAt(266, 40),
         kHelp,
         Expect::Below,
         {266, 328, 266 + 560, 728}},
        {"taskbar on the top, 1024x768: history made lower, under the taskbar",
         {0, 40, 1024, 768},
         MainWindowAt(266, 240),
         kHistory,
         Expect::OffButtons,
         {266, 40, 266 + 720, 481}},
        {"second monitor on the right, main at its left edge: right, on that monitor",
         {1920, 0, 3200, 1024},
         MainWindowAt(1920, 300),
         kHelp,
         Expect::Right,
         {2412, 300, 2412 + 560, 700}},
        {"second monitor on the left, main at its right edge: left, not onto the first",
         {-1280, 0, 0, 1024},
         MainWindowAt(-492, 300),
         kHelp,
         Expect::Left,
         {-492 - 560, 300, -492, 700}},
        {"640x480, main centred, warning: no side has room, over the main window above its buttons, unmoved",
         {0, 0, 640, 480},
         CentredOn({0, 0, 640, 480}),
         kWarning,
         Expect::OffButtons,
         {144, 145, 144 + 352, 145 + 190}},
        // The screens of 150 % and 200 %, where the windows are as large against the screen as the
        // main window is.
        {"1024x768 at 144 dpi, history: the room above the buttons too low to read, the main window moved down to "
         "the bottom",
         kSmall,
         ScaledCentredOn(kSmall, 144),
         AtDpi(kHistory, 144),
         Expect::MainMoved,
         {0, 0, 1024, 697},
         0,
         168},
        {"1024x768 at 144 dpi, help: made lower, above the buttons",
         kSmall,
         ScaledCentredOn(kSmall, 144),
         AtDpi(kHelp, 144),
         Expect::OffButtons,
         {143, 0, 143 + 840, 529}},
        {"1024x768 at 192 dpi, history: no room to read even with the main window moved; at the bottom, the room "
         "above its buttons, no lower than its least",
         kSmall,
         ScaledCentredOn(kSmall, 192),
         AtDpi(kHistory, 192),
         Expect::MainMoved,
         {0, 0, 1024, 674},
         0,
         96},
        {"1024x768 at 192 dpi, help: larger than the screen, made smaller to the room above the moved main window's "
         "buttons",
         kSmall,
         ScaledCentredOn(kSmall, 192),
         AtDpi(kHelp, 192),
         Expect::MainMoved,
         {0, 0, 1024, 674},
         0,
         96},
        {"1024x768 at 192 dpi, options: over the main window, moved up off the buttons",
         kSmall,
         ScaledCentredOn(kSmall, 192),
         AtDpi(kOptions, 192),
         Expect::OffButtons,
         {162, 28, 162 + 700, 578}},
        {"1024x768 at 192 dpi, warning: centred over the main window, clear of its buttons",
         kSmall,
         ScaledCentredOn(kSmall, 192),
         AtDpi(kWarning, 192),
         Expect::OffButtons,
         {160, 194, 160 + 704, 574}},
        {"1920x1080 at 192 dpi, history: above the buttons it would be a strip; the main window moved down",
         kWide,
         ScaledCentredOn(kWide, 192),
         AtDpi(kHistory, 192),
         Expect::MainMoved,
         {468, 0, 468 + 1440, 986},
         0,
         252},
        {"1920x1080 at 192 dpi, help: made lower, above the buttons",
         kWide,
         ScaledCentredOn(kWide, 192),
         AtDpi(kHelp, 192),
         Expect::OffButtons,
         {468, 0, 468 + 1120, 734}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The main window and buttons go in where they stand before any move; the result holds
        // both the opened window's rectangle and the main window's, moved or not.
        const Placing placing = PlaceBeside(row.main.window, row.main.buttons, row.opened.size, row.opened.least,
                                            row.work, row.opened.lineUp, row.opened.reads);
        const Box &placed = placing.window;
        // From here on the checks use the main window and buttons at their expected places after
        // the move. Checking against the old places would pass or fail on buttons that are no
        // longer there.
        const Box main = Shifted(row.main.window, row.mainRight, row.mainDown);
        const Box buttons = Shifted(row.main.buttons, row.mainRight, row.mainDown);
        // Comes before the side checks because they are measured from this rectangle. It also
        // catches a main window moved in a row that expects it to stay.
        EXPECT_EQ(Text(placing.main), Text(main)) << "where the main window stands";
        EXPECT_TRUE(Inside(placed, row.work)) << Text(placed) << " in " << Text(row.work);
        EXPECT_FALSE(Intersect(placed, buttons)) << Text(placed) << " over the buttons " << Text(buttons);
        switch (row.side) {
        case Expect::Right: EXPECT_EQ(placed.left, main.right); break;
        case Expect::Left: EXPECT_EQ(placed.right, main.left); break;
        case Expect::Below: EXPECT_EQ(placed.top, main.bottom); break;
        case Expect::Above: EXPECT_EQ(placed.bottom, main.top); break;
        // The overlap is required, not merely allowed: a window that found a free side would pass
        // the button check above, yet would not be the case this row is for.
        case Expect::OffButtons: EXPECT_TRUE(Intersect(placed, main)) << "no side had room"; break;
        case Expect::MainMoved:
            // A main window moved to make room must not itself be pushed out of the work area.
            // This holds for these rows; the next test has one where the main window is taller
            // than the work area.
            EXPECT_TRUE(Inside(main, row.work)) << "moved to " << Text(main) << " within " << Text(row.work);
            break;
        }
        // These two cases are left out because the window may cover the upper part of the main
        // window. At 144 dpi the moved main window starts at y = 336 while history reaches down to
        // 697, where the buttons begin.
        if (row.side != Expect::OffButtons && row.side != Expect::MainMoved) {
            EXPECT_FALSE(Intersect(placed, main)) << Text(placed) << " over the main window " << Text(main);
        }
        // Shrinking to fit must stop at the least size: help at 192 dpi is cut from 1120x800 to
        // 1024x674, still above its 800x600.
        EXPECT_GE(placed.right - placed.left, row.opened.least.width);
        EXPECT_GE(placed.bottom - placed.top, row.opened.least.height);
        // The edges are compared one by one, so a failure names the edge that is off: left or top
        // points to the placing, right or bottom alone to the shrinking.
        EXPECT_EQ(placed.left, row.placed.left);
        EXPECT_EQ(placed.top, row.placed.top);
        EXPECT_EQ(placed.right, row.placed.right);
        EXPECT_EQ(placed.bottom, row.placed.bottom);
    }
}

// Where no place leaves the buttons in view with the main window where it is: the main window moved as
// little as makes the room; where even that cannot, the window stays in the work area.
TEST(PlaceBeside, WhereNothingElseLeavesTheButtonsInViewTheMainWindowMoves)
{
    // Unlike the first test's rows, these give sizes directly, often equal to or beyond the work
    // area, to reach the cases where neither a side nor the room above the buttons will do.
    struct Row {
        const char *label;
        Box work;
        MainAt main;
        // Least decides which rooms qualify, and the larger one wins. For 600x768 with a least of
        // 300x300, left of the buttons gives 389x768 = 298752 pixels against 600x481 = 288600
        // above them, so the window is narrowed.
        Extent size, least;
        // May reach past the work area when the window cannot shrink: a fixed 1200x900 on 1024x768
        // is expected at the corner (0, 0) at full size.
        Box placed;
        Box mainAt;  // {0, 0, 0, 0}: where it stood
    } rows[] = {
        {"larger than the work area: its corner in it",
         kSmall,
         CentredOn(kSmall),
         {1200, 900},
         {1200, 900},
         {0, 0, 1200, 900},
         {}},
        {"as tall as the work area, of a fixed size: left of the buttons, the main window moved right as little as "
         "makes the room (less than it would be left)",
         kSmall,
         CentredOn(kSmall),
         {600, 768},
         {600, 768},
         {0, 0, 600, 768},
         {477, 240, 477 + 492, 240 + 288}},
        {"the main window taller than the work area: moved down only as far as its buttons stay in it",
         {0, 0, 1024, 560},
         ScaledMainAt(20, -16, 192),
         {1120, 800},
         {800, 480},
         {0, 0, 1024, 492},
         {20, 10, 20 + 984, 10 + 576}},
        {"no room beside the buttons even with the main window moved: at its least size, over the main window, in "
         "the work area",
         {0, 0, 800, 600},
         CentredOn({0, 0, 800, 600}),
         {800, 600},
         {700, 560},
         {100, 40, 800, 600},
         {}},
        {"as tall, but may be smaller: the largest room, left of the buttons (not the 600x481 above)",
         kSmall,
         CentredOn(kSmall),
         {600, 768},
         {300, 300},
         {0, 0, 389, 768},
         {}},
        {"may be lower: the room above the buttons",
         kSmall,
         CentredOn(kSmall),
         {600, 768},
         {400, 300},
         {266, 0, 866, 481},
         {}},
        {"may be narrower, not lower: the room left of the buttons",
         {0, 0, 1024, 600},
         MainWindowAt(500, 300),
         {700, 600},
         {510, 560},
         {0, 0, 623, 600},
         {}},
        {"larger, on a work area off the origin",
         {60, 40, 1024, 768},
         MainWindowAt(60, 40),
         {2000, 2000},
         {2000, 2000},
         {60, 40, 2060, 2040},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // No reading size is passed, so least alone limits the shrinking in these rows.
        const Placing placing =
            PlaceBeside(row.main.window, row.main.buttons, row.size, row.least, row.work, LineUp::Edge);
        // The exact rectangle is the whole check. The first test's rules about the work area and
        // the buttons would not hold here: the 1200x900 window overruns the screen, and the one
        // kept at 700x560 on 800x600 covers the buttons.
        EXPECT_EQ(Text(placing.window), Text(row.placed));
        // An empty rectangle stands for "not moved". The width is tested rather than a coordinate,
        // since 0 is a valid position for a window.
        const bool moved = row.mainAt.right > row.mainAt.left;
        // The move must be the smallest that serves. For a fixed 600x768 window the buttons go
        // from x = 389 to 600, a shift of 211 right; clearing its other side would take 653 - 424
        // = 229 left.
        EXPECT_EQ(Text(placing.main), Text(moved ? row.mainAt : row.main.window));
    }
}

// Guards the arithmetic rather than the choice of place: coordinates this large fit a 32-bit int,
// but their sums and differences may not.
TEST(PlaceBeside, RectanglesFarOutStayInTheirRange)
{
    // The work area is 4000000000 wide and high, beyond the 2147483647 a 32-bit int can hold, so
    // even its width cannot be worked out in one.
    const Box far = {-2000000000, -2000000000, 2000000000, 2000000000};
    // Close to the far corner: 508 pixels remain to the right and 712 below. Adding the opened
    // window's width to the main window's right edge would give 3999999492, also out of range.
    const MainAt main = MainWindowAt(1999999000, 1999999000);
    // A least of {1, 1} leaves the rule free to shrink the window to almost any room, and Centre
    // adds the halving of size differences to the sums being tried.
    const Box placed =
        PlaceBeside(main.window, main.buttons, {2000000000, 2000000000}, {1, 1}, far, LineUp::Centre).window;
    // A sum that wrapped round would tend to show as an edge outside the work area or a right edge
    // left of the left one. The checks are therefore bounds and order, and no exact place is laid
    // down.
    EXPECT_GE(placed.left, far.left);
    EXPECT_GE(placed.top, far.top);
    EXPECT_GE(placed.right, placed.left);
    EXPECT_GE(placed.bottom, placed.top);
}
