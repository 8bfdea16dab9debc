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

    // Beside, made smaller (no smaller than least) to the room of the side that leaves it the most.
    const Wide leastWidth = AtLeastZero(least.width) < w ? AtLeastZero(least.width) : w;
    const Wide leastHeight = AtLeastZero(least.height) < h ? AtLeastZero(least.height) : h;
    const Wide besideRight = Wide{work.right} - main.right, besideLeft = Wide{main.left} - work.left;
    const Wide besideBelow = Wide{work.bottom} - main.bottom, besideAbove = Wide{main.top} - work.top;
    const Place narrower[] = {
        {main.right, across, besideRight, h},
        {work.left, across, besideLeft, h},
        {along, main.bottom, w, besideBelow},
        {along, work.top, w, besideAbove},
    };
    if (const Place *largest = Largest(narrower, leastWidth, leastHeight, work))
        return BoxOf(*largest);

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
    const Wide roomAbove = Wide{keep.top} - work.top, roomBelow = Wide{work.bottom} - keep.bottom;
    const Wide roomLeft = Wide{keep.left} - work.left, roomRight = Wide{work.right} - keep.right;
    const Place smaller[] = {
        {along, work.top, w, roomAbove < h ? roomAbove : h},
        {along, keep.bottom, w, roomBelow < h ? roomBelow : h},
        {work.left, across, roomLeft < w ? roomLeft : w, h},
        {keep.right, across, roomRight < w ? roomRight : w, h},
    };
    const Place *largest = Largest(smaller, leastWidth, leastHeight, work);
    return BoxOf(largest != nullptr ? *largest : over);
}
