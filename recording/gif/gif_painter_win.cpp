#include "recording/gif/gif_painter_win.h"

namespace qv {

void DrawGIFScreen(HDC dc, const TGIFRect& rect, const TPixelSurface& screen, bool tile) {
  if (screen.Width() <= 0 || screen.Height() <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = screen.Width();
  info.bmiHeader.biHeight = screen.Height();  // bottom-up, as the surface
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const auto put = [&](int x, int y, int width, int height) {
    StretchDIBits(dc, x, y, width, height, 0, 0, screen.Width(), screen.Height(), screen.Bits(),
                  &info, DIB_RGB_COLORS, SRCCOPY);
  };
  if (!tile) {
    SetStretchBltMode(dc, COLORONCOLOR);
    put(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    return;
  }
  // Tiles that reach past the rectangle are cut at its edges.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  for (int y = rect.Top; y < rect.Bottom; y += screen.Height()) {
    for (int x = rect.Left; x < rect.Right; x += screen.Width()) {
      put(x, y, screen.Width(), screen.Height());
    }
  }
  RestoreDC(dc, saved);
}

TGIFPainter::TDraw WindowDraw(HWND window, TGIFRect rect, bool tile) {
  return [window, rect, tile](const TPixelSurface& screen) {
    if (HDC dc = GetDC(window)) {
      DrawGIFScreen(dc, rect, screen, tile);
      ReleaseDC(window, dc);
    }
  };
}

}  // namespace qv
