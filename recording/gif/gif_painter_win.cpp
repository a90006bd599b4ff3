/*
 * Puts composed screens onto Windows device contexts and reads areas back as surfaces. A painter's
 * draw function and both canvases end in DrawGIFScreen for whole pictures, and both canvases read
 * through CopyFromDC. The device context canvas uses the handle it was given, while the window
 * canvas takes a fresh one for each call. The message pump at the end keeps the calling thread's
 * messages moving while a synchronous painter waits.
 */
#include "recording/gif/gif_painter_win.h"

#include <cstring>

#include "platform/graphics/dib_section_win.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/application_win.h"
#include "recording/gif/frame_conversion_win.h"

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
    // Shrinking with this mode drops the surplus rows and columns instead of combining their
    // colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    put(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    return;
  }
  // Tiles that reach past the rectangle are cut at its edges.
  const int saved = SaveDC(dc);
  // The clip narrows whatever clip the caller had, so it is undone by RestoreDC. With 40-pixel
  // tiles in a 100-pixel wide rectangle, the third tile starts at 80 and shows only 20 pixels.
  IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  ForEachTileCorner(rect, screen.Width(), screen.Height(),
                    [&](int x, int y) { put(x, y, screen.Width(), screen.Height()); });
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

namespace {

TPixelSurface CopyFromDC(HDC dc, const TGIFRect& rect, int width, int height) {
  TPixelSurface result(width, height);
  // CopyRect of the window canvas passes its handle on unchecked and relies on this test for null.
  if (width <= 0 || height <= 0 || !dc) return result;
  TDibSection section(width, height);
  TMemoryDC memory(dc);
  {
    // The inner scope takes the section out of the memory context before its pixels are read.
    TSelectObject select(memory.Get(), section.Handle());
    SetStretchBltMode(memory.Get(), COLORONCOLOR);
    StretchBlt(memory.Get(), 0, 0, width, height, dc, rect.Left, rect.Top, rect.Right - rect.Left,
               rect.Bottom - rect.Top, SRCCOPY);
  }
  // GDI may batch its calls, so the copy must be flushed before the section's memory is read
  // directly.
  GdiFlush();
  const TPixelView from = section.View(), to = result.View();
  for (int y = 0; y < height; ++y) {
    uint32_t* row = to.Row(y);
    std::memcpy(row, from.Row(y), static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;  // GDI leaves alpha undefined
  }
  return result;
}

}  // namespace

TPixelSurface TDCCanvas::CopyRect(const TGIFRect& rect, int width, int height) {
  return CopyFromDC(FDC, rect, width, height);
}

void TDCCanvas::DrawPicture(const TGIFRect& rect, const TPixelSurface& picture, bool tile) {
  DrawGIFScreen(FDC, rect, picture, tile);
}

void TDCCanvas::DrawFrame(TGIFSubImage& frame, const TGIFRect& rect, bool transparent, bool tile) {
  Draw(frame, FDC, rect, transparent, tile);
}

bool TDCCanvas::IsWindowCanvas() const {
  return GetObjectType(FDC) == OBJ_DC;
}

TPixelSurface TWindowCanvas::CopyRect(const TGIFRect& rect, int width, int height) {
  TWindowDC dc(FWindow);
  return CopyFromDC(dc.Get(), rect, width, height);
}

void TWindowCanvas::DrawPicture(const TGIFRect& rect, const TPixelSurface& picture, bool tile) {
  TWindowDC dc(FWindow);
  if (dc.Get()) DrawGIFScreen(dc.Get(), rect, picture, tile);
}

void TWindowCanvas::DrawFrame(TGIFSubImage& frame, const TGIFRect& rect, bool transparent,
                              bool tile) {
  TWindowDC dc(FWindow);
  if (dc.Get()) Draw(frame, dc.Get(), rect, transparent, tile);
}

bool TWindowCanvas::IsWindowCanvas() const {
  return IsWindow(FWindow) != FALSE;
}

bool ProcessPainterMessages() {
  TApplication* application = TApplication::Instance();
  // Message queues belong to threads, so a painter waiting on another thread pumps its own queue
  // below.
  if (application && MainThread().IsMainThread()) {
    // The application's loop: its message hook sees these too, and it keeps a quit for its
    // own loop.
    application->ProcessMessages();
    return !application->Terminated();
  }
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has already taken the quit message, so without this the outer loop would never
      // see it or its exit code.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace qv
