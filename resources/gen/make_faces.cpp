// make_faces.cpp - writes the application's icon, which Explorer shows from the program file.
//
// The icon is drawn by the program's own drawing code (controls/button_faces.cpp, which also draws
// the picture buttons' faces and the tray's other faces at run time), so it stays consistent with
// them and can be tweaked in code review.
//
//   g++ -std=c++17 -O2 -Wall -Wextra -I <repo> make_faces.cpp <repo>/controls/button_faces.cpp -o make_faces
//   ./make_faces <resources-dir>
//
// Writes the icon <dir>/tetherpro.ico.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/button_faces.h"

// ---------------------------------------------------------------- canvas ---

// A picture the drawing code of the program fills, kept here to be written out.
struct Canvas {
    int w, h;
    std::vector<FacePixel> px;

    Canvas(int width, int height) : w(width), h(height), px(size_t(width * height)) {}
    FaceCanvas target() { return {px.data(), w, h}; }
    FacePixel get(int x, int y) const { return px[size_t(y * w + x)]; }
};

Canvas drawIcon(int size, IconFace face = IconFace::Probing)
{
    Canvas c(size, size);
    DrawIconFace(c.target(), face);
    return c;
}

// --------------------------------------------------------------- writers ---

using Bytes = std::vector<uint8_t>;

void put16(Bytes &b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

const uint32_t kBiRgb = 0;

void putInfoHeader(Bytes &b, int w, int h, int bits, uint32_t imageSize, uint32_t coloursUsed = 0,
                   uint32_t compression = kBiRgb)
{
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

bool writeFile(const std::filesystem::path &path, const Bytes &b)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    if (!f) {
        std::fprintf(stderr, "make_faces: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("  %s\n", path.string().c_str());
    return true;
}

// 32-bit BGRA images with an AND mask (for systems that ignore the alpha).
bool writeIco(const std::filesystem::path &path, const std::vector<Canvas> &images)
{
    std::vector<Bytes> dibs;
    for (const Canvas &c : images) {
        const int maskStride = ((c.w + 31) / 32) * 4;
        Bytes d;
        putInfoHeader(d, c.w, c.h * 2, 32, uint32_t(c.w * c.h * 4 + maskStride * c.h));
        for (int y = c.h - 1; y >= 0; --y)
            for (int x = 0; x < c.w; ++x) {
                FacePixel p = c.get(x, y);
                d.insert(d.end(), {p.b, p.g, p.r, p.a});
            }
        for (int y = c.h - 1; y >= 0; --y) {
            Bytes row(size_t(maskStride), 0);
            for (int x = 0; x < c.w; ++x)
                if (c.get(x, y).a < 128)
                    row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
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
    for (const Bytes &d : dibs)
        b.insert(b.end(), d.begin(), d.end());
    return writeFile(path, b);
}

// ------------------------------------------------------------------ main ---

int main(int argc, char **argv)
{
    namespace fs = std::filesystem;
    const fs::path out = argc > 1 ? argv[1] : ".";
    bool ok = true;
    ok &= writeIco(out / "tetherpro.ico", {drawIcon(32), drawIcon(16)});
    return ok ? 0 : 1;
}
