#include "controls/reading_font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/unique_handle.h"

namespace {

// What stands either side of a blank in the help's text.
constexpr char kBesideBlanks[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:!?\"'()-/%$";
constexpr int kMarks = sizeof kBesideBlanks - 1;
constexpr int kNoInk = -1000;
// How many pixels taller than asked the viewer's text may be made for its blanks.
constexpr int kMostTaller = 3;

// Each mark's ink row by row: the clear columns between its cell's left edge and its ink, and
// between its ink and its cell's right edge (below zero where the ink reaches past the cell).
struct MarkInk {
    std::vector<int> left;  // kMarks rows of height, mark by mark
    std::vector<int> right;
    int height = 0;
};

bool DrawMarks(HDC dc, MarkInk &ink)
{
    TEXTMETRICA metrics = {};
    if (!GetTextMetricsA(dc, &metrics) || metrics.tmHeight <= 0)
        return false;
    const int height = metrics.tmHeight;
    const int origin = metrics.tmMaxCharWidth + 4;  // room for ink left of the cell
    const int width = 3 * metrics.tmMaxCharWidth + 8;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    unique_hbitmap canvas(CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    unique_hdc memory(CreateCompatibleDC(dc));
    if (!canvas || !memory || bits == nullptr)
        return false;
    unique_select_object selected(memory.get(), canvas.get());
    unique_select_object font(memory.get(), GetCurrentObject(dc, OBJ_FONT));
    SetBkMode(memory.get(), TRANSPARENT);
    SetTextColor(memory.get(), RGB(0, 0, 0));
    const uint32_t *pixels = static_cast<const uint32_t *>(bits);
    const RECT all = {0, 0, width, height};
    ink.height = height;
    ink.left.assign(size_t(kMarks) * height, kNoInk);
    ink.right.assign(size_t(kMarks) * height, kNoInk);
    for (int mark = 0; mark < kMarks; ++mark) {
        FillRect(memory.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SIZE cell = {};
        GetTextExtentPoint32A(memory.get(), kBesideBlanks + mark, 1, &cell);
        TextOutA(memory.get(), origin, 0, kBesideBlanks + mark, 1);
        GdiFlush();
        for (int row = 0; row < height; ++row) {
            const uint32_t *line = pixels + size_t(row) * width;
            int first = -1;
            int last = -1;
            for (int x = 0; x < width; ++x) {
                if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu)
                    continue;
                if (first < 0)
                    first = x;
                last = x;
            }
            if (first < 0)
                continue;
            ink.left[size_t(mark) * height + row] = first - origin;
            ink.right[size_t(mark) * height + row] = origin + cell.cx - 1 - last;
        }
    }
    return true;
}

}  // namespace

int LeastBlankGap(int emPixels) { return std::max(3, emPixels / 5); }

int NarrowestBlankGap(HDC dc)
{
    MarkInk ink;
    if (!DrawMarks(dc, ink))
        return 0;
    SIZE blank = {};
    GetTextExtentPoint32A(dc, " ", 1, &blank);
    int narrowest = INT32_MAX;
    std::vector<int> gaps;
    for (int before = 0; before < kMarks; ++before) {
        for (int after = 0; after < kMarks; ++after) {
            gaps.clear();
            for (int row = 0; row < ink.height; ++row) {
                int right = ink.right[size_t(before) * ink.height + row];
                int left = ink.left[size_t(after) * ink.height + row];
                if (right != kNoInk && left != kNoInk)
                    gaps.push_back(right + int(blank.cx) + left);
            }
            if (gaps.empty())
                continue;  // a comma before a quote: no row holds both
            auto quarter = gaps.begin() + gaps.size() / 4;
            std::nth_element(gaps.begin(), quarter, gaps.end());
            narrowest = std::min(narrowest, *quarter);
        }
    }
    return narrowest == INT32_MAX ? 0 : narrowest;
}

HFONT MakeReadingFont(const LOGFONTA &face, int points, int dpi)
{
    const int asked = MulDiv(points, dpi, 72);
    unique_hdc_window screen = GetWindowDc(nullptr);
    for (int em = asked; screen && em <= asked + kMostTaller; ++em) {
        LOGFONTA sized = face;
        sized.lfHeight = -em;
        sized.lfWidth = 0;
        unique_hfont font(CreateFontIndirectA(&sized));
        if (!font)
            break;
        unique_select_object selected(screen.get(), font.get());
        if (NarrowestBlankGap(screen.get()) >= LeastBlankGap(em))
            return font.release();
    }
    LOGFONTA sized = face;
    sized.lfHeight = -asked;
    sized.lfWidth = 0;
    return CreateFontIndirectA(&sized);
}
