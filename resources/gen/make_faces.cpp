// make_faces.cpp - draws the picture button faces and the application icon.
//
// The resources are generated rather than hand-edited so they stay consistent
// (same bevel, same font) and can be tweaked in code review.
//
//   g++ -std=c++17 -O2 -Wall -Wextra make_faces.cpp -o make_faces
//   ./make_faces <resources-dir>
//
// Writes <dir>/faces/face_NNNN.bmp (8-bit run-length encoded BMP with its palette): a set of the
// twelve faces for each of 100, 150 and 200 %, and the icons <dir>/tetherpro.ico,
// tetherstopped.ico and tetherdown.ico.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------- canvas ---

struct Color {
    uint8_t r, g, b, a;
};

constexpr Color rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

const Color kFace = rgb(192, 192, 192);
const Color kHilite = rgb(255, 255, 255);
const Color kShadow = rgb(128, 128, 128);
const Color kBlack = rgb(0, 0, 0);
const Color kClear = {0, 0, 0, 0};

struct Canvas {
    int w, h;
    std::vector<Color> px;

    Canvas(int width, int height, Color bg) : w(width), h(height), px(size_t(width * height), bg) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Color get(int x, int y) const { return px[size_t(y * w + x)]; }
    void set(int x, int y, Color c) {
        if (inside(x, y)) px[size_t(y * w + x)] = c;
    }

    // Paints c over the pixel with coverage k (0..1). Works on transparent
    // pixels too, which the icon needs for its soft edge.
    void blend(int x, int y, Color c, double k) {
        if (!inside(x, y) || k <= 0) return;
        Color d = get(x, y);
        double sa = k * c.a / 255.0, da = d.a / 255.0;
        double oa = sa + da * (1 - sa);
        auto mix = [&](uint8_t s, uint8_t t) {
            return uint8_t(std::lround((s * sa + t * da * (1 - sa)) / oa));
        };
        set(x, y, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), uint8_t(std::lround(oa * 255))});
    }
};

// Pixel-exact helpers, inclusive coordinates: used for bevels and text.
void fillRect(Canvas& c, int x0, int y0, int x1, int y1, Color col) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) c.set(x, y, col);
}
void hline(Canvas& c, int x0, int x1, int y, Color col) { fillRect(c, x0, y, x1, y, col); }
void vline(Canvas& c, int x, int y0, int y1, Color col) { fillRect(c, x, y0, x, y1, col); }

// Smooth shapes: a shape is an "is this point inside" test in design units, the pixels of the
// 100 % face (pixel x covers [x, x+1)). Each pixel is sampled 4x4 for soft edges.
using Shape = std::function<bool(double, double)>;

// Where fill() puts the shapes: scaled by s, then moved by (x, y) pixels. The 100 % faces and the
// icon are drawn where they stand.
struct Placement {
    double s = 1, x = 0, y = 0;
};
Placement gPlace;

void fill(Canvas& c, const Shape& in, Color col) {
    const int n = 4;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            int hits = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    if (in((x + (i + 0.5) / n - gPlace.x) / gPlace.s, (y + (j + 0.5) / n - gPlace.y) / gPlace.s)) ++hits;
            c.blend(x, y, col, double(hits) / (n * n));
        }
}

Shape circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape roundRect(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        double dx = std::max({x0 + r - x, 0.0, x - (x1 - r)});
        double dy = std::max({y0 + r - y, 0.0, y - (y1 - r)});
        return dx * dx + dy * dy <= r * r;
    };
}

struct Pt {
    double x, y;
};

// Even-odd rule, so any simple polygon works.
Shape polygon(std::vector<Pt> p) {
    return [=](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if ((p[i].y > y) != (p[j].y > y) &&
                x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                in = !in;
        return in;
    };
}

// A thick polyline with round joins and caps.
Shape stroke(std::vector<Pt> p, double halfWidth) {
    return [=](double x, double y) {
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            double vx = p[i + 1].x - p[i].x, vy = p[i + 1].y - p[i].y;
            double t = ((x - p[i].x) * vx + (y - p[i].y) * vy) / (vx * vx + vy * vy);
            t = std::clamp(t, 0.0, 1.0);
            double dx = x - (p[i].x + t * vx), dy = y - (p[i].y + t * vy);
            if (dx * dx + dy * dy <= halfWidth * halfWidth) return true;
        }
        return false;
    };
}

// ------------------------------------------------------------------ font ---

// A small bold proportional font: rows 0-6 sit above the baseline, rows 7-8
// are descenders. Only the letters the button words need.
struct Glyph {
    char ch;
    const char* rows[9];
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

const Glyph* findGlyph(char ch) {
    for (const Glyph& g : kFont)
        if (g.ch == ch) return &g;
    return nullptr;
}

int glyphWidth(const Glyph& g) {
    size_t w = 0;
    for (const char* row : g.rows) w = std::max(w, std::string(row).size());
    return int(w);
}

const int kLetterGap = 1;

int textWidth(const std::string& s) {
    int w = 0;
    for (char ch : s)
        if (const Glyph* g = findGlyph(ch)) w += glyphWidth(*g) + kLetterGap;
    return w > 0 ? w - kLetterGap : 0;
}

// The pixel where design cell i begins at scale s: whole pixels, so that every cell of a letter is
// solid, never blended (at 150 % the cells are one and two pixels in turn).
int cellStart(int i, double s) { return int(std::lround(i * s)); }

// (x, top) is the top-left of the cap height, in pixels; the letters' cells are scaled by s.
void drawText(Canvas& c, int x, int top, const std::string& s, Color col, double scale) {
    int column = 0;
    for (char ch : s) {
        const Glyph* g = findGlyph(ch);
        if (!g) continue;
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

void drawTrafficLight(Canvas& c, double ox, double oy, bool green) {
    const double cx = ox + 14.5;
    fill(c, roundRect(cx - 6, oy + 3, cx + 6, oy + 28.5, 3.5), rgb(16, 16, 16));
    fill(c, roundRect(cx - 5, oy + 4, cx + 5, oy + 27.5, 2.5), rgb(64, 64, 60));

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
    for (const Lamp& l : lamps) {
        fill(c, circle(cx, l.y, 3.3), rgb(8, 8, 8));
        fill(c, circle(cx, l.y, 2.7), l.on ? l.lit : l.dim);
        if (l.on) fill(c, circle(cx - 0.9, l.y - 0.9, 0.9), rgb(255, 255, 220));
    }
}

void drawDoor(Canvas& c, double ox, double oy) {
    const Color frame = rgb(96, 56, 24), dark = rgb(72, 40, 16);
    const Color wood = rgb(184, 120, 60), panel = rgb(150, 92, 44);

    // Frame and the dark doorway behind the opened leaf.
    fill(c, polygon({{ox + 11, oy + 4}, {ox + 25, oy + 4}, {ox + 25, oy + 28}, {ox + 11, oy + 28}}), frame);
    fill(c, polygon({{ox + 13, oy + 6}, {ox + 23, oy + 6}, {ox + 23, oy + 27}, {ox + 13, oy + 27}}), rgb(20, 16, 24));
    fill(c, polygon({{ox + 11, oy + 27}, {ox + 25, oy + 27}, {ox + 25, oy + 28}, {ox + 11, oy + 28}}), dark);  // threshold

    // The leaf swings toward the viewer on its left hinge, so its free edge
    // is nearer and drawn taller. Dark leaf first, then the wood 1 px inside
    // it, which keeps the vertical edges crisp.
    const Pt ht{ox + 13, oy + 6}, hb{ox + 13, oy + 27}, ft{ox + 5, oy + 2.5}, fb{ox + 5, oy + 29.5};
    fill(c, polygon({ht, ft, fb, hb}), dark);
    fill(c, polygon({{ht.x - 1, ht.y + 0.8}, {ft.x + 1, ft.y + 1.1}, {fb.x + 1, fb.y - 1.1}, {hb.x - 1, hb.y - 0.8}}),
         wood);

    // Two panels in the same perspective, interpolated between hinge and
    // free edge; d is the distance from the hinge in pixels.
    auto at = [&](double d, double v) {  // v: 0 top .. 1 bottom
        double u = d / (ht.x - ft.x);
        double top = ht.y + (ft.y - ht.y) * u, bot = hb.y + (fb.y - hb.y) * u;
        return Pt{ht.x - d, top + (bot - top) * v};
    };
    fill(c, polygon({at(2, 0.1), at(6, 0.1), at(6, 0.45), at(2, 0.45)}), panel);
    fill(c, polygon({at(2, 0.55), at(6, 0.55), at(6, 0.9), at(2, 0.9)}), panel);
    Pt knob = at(5.6, 0.5);
    fill(c, circle(knob.x, knob.y, 1.0), rgb(255, 216, 64));
}

void drawQuestionMark(Canvas& c, double ox, double oy) {
    const double cx = ox + 14.5, cy = oy + 10, rOut = 6.5, rIn = 3;
    // The hook is a ring minus its lower-left quarter; the stem drops from its end.
    Shape hook = [=](double x, double y) {
        double dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
        bool lowerLeft = dx < 0 && dy > 0;
        return d2 <= rOut * rOut && d2 >= rIn * rIn && !lowerLeft;
    };
    Shape stem = polygon({{cx - 1.8, cy + rIn}, {cx + 1.8, cy + rIn}, {cx + 1.8, oy + 20.5}, {cx - 1.8, oy + 20.5}});
    Shape mark = [=](double x, double y) {
        return hook(x, y) || stem(x, y) || circle(cx, oy + 24.5, 2.3)(x, y);
    };
    // A dark copy one pixel down-right gives it a little depth.
    fill(c, [=](double x, double y) { return mark(x - 1, y - 1); }, rgb(112, 0, 0));
    fill(c, mark, rgb(224, 0, 0));
}

// ----------------------------------------------------------------- faces ---

enum class State { Normal, Pressed, Focused };

// The sets of faces: the scale their pictures and words are drawn at, their size, and the number
// added to a face's resource number. Each size is that of the dialogs' 44 x 21-unit picture
// buttons (MS Sans Serif 8) at 96, 144 and 192 dpi, so that a face covers its button pixel for
// pixel; the picture and the word are centred in it.
struct FaceSet {
    double scale;
    int w, h;
    int offset;
};
const FaceSet kFaceSets[] = {{1.0, 77, 34, 0}, {1.5, 110, 50, 10000}, {2.0, 143, 63, 20000}};

// The picture's box in design units: 32 high.
const int kDesignH = 32;

// Lines t pixels thick, edge k pixels in from the face's border.
void raisedBevel(Canvas& c, int t) {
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

void sunkenBevel(Canvas& c, int t) {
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

struct Button {
    int index;  // last digit of the resource id
    const char* word;
};

const Button kButtons[] = {{0, "Help"}, {1, "Go"}, {2, "Stop"}, {3, "Exit"}};

Canvas drawFace(const Button& btn, State state, const FaceSet& set) {
    const double s = set.scale;
    Canvas c(set.w, set.h, kFace);
    // Pressed moves everything a whole pixel (two at 200 %) down and right; the bevels are as thick.
    const int shift = state == State::Pressed ? int(s) : 0;
    const int thick = int(s);
    const int top = int(std::lround((set.h - kDesignH * s) / 2));
    gPlace = {s, double(shift), double(top + shift)};
    const double ox = 2, oy = 0;
    switch (btn.index) {
        case 0: drawQuestionMark(c, ox, oy); break;
        case 1: drawTrafficLight(c, ox, oy, true); break;
        case 2: drawTrafficLight(c, ox, oy, false); break;
        case 3: drawDoor(c, ox, oy); break;
    }
    gPlace = {};

    // Centre the word in the space right of the picture.
    const int textLeft = cellStart(28, s), textRight = set.w - cellStart(4, s);
    int w = cellStart(textWidth(btn.word), s);
    int x = textLeft + (textRight - textLeft - w) / 2 + shift;
    int textTop = top + cellStart(11, s) + shift;
    drawText(c, x, textTop, btn.word, kBlack, s);
    if (state == State::Focused)
        fillRect(c, x - cellStart(1, s), textTop + cellStart(10, s), x + w + cellStart(1, s) - 1,
                 textTop + cellStart(11, s) - 1, rgb(224, 0, 0));

    // Bevel last, so nothing drawn above can spill over the edge.
    if (state == State::Pressed)
        sunkenBevel(c, thick);
    else
        raisedBevel(c, thick);
    return c;
}

// ------------------------------------------------------------------ icon ---

// The icon's faces: the program probing (also the window's icon), probing stopped, and the link
// down. Each keeps the disc and the pulse's shape, so the tray shows the same icon in another mood.
enum class IconFace { Probing, Stopped, LinkDown };

Canvas drawIcon(int size, IconFace face = IconFace::Probing) {
    Canvas c(size, size, kClear);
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
    const auto& colour = colours[int(face)];
    fill(c, circle(m, m, r), colour.rim);
    fill(c, circle(m, m, r - s / 24), colour.body);
    fill(c, circle(m - s * 0.08, m - s * 0.1, r * 0.62), colour.spot);

    // The "still alive" pulse, outlined so it reads on the disc at 16 px. With the link down it is
    // a flat line broken in the middle: no pulse comes through.
    std::vector<std::vector<Pt>> lines;
    if (face == IconFace::LinkDown)
        lines = {{{0.10, 0.56}, {0.40, 0.56}}, {{0.60, 0.56}, {0.90, 0.56}}};
    else
        lines = {{{0.10, 0.56}, {0.33, 0.56}, {0.43, 0.22}, {0.57, 0.82}, {0.67, 0.56}, {0.90, 0.56}}};
    double hw = size >= 32 ? 1.7 : 0.95;
    for (auto& line : lines) {
        for (Pt& p : line) p = {p.x * s, p.y * s};
        fill(c, stroke(line, hw + (size >= 32 ? 1.2 : 0.7)), colour.outline);
    }
    for (const auto& line : lines) fill(c, stroke(line, hw), colour.line);
    return c;
}

// --------------------------------------------------------------- writers ---

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

const uint32_t kBiRgb = 0, kBiRle8 = 1;

void putInfoHeader(Bytes& b, int w, int h, int bits, uint32_t imageSize, uint32_t coloursUsed = 0,
                   uint32_t compression = kBiRgb) {
    put32(b, 40);  // BITMAPINFOHEADER
    put32(b, uint32_t(w));
    put32(b, uint32_t(h));
    put16(b, 1);  // planes
    put16(b, uint32_t(bits));
    put32(b, compression);
    put32(b, imageSize);
    put32(b, 3780);  // 96 dpi in pixels per metre
    put32(b, 3780);
    put32(b, coloursUsed);  // 0: all that the bit count allows
    put32(b, 0);
}

bool writeFile(const std::filesystem::path& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    if (!f) {
        std::fprintf(stderr, "make_faces: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("  %s\n", path.string().c_str());
    return true;
}

// Run-length encodes one row of palette indices (8 bits a pixel) in the fewest bytes: each piece
// is either a run of one index (count, index) or, for 3 to 255 differing pixels, an absolute run
// (0, count, the indices, padded to a whole word). The row ends with end-of-line (0, 0).
void putRle8Row(Bytes& b, const uint8_t* row, int w) {
    // cost[i]: fewest bytes for the first i pixels; piece[i]: how the last piece before i is written.
    struct Piece {
        int length;
        bool absolute;
    };
    std::vector<int> cost(size_t(w) + 1, 0);
    std::vector<Piece> piece(size_t(w) + 1, Piece{0, false});
    for (int end = 1; end <= w; ++end) {
        cost[size_t(end)] = -1;
        bool same = true;  // pixels start..end-1 all hold one index
        for (int start = end - 1; start >= 0 && end - start <= 255; --start) {
            const int length = end - start;
            same = same && row[start] == row[end - 1];
            if (same) {
                int c = cost[size_t(start)] + 2;
                if (cost[size_t(end)] < 0 || c < cost[size_t(end)]) {
                    cost[size_t(end)] = c;
                    piece[size_t(end)] = {length, false};
                }
            }
            if (length >= 3) {
                int c = cost[size_t(start)] + 2 + length + (length & 1);
                if (c < cost[size_t(end)]) {
                    cost[size_t(end)] = c;
                    piece[size_t(end)] = {length, true};
                }
            }
        }
    }
    std::vector<Piece> pieces;
    for (int end = w; end > 0; end -= piece[size_t(end)].length) pieces.push_back(piece[size_t(end)]);
    int at = 0;
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
        if (p->absolute) {
            b.push_back(0);
            b.push_back(uint8_t(p->length));
            b.insert(b.end(), row + at, row + at + p->length);
            if (p->length & 1) b.push_back(0);
        } else {
            b.push_back(uint8_t(p->length));
            b.push_back(row[at]);
        }
        at += p->length;
    }
    b.push_back(0);  // end of line
    b.push_back(0);
}

// Bottom-up BMP that LoadBitmap accepts: 8 bits a pixel, run-length encoded, with a palette of
// exactly the colours used when there are at most 256 (every face has fewer than 60, so the picture
// is the same, in about a third of the bytes, and the long runs of button face halve that again),
// else uncompressed 24 bits a pixel. The system decodes the runs when it loads the bitmap.
bool writeBmp(const std::filesystem::path& path, const Canvas& c) {
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    bool paletted = true;
    for (int y = c.h - 1; y >= 0 && paletted; --y)
        for (int x = 0; x < c.w; ++x) {
            Color p = c.get(x, y);
            uint32_t key = uint32_t(p.b) | uint32_t(p.g) << 8 | uint32_t(p.r) << 16;
            size_t i = 0;
            while (i < palette.size() && palette[i] != key) ++i;
            if (i == palette.size()) {
                if (palette.size() == 256) {
                    paletted = false;
                    break;
                }
                palette.push_back(key);
            }
            indices.push_back(uint8_t(i));
        }
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    if (paletted) {
        Bytes image;
        for (int y = 0; y < c.h; ++y) putRle8Row(image, &indices[size_t(y * c.w)], c.w);  // bottom row first
        image.push_back(0);  // end of bitmap
        image.push_back(1);
        const uint32_t paletteBytes = uint32_t(palette.size() * 4);
        put32(b, uint32_t(14 + 40 + paletteBytes + image.size()));
        put32(b, 0);
        put32(b, 14 + 40 + paletteBytes);
        putInfoHeader(b, c.w, c.h, 8, uint32_t(image.size()), uint32_t(palette.size()), kBiRle8);
        for (uint32_t colour : palette) put32(b, colour);  // blue, green, red, 0
        b.insert(b.end(), image.begin(), image.end());
        return writeFile(path, b);
    }
    const int stride = (c.w * 3 + 3) & ~3;
    const uint32_t imageSize = uint32_t(stride * c.h);
    put32(b, 14 + 40 + imageSize);
    put32(b, 0);
    put32(b, 14 + 40);
    putInfoHeader(b, c.w, c.h, 24, imageSize);
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) {
            Color p = c.get(x, y);
            b.push_back(p.b);
            b.push_back(p.g);
            b.push_back(p.r);
        }
        for (int pad = c.w * 3; pad < stride; ++pad) b.push_back(0);
    }
    return writeFile(path, b);
}

// 32-bit BGRA images with an AND mask (for systems that ignore the alpha).
bool writeIco(const std::filesystem::path& path, const std::vector<Canvas>& images) {
    std::vector<Bytes> dibs;
    for (const Canvas& c : images) {
        const int maskStride = ((c.w + 31) / 32) * 4;
        Bytes d;
        putInfoHeader(d, c.w, c.h * 2, 32, uint32_t(c.w * c.h * 4 + maskStride * c.h));
        for (int y = c.h - 1; y >= 0; --y)
            for (int x = 0; x < c.w; ++x) {
                Color p = c.get(x, y);
                d.insert(d.end(), {p.b, p.g, p.r, p.a});
            }
        for (int y = c.h - 1; y >= 0; --y) {
            Bytes row(size_t(maskStride), 0);
            for (int x = 0; x < c.w; ++x)
                if (c.get(x, y).a < 128) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            d.insert(d.end(), row.begin(), row.end());
        }
        dibs.push_back(d);
    }

    Bytes b;
    put16(b, 0);
    put16(b, 1);  // icon
    put16(b, uint32_t(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        b.push_back(uint8_t(images[i].w));
        b.push_back(uint8_t(images[i].h));
        b.push_back(0);  // no palette
        b.push_back(0);
        put16(b, 1);   // planes
        put16(b, 32);  // bits per pixel
        put32(b, uint32_t(dibs[i].size()));
        put32(b, offset);
        offset += uint32_t(dibs[i].size());
    }
    for (const Bytes& d : dibs) b.insert(b.end(), d.begin(), d.end());
    return writeFile(path, b);
}

// ------------------------------------------------------------------ main ---

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path out = argc > 1 ? argv[1] : ".";
    std::error_code ec;
    fs::create_directories(out / "faces", ec);
    if (ec) {
        std::fprintf(stderr, "make_faces: cannot create %s: %s\n", (out / "faces").string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    // Resource ids: 1200+n normal, 3200+n pressed, 5200+n focused, plus the size's offset.
    const struct {
        int base;
        State state;
    } sets[] = {{1200, State::Normal}, {3200, State::Pressed}, {5200, State::Focused}};

    bool ok = true;
    for (const FaceSet& size : kFaceSets)
        for (const auto& set : sets)
            for (const Button& btn : kButtons) {
                std::string name = "face_" + std::to_string(size.offset + set.base + btn.index) + ".bmp";
                ok &= writeBmp(out / "faces" / name, drawFace(btn, set.state, size));
            }
    ok &= writeIco(out / "tetherpro.ico", {drawIcon(32), drawIcon(16)});
    ok &= writeIco(out / "tetherstopped.ico", {drawIcon(32, IconFace::Stopped), drawIcon(16, IconFace::Stopped)});
    ok &= writeIco(out / "tetherdown.ico", {drawIcon(32, IconFace::LinkDown), drawIcon(16, IconFace::LinkDown)});
    return ok ? 0 : 1;
}
