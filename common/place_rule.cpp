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

}  // namespace

Box PlaceBeside(const Box &main, const Box &keep, Extent size, Extent least, const Box &work, LineUp lineUp)
{
    const Wide w = AtLeastZero(size.width);
    const Wide h = AtLeastZero(size.height);
    // Along a side, lined up with the main window and moved into the work area.
    const Wide across = Into(LinedUp(main.top, main.bottom, h, lineUp), h, work.top, work.bottom);
    const Wide along = Into(LinedUp(main.left, main.right, w, lineUp), w, work.left, work.right);

    // Right and left need the width beside the main window, below and above the height.
    const Place right = {main.right, across, w, h}, left = {Wide{main.left} - w, across, w, h};
    const Place below = {along, main.bottom, w, h}, above = {along, Wide{main.top} - h, w, h};
    if (Within(right.left, w, work.left, work.right))
        return BoxOf(right);
    if (Within(left.left, w, work.left, work.right))
        return BoxOf(left);
    if (Within(below.top, h, work.top, work.bottom))
        return BoxOf(below);
    if (Within(above.top, h, work.top, work.bottom))
        return BoxOf(above);

    // No side has room: over the main window, but never over its buttons.
    const Place over = {along, across, w, h};
    if (!Overlap(along, w, keep.left, keep.right) || !Overlap(across, h, keep.top, keep.bottom))
        return BoxOf(over);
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
    if (best != nullptr)
        return BoxOf(*best);

    // Made smaller, into the room beside the buttons.
    const Wide leastWidth = AtLeastZero(least.width) < w ? AtLeastZero(least.width) : w;
    const Wide leastHeight = AtLeastZero(least.height) < h ? AtLeastZero(least.height) : h;
    const Wide roomAbove = Wide{keep.top} - work.top, roomBelow = Wide{work.bottom} - keep.bottom;
    const Wide roomLeft = Wide{keep.left} - work.left, roomRight = Wide{work.right} - keep.right;
    const Place smaller[] = {
        {along, work.top, w, roomAbove < h ? roomAbove : h},
        {along, keep.bottom, w, roomBelow < h ? roomBelow : h},
        {work.left, across, roomLeft < w ? roomLeft : w, h},
        {keep.right, across, roomRight < w ? roomRight : w, h},
    };
    Place chosen = over;
    Wide largest = -1;
    for (const Place &room : smaller) {
        if (room.width <= 0 || room.height <= 0 || room.width < leastWidth || room.height < leastHeight ||
            !InWork(room, work))
            continue;
        Wide area = room.width * room.height;
        if (area > largest) {
            chosen = room;
            largest = area;
        }
    }
    return BoxOf(chosen);
}
