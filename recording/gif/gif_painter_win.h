#pragma once
// A painter's pictures on a device context or a window: stretched into the rectangle, or in
// tiles of the image's size from its top-left corner.

#include <windows.h>

#include "recording/gif/gif_painter.h"

namespace qv {

void DrawGIFScreen(HDC dc, const TGIFRect& rect, const TPixelSurface& screen, bool tile);
// A painter's draw that paints each picture into the window's client area at `rect`.
TGIFPainter::TDraw WindowDraw(HWND window, TGIFRect rect, bool tile);

}  // namespace qv
