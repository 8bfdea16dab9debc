#include "controls/button_faces.h"

#include <algorithm>
#include <cmath>

namespace {

// ---------------------------------------------------------------- canvas ---

using Color = FacePixel;

constexpr Color rgb(int r, int g, int b) { return {uint8_t(b), uint8_t(g), uint8_t(r), 255}; }

const Color kFace = rgb(192, 192, 192);
const Color kHilite = rgb(255, 255, 255);
const Color kShadow = rgb(128, 128, 128);
const Color kBlack = rgb(0, 0, 0);
const Color kClear = {0, 0, 0, 0};

// Where fill() puts the shapes: scaled by s, then moved by (x, y) pixels. The 100 % faces and the
// icon are drawn where they stand.
struct Placement {
    double s = 1, x = 0, y = 0;
};

struct Canvas {
    FacePixel *px;
    int w, h;
    Placement place;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Color get(int x, int y) const { return px[y * w + x]; }
    void set(int x, int y, Color c)
    {
        if (inside(x, y))
            px[y * w + x] = c;
    }
    void clear(Color c) { std::fill(px, px + w * h, c); }

    // Paints c over the pixel with coverage k (0..1). Works on transparent pixels too, which the
    // icon needs for its soft edge.
    void blend(int x, int y, Color c, double k)
    {
        if (!inside(x, y) || k <= 0)
            return;
        Color d = get(x, y);
        double sa = k * c.a / 255.0, da = d.a / 255.0;
        double oa = sa + da * (1 - sa);
        auto mix = [&](uint8_t s, uint8_t t) { return uint8_t(std::lround((s * sa + t * da * (1 - sa)) / oa)); };
        Color out = {mix(c.b, d.b), mix(c.g, d.g), mix(c.r, d.r), uint8_t(std::lround(oa * 255))};
        set(x, y, out);
    }
};

// Pixel-exact helpers, inclusive coordinates: used for bevels and text.
void fillRect(Canvas &c, int x0, int y0, int x1, int y1, Color col)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            c.set(x, y, col);
}
void hline(Canvas &c, int x0, int x1, int y, Color col) { fillRect(c, x0, y, x1, y, col); }
void vline(Canvas &c, int x, int y0, int y1, Color col) { fillRect(c, x, y0, x, y1, col); }

// Smooth shapes: a shape is an "is this point inside" test in design units, the pixels of the
// 100 % face (pixel x covers [x, x+1)). Each pixel is sampled 4x4 for soft edges.
template <class Shape> void fill(Canvas &c, const Shape &in, Color col)
{
    const int n = 4;
    const Placement &p = c.place;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            int hits = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    if (in((x + (i + 0.5) / n - p.x) / p.s, (y + (j + 0.5) / n - p.y) / p.s))
                        ++hits;
            c.blend(x, y, col, double(hits) / (n * n));
        }
}

struct Circle {
    double cx, cy, r;
    bool operator()(double x, double y) const { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
};

struct RoundRect {
    double x0, y0, x1, y1, r;
    bool operator()(double x, double y) const
    {
        if (x < x0 || x > x1 || y < y0 || y > y1)
            return false;
        double dx = std::max({x0 + r - x, 0.0, x - (x1 - r)});
        double dy = std::max({y0 + r - y, 0.0, y - (y1 - r)});
        return dx * dx + dy * dy <= r * r;
    }
};

struct Pt {
    double x, y;
};

constexpr int kMostPoints = 6;

// Even-odd rule, so any simple polygon works.
struct Polygon {
    Pt p[kMostPoints];
    int n;
    bool operator()(double x, double y) const
    {
        bool in = false;
        for (int i = 0, j = n - 1; i < n; j = i++)
            if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                in = !in;
        return in;
    }
};

Polygon Quad(Pt a, Pt b, Pt c, Pt d) { return {{a, b, c, d}, 4}; }

// A thick polyline with round joins and caps.
struct Stroke {
    Pt p[kMostPoints];
    int n;
    double halfWidth;
    bool operator()(double x, double y) const
    {
        for (int i = 0; i + 1 < n; ++i) {
            double vx = p[i + 1].x - p[i].x, vy = p[i + 1].y - p[i].y;
            double t = ((x - p[i].x) * vx + (y - p[i].y) * vy) / (vx * vx + vy * vy);
            t = std::clamp(t, 0.0, 1.0);
            double dx = x - (p[i].x + t * vx), dy = y - (p[i].y + t * vy);
            if (dx * dx + dy * dy <= halfWidth * halfWidth)
                return true;
        }
        return false;
    }
};

// ------------------------------------------------------------------ font ---

// A small bold proportional font: rows 0-6 sit above the baseline, rows 7-8 are descenders. Only
// the letters the button words need.
struct Glyph {
    char ch;
    const char *rows[9];
};

const Glyph kFont[] = {
    {'E', {"######", "##....", "##....", "#####.", "##....", "##....", "######", "", ""}},
    {'G', {".#####.", "##...##", "##.....", "##..###", "##...##", "##...##", ".#####.", "", ""}},
    {'H', {"##...##", "##...##", "##...##", "#######", "##...##", "##...##", "##...##", "", ""}},
    {'S', {".####.", "##..##", "##....", ".####.", "....##", "##..##", ".####.", "", ""}},
    {'e', {"", "", ".####.", "##..##", "######", "##....", ".####.", "", ""}},
    {'i', {"##", "", "##", "##", "##", "##", "##", "", ""}},
    {'l', {"##", "##", "##", "##", "##", "##", "##", "", ""}},
    {'o', {"", "", ".####.", "##..##", "##..##", "##..##", ".####.", "", ""}},
    {'p', {"", "", "#####.", "##..##", "##..##", "##..##", "#####.", "##....", "##...."}},
    {'t', {"", ".##.", "####", ".##.", ".##.", ".##.", "..##", "", ""}},
    {'x', {"", "", "##..##", ".####.", "..##..", ".####.", "##..##", "", ""}},
};

const Glyph *findGlyph(char ch)
{
    for (const Glyph &g : kFont)
        if (g.ch == ch)
            return &g;
    return nullptr;
}

int glyphWidth(const Glyph &g)
{
    int w = 0;
    for (const char *row : g.rows) {
        int length = 0;
        while (row[length] != '\0')
            ++length;
        w = std::max(w, length);
    }
    return w;
}

const int kLetterGap = 1;

int textWidth(const char *s)
{
    int w = 0;
    for (; *s != '\0'; ++s)
        if (const Glyph *g = findGlyph(*s))
            w += glyphWidth(*g) + kLetterGap;
    return w > 0 ? w - kLetterGap : 0;
}

// The pixel where design cell i begins at scale s: whole pixels, so that every cell of a letter is
// solid, never blended (at 150 % the cells are one and two pixels in turn).
int cellStart(int i, double s) { return int(std::lround(i * s)); }

// (x, top) is the top-left of the cap height, in pixels; the letters' cells are scaled by s.
void drawText(Canvas &c, int x, int top, const char *s, Color col, double scale)
{
    int column = 0;
    for (; *s != '\0'; ++s) {
        const Glyph *g = findGlyph(*s);
        if (!g)
            continue;
        for (int row = 0; row < 9; ++row)
            for (int i = 0; g->rows[row][i]; ++i)
                if (g->rows[row][i] == '#')
                    fillRect(c, x + cellStart(column + i, scale), top + cellStart(row, scale),
                             x + cellStart(column + i + 1, scale) - 1, top + cellStart(row + 1, scale) - 1, col);
        column += glyphWidth(*g) + kLetterGap;
    }
}

// -------------------------------------------------------------- pictures ---
// Each picture is drawn in a box roughly 22 x 26 px at origin (ox, oy).

void drawTrafficLight(Canvas &c, double ox, double oy, bool green)
{
    const double cx = ox + 14.5;
    fill(c, RoundRect{cx - 6, oy + 3, cx + 6, oy + 28.5, 3.5}, rgb(16, 16, 16));
    fill(c, RoundRect{cx - 5, oy + 4, cx + 5, oy + 27.5, 2.5}, rgb(64, 64, 60));

    struct Lamp {
        double y;
        Color dim, lit;
        bool on;
    };
    const Lamp lamps[] = {
        {oy + 8.7, rgb(96, 24, 24), rgb(255, 40, 32), !green},
        {oy + 15.75, rgb(96, 80, 16), rgb(255, 200, 0), false},
        {oy + 22.8, rgb(16, 80, 24), rgb(40, 255, 64), green},
    };
    for (const Lamp &l : lamps) {
        fill(c, Circle{cx, l.y, 3.3}, rgb(8, 8, 8));
        fill(c, Circle{cx, l.y, 2.7}, l.on ? l.lit : l.dim);
        if (l.on)
            fill(c, Circle{cx - 0.9, l.y - 0.9, 0.9}, rgb(255, 255, 220));
    }
}

void drawDoor(Canvas &c, double ox, double oy)
{
    const Color frame = rgb(96, 56, 24), dark = rgb(72, 40, 16);
    const Color wood = rgb(184, 120, 60), panel = rgb(150, 92, 44);

    // Frame and the dark doorway behind the opened leaf.
    fill(c, Quad({ox + 11, oy + 4}, {ox + 25, oy + 4}, {ox + 25, oy + 28}, {ox + 11, oy + 28}), frame);
    fill(c, Quad({ox + 13, oy + 6}, {ox + 23, oy + 6}, {ox + 23, oy + 27}, {ox + 13, oy + 27}), rgb(20, 16, 24));
    fill(c, Quad({ox + 11, oy + 27}, {ox + 25, oy + 27}, {ox + 25, oy + 28}, {ox + 11, oy + 28}), dark);  // threshold

    // The leaf swings toward the viewer on its left hinge, so its free edge is nearer and drawn
    // taller. Dark leaf first, then the wood 1 px inside it, which keeps the vertical edges crisp.
    const Pt ht{ox + 13, oy + 6}, hb{ox + 13, oy + 27}, ft{ox + 5, oy + 2.5}, fb{ox + 5, oy + 29.5};
    fill(c, Quad(ht, ft, fb, hb), dark);
    fill(c, Quad({ht.x - 1, ht.y + 0.8}, {ft.x + 1, ft.y + 1.1}, {fb.x + 1, fb.y - 1.1}, {hb.x - 1, hb.y - 0.8}), wood);

    // Two panels in the same perspective, interpolated between hinge and free edge; d is the
    // distance from the hinge in pixels.
    auto at = [&](double d, double v) {  // v: 0 top .. 1 bottom
        double u = d / (ht.x - ft.x);
        double top = ht.y + (ft.y - ht.y) * u, bot = hb.y + (fb.y - hb.y) * u;
        return Pt{ht.x - d, top + (bot - top) * v};
    };
    fill(c, Quad(at(2, 0.1), at(6, 0.1), at(6, 0.45), at(2, 0.45)), panel);
    fill(c, Quad(at(2, 0.55), at(6, 0.55), at(6, 0.9), at(2, 0.9)), panel);
    Pt knob = at(5.6, 0.5);
    fill(c, Circle{knob.x, knob.y, 1.0}, rgb(255, 216, 64));
}

void drawQuestionMark(Canvas &c, double ox, double oy)
{
    const double cx = ox + 14.5, cy = oy + 10, rOut = 6.5, rIn = 3;
    // The hook is a ring minus its lower-left quarter; the stem drops from its end.
    auto hook = [=](double x, double y) {
        double dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
        bool lowerLeft = dx < 0 && dy > 0;
        return d2 <= rOut * rOut && d2 >= rIn * rIn && !lowerLeft;
    };
    const Polygon stem = Quad({cx - 1.8, cy + rIn}, {cx + 1.8, cy + rIn}, {cx + 1.8, oy + 20.5}, {cx - 1.8, oy + 20.5});
    const Circle dot{cx, oy + 24.5, 2.3};
    auto mark = [=](double x, double y) { return hook(x, y) || stem(x, y) || dot(x, y); };
    // A dark copy one pixel down-right gives it a little depth.
    fill(
        c, [=](double x, double y) { return mark(x - 1, y - 1); }, rgb(112, 0, 0));
    fill(c, mark, rgb(224, 0, 0));
}

// ----------------------------------------------------------------- faces ---

// The picture's box in design units: 32 high.
const int kDesignH = 32;

// Lines t pixels thick, edge k pixels in from the face's border.
void raisedBevel(Canvas &c, int t)
{
    int r = c.w - 1, b = c.h - 1;
    for (int k = 0; k < t; ++k) {
        hline(c, k, r - 1 - k, k, kHilite);
        vline(c, k, k, b - 1 - k, kHilite);
        hline(c, t + k, r - t - k, b - t - k, kShadow);
        vline(c, r - t - k, t + k, b - t - k, kShadow);
        hline(c, k, r - k, b - k, kBlack);
        vline(c, r - k, k, b - k, kBlack);
    }
}

void sunkenBevel(Canvas &c, int t)
{
    int r = c.w - 1, b = c.h - 1;
    for (int k = 0; k < t; ++k) {
        hline(c, k, r - 1 - k, k, kBlack);
        vline(c, k, k, b - 1 - k, kBlack);
        hline(c, t + k, r - 1 - t - k, t + k, kShadow);
        vline(c, t + k, t + k, b - 1 - t - k, kShadow);
        hline(c, k, r - k, b - k, kHilite);
        vline(c, r - k, k, b - k, kHilite);
    }
}

const char *WordOf(FacePicture picture)
{
    switch (picture) {
    case FacePicture::Help: return "Help";
    case FacePicture::Go: return "Go";
    case FacePicture::Stop: return "Stop";
    case FacePicture::Exit: return "Exit";
    }
    return "";
}

}  // namespace

int FaceLineWidth(int dpi) { return dpi >= 2 * 96 ? dpi / 96 : 1; }

void DrawButtonFace(FaceCanvas canvas, FacePicture picture, FaceState state, int dpi)
{
    const double s = dpi / 96.0;
    Canvas c = {canvas.pixels, canvas.width, canvas.height, {}};
    c.clear(kFace);
    // Pressed moves everything a whole pixel (two at 200 %) down and right; the bevels are as thick.
    const int thick = FaceLineWidth(dpi);
    const int shift = state == FaceState::Pressed ? thick : 0;
    const int top = int(std::lround((c.h - kDesignH * s) / 2));
    c.place = {s, double(shift), double(top + shift)};
    const double ox = 2, oy = 0;
    switch (picture) {
    case FacePicture::Help: drawQuestionMark(c, ox, oy); break;
    case FacePicture::Go: drawTrafficLight(c, ox, oy, true); break;
    case FacePicture::Stop: drawTrafficLight(c, ox, oy, false); break;
    case FacePicture::Exit: drawDoor(c, ox, oy); break;
    }
    c.place = {};

    // Centre the word in the space right of the picture.
    const char *word = WordOf(picture);
    const int textLeft = cellStart(28, s), textRight = c.w - cellStart(4, s);
    int w = cellStart(textWidth(word), s);
    int x = textLeft + (textRight - textLeft - w) / 2 + shift;
    int textTop = top + cellStart(11, s) + shift;
    drawText(c, x, textTop, word, kBlack, s);
    if (state == FaceState::Focused)
        fillRect(c, x - cellStart(1, s), textTop + cellStart(10, s), x + w + cellStart(1, s) - 1,
                 textTop + cellStart(11, s) - 1, rgb(224, 0, 0));

    // Bevel last, so nothing drawn above can spill over the edge.
    if (state == FaceState::Pressed)
        sunkenBevel(c, thick);
    else
        raisedBevel(c, thick);
}

void DrawIconFace(FaceCanvas canvas, IconFace face)
{
    Canvas c = {canvas.pixels, canvas.width, canvas.width, {}};
    c.clear(kClear);
    const int size = canvas.width;
    const double s = size, m = s / 2, r = s / 2 - 0.5;

    // The disc: dark rim, body, and a lighter spot for a bit of roundness. Blue while probing, grey
    // when stopped, red with the link down.
    const struct {
        Color rim, body, spot, outline, line;
    } colours[] = {
        {rgb(8, 40, 112), rgb(24, 96, 200), rgb(56, 132, 232), rgb(0, 40, 24), rgb(64, 255, 96)},
        {rgb(72, 72, 72), rgb(136, 136, 136), rgb(168, 168, 168), rgb(64, 64, 64), rgb(224, 224, 224)},
        {rgb(112, 8, 8), rgb(200, 32, 24), rgb(232, 72, 56), rgb(64, 0, 0), rgb(255, 224, 64)},
    };
    const auto &colour = colours[int(face)];
    fill(c, Circle{m, m, r}, colour.rim);
    fill(c, Circle{m, m, r - s / 24}, colour.body);
    fill(c, Circle{m - s * 0.08, m - s * 0.1, r * 0.62}, colour.spot);

    // The "still alive" pulse, outlined so it reads on the disc at 16 px. With the link down it is
    // a flat line broken in the middle: no pulse comes through.
    Stroke lines[2] = {};
    int count = 0;
    if (face == IconFace::LinkDown) {
        lines[count++] = {{{0.10, 0.56}, {0.40, 0.56}}, 2, 0};
        lines[count++] = {{{0.60, 0.56}, {0.90, 0.56}}, 2, 0};
    } else {
        lines[count++] = {{{0.10, 0.56}, {0.33, 0.56}, {0.43, 0.22}, {0.57, 0.82}, {0.67, 0.56}, {0.90, 0.56}}, 6, 0};
    }
    const double hw = size >= 32 ? 1.7 : 0.95;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < lines[i].n; ++k)
            lines[i].p[k] = {lines[i].p[k].x * s, lines[i].p[k].y * s};
        lines[i].halfWidth = hw + (size >= 32 ? 1.2 : 0.7);
        fill(c, lines[i], colour.outline);
    }
    for (int i = 0; i < count; ++i) {
        lines[i].halfWidth = hw;
        fill(c, lines[i], colour.line);
    }
}
