#pragma once
// Bitmap handles to frames and back.

#include <windows.h>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/graphics/picture_win.h"
#include "recording/gif/gif_image.h"

namespace qv {

// The pixels of a bitmap handle: a DIB section of 1, 4 or 8 bits keeps its indices and colour
// table; any other bitmap is read as 32 bits. Raises for a handle that is not a bitmap.
TGIFBitmap BitmapFromHandle(HBITMAP bitmap);
// A monochrome bitmap's set (white) pixels as transparent ones.
TGIFMask MaskFromHandle(HBITMAP mask);

// A DIB section holding Bitmap (with its colour table).
TBitmapHandle MakeDIBSection(const TGIFBitmap& bitmap);
// A monochrome bitmap: transparent pixels white (1), opaque black (0).
TBitmapHandle MakeMaskBitmap(const TGIFMask& mask);

// Frame Assign from a bitmap handle; a Mask handle makes the bitmap a transparent one.
void AssignBitmap(TGIFSubImage& frame, HBITMAP bitmap, HBITMAP mask = nullptr);
// TGIFImage Add of a bitmap handle.
int AddBitmap(TGIFImage& image, HBITMAP bitmap);

// Frame Assign from the other graphics. An icon is drawn at its size and its mask becomes the
// transparent colour; an enhanced metafile is drawn at its size, and what it leaves undrawn
// becomes transparent; a picture gives its pixels. An empty one leaves the frame cleared.
void AssignIcon(TGIFSubImage& frame, HICON icon);
void AssignMetafile(TGIFSubImage& frame, HENHMETAFILE metafile);
void AssignPicture(TGIFSubImage& frame, const TPicture& picture);
// Frame AssignTo a bitmap: the rendered frame as a DIB section; none for an empty frame.
TBitmapHandle AssignToBitmap(TGIFSubImage& frame);

// Paints the frame. Rect is the place of the whole image on DC; without tiling the frame goes
// into its own part of it, with tiling copies of the frame fill Rect. Transparent pixels keep
// what DC shows when DoTransparent is set and the frame has a mask.
void Draw(TGIFSubImage& frame, HDC dc, const TGIFRect& rect, bool doTransparent, bool doTile);
// The frame stretched into Rect, or tiled from Rect's corner plus the frame's position.
void StretchDraw(TGIFSubImage& frame, HDC dc, const TGIFRect& rect, bool doTransparent,
                 bool doTile);
// Source stretched onto the destination where the mask bit is 0; where it is 1 the destination
// stays. The destination's text and background colours are left as they were.
void MaskedStretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                      int sourceY, int sourceWidth, int sourceHeight, HDC mask, int maskX,
                      int maskY);

}  // namespace qv
