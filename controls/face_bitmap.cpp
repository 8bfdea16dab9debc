#include "controls/face_bitmap.h"

HBITMAP MakeFaceBitmap(int width, int height, FacePixel **pixels)
{
    *pixels = nullptr;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top row first, as the drawing fills it
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits == nullptr) {
        DeleteObject(bitmap);
        return nullptr;
    }
    *pixels = static_cast<FacePixel *>(bits);
    return bitmap;
}
