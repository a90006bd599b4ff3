#pragma once
// Pixel formats of bitmaps, and the conversion to 8 bits per pixel that the recorder applies
// to every frame while colour reduction is off (the default setting).
//
// That conversion is ours, not the platform's: the platform's would map every frame onto one
// fixed palette and shift the flat colours of a desktop. Instead:
//  - a frame of at most 256 colours keeps exactly its colours (in the order they first
//    appear, rows top to bottom), so the GIF frame is lossless;
//  - a frame of more colours gets 256 colours from the octree quantiser, and every pixel
//    takes the palette colour nearest to it (squared distance, the lowest index among equals).
// There is no dithering, so a flat colour always becomes one index and never a pattern of
// dots; the result depends on the pixels only.

#include "recording/gif/gif_bitmap.h"

namespace qv {

// An 8-bit bitmap whose colour table holds exactly the colours used (at most 256). 1- and
// 4-bit sources keep their indices and colour table.
TGIFBitmap ConvertBitmapTo8Bit(const TGIFBitmapView& source);

TPixelFormat GetBitmapPixelFormat(const TGIFBitmap& bitmap);
// Converts the pixels: to pf8bit as ConvertBitmapTo8Bit, to pf24bit and pf32bit by their
// colours. Other formats raise "Unsupported PixelFormat".
void SetBitmapPixelFormat(TGIFBitmap& bitmap, TPixelFormat pixelFormat);

}  // namespace qv
