// The bitmap a face is drawn into: 32 bits a pixel, top row first, as FacePixel and FaceCanvas
// hold it, for the buttons' faces and the notification-area icon's alike.
#pragma once
#include <windows.h>

#include "controls/button_faces.h"

// A device-independent bitmap of width x height whose pixels are at *pixels; null (and *pixels
// null) when it cannot be made. The caller owns it.
HBITMAP MakeFaceBitmap(int width, int height, FacePixel **pixels);
