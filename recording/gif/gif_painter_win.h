#pragma once
// A painter's pictures on a device context or a window: stretched into the rectangle, or in
// tiles of the image's size from its top-left corner; and the canvases an image draws itself
// on (a device context, a window's client area).

#include <windows.h>

#include "recording/gif/gif_canvas.h"
#include "recording/gif/gif_painter.h"

namespace qv {

void DrawGIFScreen(HDC dc, const TGIFRect& rect, const TPixelSurface& screen, bool tile);
// A painter's draw that paints each picture into the window's client area at `rect`.
TGIFPainter::TDraw WindowDraw(HWND window, TGIFRect rect, bool tile);

// A device context the caller owns and keeps for as long as a painter draws on it.
class TDCCanvas : public TGIFCanvas {
 public:
  explicit TDCCanvas(HDC dc) : FDC(dc) {}
  HDC Handle() const { return FDC; }
  void SetHandle(HDC dc) { FDC = dc; }

  TPixelSurface CopyRect(const TGIFRect& rect, int width, int height) override;
  void DrawPicture(const TGIFRect& rect, const TPixelSurface& picture, bool tile) override;
  void DrawFrame(TGIFSubImage& frame, const TGIFRect& rect, bool transparent, bool tile) override;
  // The device context of a window or of the screen (a memory one is not).
  bool IsWindowCanvas() const override;

 private:
  HDC FDC;
};

// A window's client area, through a device context taken for each drawing: an animation drawn
// straight onto it outlives any one WM_PAINT.
class TWindowCanvas : public TGIFCanvas {
 public:
  explicit TWindowCanvas(HWND window) : FWindow(window) {}

  TPixelSurface CopyRect(const TGIFRect& rect, int width, int height) override;
  void DrawPicture(const TGIFRect& rect, const TPixelSurface& picture, bool tile) override;
  void DrawFrame(TGIFSubImage& frame, const TGIFRect& rect, bool transparent, bool tile) override;
  // While the window exists.
  bool IsWindowCanvas() const override;

 private:
  HWND FWindow;
};

// Takes and dispatches the calling thread's messages, through the application's loop when
// there is one; False after a quit message, which is posted again. A synchronous painter's
// wait runs it (installed by GIFImageModuleStart).
bool ProcessPainterMessages();

}  // namespace qv
