#include "common/place_rule.h"

namespace {

// Sums of screen coordinates and sizes, which may pass an int's range for rectangles far out.
using Wide = long long;

// start moved so that [start, start + size) lies in [low, high); when it cannot, at low.
Wide Into(Wide start, Wide size, Wide low, Wide high)
{
    if (start > high - size)
        start = high - size;
    if (start < low)
        start = low;
    return start;
}

bool Within(Wide start, Wide size, Wide low, Wide high) { return start >= low && start + size <= high; }

Wide LinedUp(Wide start, Wide end, Wide size, LineUp lineUp)
{
    return lineUp == LineUp::Edge ? start : start + (end - start - size) / 2;
}

bool Overlap(Wide start, Wide size, Wide otherStart, Wide otherEnd)
{
    return start < otherEnd && otherStart < start + size;
}

Wide Distance(Wide a, Wide b) { return a > b ? a - b : b - a; }

Wide AtLeastZero(int value) { return value > 0 ? value : 0; }

struct Place {
    Wide left, top, width, height;
};

// A coordinate as the platform holds it; one past its range is held at the range's end.
int Held(Wide value)
{
    constexpr Wide kLeast = -2147483647 - 1, kMost = 2147483647;
    return static_cast<int>(value < kLeast ? kLeast : value > kMost ? kMost : value);
}

Box BoxOf(const Place &place)
{
    return Box{Held(place.left), Held(place.top), Held(place.left + place.width), Held(place.top + place.height)};
}

bool InWork(const Place &place, const Box &work)
{
    return Within(place.left, place.width, work.left, work.right) &&
        Within(place.top, place.height, work.top, work.bottom);
}

// Of four places, the one with the largest area that is at least leastWidth by leastHeight and
// lies in the work area (the first of equals); null when none is.
const Place *Largest(const Place (&places)[4], Wide leastWidth, Wide leastHeight, const Box &work)
{
    const Place *largest = nullptr;
    for (const Place &place : places) {
        if (place.width <= 0 || place.height <= 0 || place.width < leastWidth || place.height < leastHeight ||
            !InWork(place, work))
            continue;
        if (largest == nullptr || place.width * place.height > largest->width * largest->height)
            largest = &place;
    }
    return largest;
}

// One axis of a move of the main window: the spans of the main window, its buttons and the work
// area along it.
struct Axis {
    Wide mainStart, mainEnd, keepStart, keepEnd, workStart, workEnd;
};

Axis Across(const Box &main, const Box &keep, const Box &work)
{
    return {main.left, main.right, keep.left, keep.right, work.left, work.right};
}

Axis Down(const Box &main, const Box &keep, const Box &work)
{
    return {main.top, main.bottom, keep.top, keep.bottom, work.top, work.bottom};
}

// How far the main window may move along the axis, back (up, left) and on (down, right): within the
// work area where it fits there, else as far as its buttons stay in it.
bool MainFits(const Axis &axis) { return axis.mainEnd - axis.mainStart <= axis.workEnd - axis.workStart; }
Wide MostBack(const Axis &axis)
{
    return MainFits(axis) ? axis.workStart - axis.mainStart : axis.workStart - axis.keepStart;
}
Wide MostOn(const Axis &axis) { return MainFits(axis) ? axis.workEnd - axis.mainEnd : axis.workEnd - axis.keepEnd; }

// The window's span along the axis beside the buttons, before them (above, left) or after them,
// with the main window moved by shift: as little as gives the window its size there, or as far as
// it may go, where the window then takes the room it has.
struct Beside {
    Wide start, extent, shift;
};

Beside BeforeTheButtons(const Axis &axis, Wide size)
{
    Wide shift = axis.workStart + size - axis.keepStart;
    const Wide most = MostOn(axis);
    if (shift > most)
        shift = most;
    if (shift < 0)
        shift = 0;
    const Wide room = axis.keepStart + shift - axis.workStart;
    const Wide extent = room < size ? room : size;
    return {axis.keepStart + shift - extent, extent, shift};
}

Beside AfterTheButtons(const Axis &axis, Wide size)
{
    Wide shift = axis.workEnd - size - axis.keepEnd;
    const Wide most = MostBack(axis);
    if (shift < most)
        shift = most;
    if (shift > 0)
        shift = 0;
    const Wide room = axis.workEnd - (axis.keepEnd + shift);
    return {axis.keepEnd + shift, room < size ? room : size, shift};
}

Box Moved(const Box &box, Wide right, Wide down)
{
    return BoxOf(Place{box.left + right, box.top + down, Wide{box.right} - box.left, Wide{box.bottom} - box.top});
}

// What a place is worked out from: the main window, its buttons, the work area, and the window's
// size (no larger than the work area where it may be made smaller) lined up with the main window
// and moved into the work area, along a side below or above it (along) and beside it (across).
struct Frame {
    Box main, keep, work;
    Wide w, h, along, across;
};

Placing Unmoved(const Frame &frame, const Place &place) { return Placing{BoxOf(place), frame.main}; }

// Beside the main window made smaller, over it at its size, or made smaller beside the buttons,
// each as the rule says and no smaller than leastWidth by leastHeight; else the main window moved.
bool PlaceNoSmallerThan(const Frame &frame, Wide leastWidth, Wide leastHeight, Placing &placing)
{
    const Box &main = frame.main, &keep = frame.keep, &work = frame.work;
    const Wide w = frame.w, h = frame.h, along = frame.along, across = frame.across;

    // Beside, made smaller (no smaller than least) to the room of the side that leaves it the most.
    const Wide besideRight = Wide{work.right} - main.right, besideLeft = Wide{main.left} - work.left;
    const Wide besideBelow = Wide{work.bottom} - main.bottom, besideAbove = Wide{main.top} - work.top;
    const Place narrower[] = {
        {main.right, across, besideRight, h},
        {work.left, across, besideLeft, h},
        {along, main.bottom, w, besideBelow},
        {along, work.top, w, besideAbove},
    };
    if (const Place *largest = Largest(narrower, leastWidth, leastHeight, work)) {
        placing = Unmoved(frame, *largest);
        return true;
    }

    // No side has room: over the main window, but never over its buttons.
    const Place over = {along, across, w, h};
    if (!Overlap(along, w, keep.left, keep.right) || !Overlap(across, h, keep.top, keep.bottom)) {
        placing = Unmoved(frame, over);
        return true;
    }
    const Place moves[] = {
        {along, Wide{keep.top} - h, w, h},
        {along, keep.bottom, w, h},
        {Wide{keep.left} - w, across, w, h},
        {keep.right, across, w, h},
    };
    const Place *best = nullptr;
    Wide shortest = 0;
    for (const Place &move : moves) {
        Wide distance = Distance(move.left, along) + Distance(move.top, across);
        if (InWork(move, work) && (best == nullptr || distance < shortest)) {
            best = &move;
            shortest = distance;
        }
    }
    if (best != nullptr) {
        placing = Unmoved(frame, *best);
        return true;
    }

    // Made smaller, into the room beside the buttons.
    const Wide roomAbove = Wide{keep.top} - work.top, roomBelow = Wide{work.bottom} - keep.bottom;
    const Wide roomLeft = Wide{keep.left} - work.left, roomRight = Wide{work.right} - keep.right;
    const Place smaller[] = {
        {along, work.top, w, roomAbove < h ? roomAbove : h},
        {along, keep.bottom, w, roomBelow < h ? roomBelow : h},
        {work.left, across, roomLeft < w ? roomLeft : w, h},
        {keep.right, across, roomRight < w ? roomRight : w, h},
    };
    if (const Place *largest = Largest(smaller, leastWidth, leastHeight, work)) {
        placing = Unmoved(frame, *largest);
        return true;
    }

    // The main window moved to make the room: the largest window, then the shortest move.
    const Axis down = Down(main, keep, work), sideways = Across(main, keep, work);
    const Beside aboveMoved = BeforeTheButtons(down, h), belowMoved = AfterTheButtons(down, h);
    const Beside leftMoved = BeforeTheButtons(sideways, w), rightMoved = AfterTheButtons(sideways, w);
    const Place roomMade[] = {
        {along, aboveMoved.start, w, aboveMoved.extent},
        {along, belowMoved.start, w, belowMoved.extent},
        {leftMoved.start, across, leftMoved.extent, h},
        {rightMoved.start, across, rightMoved.extent, h},
    };
    const Wide shifts[] = {aboveMoved.shift, belowMoved.shift, leftMoved.shift, rightMoved.shift};
    int chosen = -1;
    for (int i = 0; i < 4; ++i) {
        const Place &place = roomMade[i];
        if (place.width < leastWidth || place.height < leastHeight || place.width <= 0 || place.height <= 0 ||
            !InWork(place, work))
            continue;
        const Wide area = place.width * place.height;
        const Wide chosenArea = chosen < 0 ? 0 : roomMade[chosen].width * roomMade[chosen].height;
        if (chosen < 0 || area > chosenArea ||
            (area == chosenArea && Distance(shifts[i], 0) < Distance(shifts[chosen], 0)))
            chosen = i;
    }
    if (chosen < 0)
        return false;
    const bool vertical = chosen < 2;
    placing =
        Placing{BoxOf(roomMade[chosen]), Moved(main, vertical ? 0 : shifts[chosen], vertical ? shifts[chosen] : 0)};
    return true;
}

}  // namespace

Placing PlaceBeside(const Box &main, const Box &keep, Extent size, Extent least, const Box &work, LineUp lineUp,
                    Extent reads)
{
    const Wide workWidth = Wide{work.right} - work.left, workHeight = Wide{work.bottom} - work.top;
    Wide w = AtLeastZero(size.width);
    Wide h = AtLeastZero(size.height);
    const Wide leastWidth = AtLeastZero(least.width) < w ? AtLeastZero(least.width) : w;
    const Wide leastHeight = AtLeastZero(least.height) < h ? AtLeastZero(least.height) : h;
    // A window that may be made smaller is made no larger than the work area.
    if (w > workWidth)
        w = leastWidth > workWidth ? leastWidth : workWidth;
    if (h > workHeight)
        h = leastHeight > workHeight ? leastHeight : workHeight;
    Frame frame = {main, keep, work, w, h, 0, 0};
    // Along a side, lined up with the main window and moved into the work area.
    frame.across = Into(LinedUp(main.top, main.bottom, h, lineUp), h, work.top, work.bottom);
    frame.along = Into(LinedUp(main.left, main.right, w, lineUp), w, work.left, work.right);

    // Right and left need the width beside the main window, below and above the height.
    const Place right = {main.right, frame.across, w, h}, left = {Wide{main.left} - w, frame.across, w, h};
    const Place below = {frame.along, main.bottom, w, h}, above = {frame.along, Wide{main.top} - h, w, h};
    if (Within(right.left, w, work.left, work.right))
        return Unmoved(frame, right);
    if (Within(left.left, w, work.left, work.right))
        return Unmoved(frame, left);
    if (Within(below.top, h, work.top, work.bottom))
        return Unmoved(frame, below);
    if (Within(above.top, h, work.top, work.bottom))
        return Unmoved(frame, above);

    // First no smaller than it reads well at, then no smaller than least.
    const Wide readsWidth = AtLeastZero(reads.width) < leastWidth ? leastWidth
        : AtLeastZero(reads.width) > w                            ? w
                                                                  : AtLeastZero(reads.width);
    const Wide readsHeight = AtLeastZero(reads.height) < leastHeight ? leastHeight
        : AtLeastZero(reads.height) > h                              ? h
                                                                     : AtLeastZero(reads.height);
    Placing placing = {};
    if (PlaceNoSmallerThan(frame, readsWidth, readsHeight, placing) ||
        PlaceNoSmallerThan(frame, leastWidth, leastHeight, placing))
        return placing;

    // Nothing leaves the buttons in view: the least size, over the main window, in the work area.
    const Wide leastAlong = Into(LinedUp(main.left, main.right, leastWidth, lineUp), leastWidth, work.left, work.right);
    const Wide leastAcross =
        Into(LinedUp(main.top, main.bottom, leastHeight, lineUp), leastHeight, work.top, work.bottom);
    return Unmoved(frame, Place{leastAlong, leastAcross, leastWidth, leastHeight});
}
