// The pictures of the picture buttons and of the program's icon, drawn in code at any size: the
// program draws the buttons' faces at each button's own size and dpi, and the generator
// (resources/gen/make_faces.cpp) draws the icons from the same code. No window calls here, so
// that the generator builds on the host.
#pragma once
#include <cstdint>

// One pixel in the order a 32-bit device-independent bitmap holds it.
struct FacePixel {
    uint8_t b, g, r, a;
};

// A picture to draw into: width x height pixels, top row first, held by the caller.
struct FaceCanvas {
    FacePixel *pixels;
    int width;
    int height;
};

enum class FacePicture { Help, Go, Stop, Exit };
enum class FaceState { Normal, Pressed, Focused };

// The face of a picture button, filling the whole canvas, its picture and word drawn at dpi / 96.
void DrawButtonFace(FaceCanvas canvas, FacePicture picture, FaceState state, int dpi);

// The thickness of the face's edge lines at the dpi: one line of light above and at the left, two
// of shadow below and at the right, each this many pixels.
int FaceLineWidth(int dpi);

// The icon's faces: the program probing (also the window's icon), probing stopped, and the link
// down. Each keeps the disc and the pulse's shape, so the tray shows the same icon in another mood.
enum class IconFace { Probing, Stopped, LinkDown };

// The icon drawn square into the whole canvas (width is its size), with soft, partly clear edges.
void DrawIconFace(FaceCanvas canvas, IconFace face);
