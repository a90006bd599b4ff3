/*
 * Captures a screen area of the target's size into a reusable DIB section and copies it to the
 * target bitmap. The cursor is drawn on the section before the copy, so it becomes part of the
 * frame. A failed capture throws before the target is touched.
 */
#include "recording/engine/gdi_screen_grabber_win.h"

#include <cstring>
#include <stdexcept>

#include "platform/graphics/gdi_objects_win.h"

namespace qv {

void TCustomGDIScreenGrabber::CopyScreen(int left, int top, TFrameBitmap& target, bool withCursor) {
  const int width = target.Width(), height = target.Height();
  if (FSection.Width() != width || FSection.Height() != height)
    FSection = TDibSection(width, height);
  if (FSection.Empty()) throw std::runtime_error("Screen bitmap cannot be created");
  TWindowDC screen;
  TMemoryDC memory(screen.Get());
  if (!screen || !memory) throw std::runtime_error("Screen cannot be read");
  {
    TSelectObject select(memory.Get(), FSection.Handle());
    if (!BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), left, top, SRCCOPY | CAPTUREBLT))
      throw std::runtime_error("Screen cannot be read");
    if (withCursor) DrawCursor(memory.Get(), left, top);
    // GDI may batch its drawing; the flush completes it before the pixels are read directly from
    // memory.
    GdiFlush();
  }
  const TPixelView& pixels = FSection.View();
  // Each target row must hold width * 4 bytes.
  for (int y = 0; y < height; ++y)
    std::memcpy(target.ScanLine(y), pixels.Row(y), static_cast<size_t>(width) * 4);
}

// A cursor that cannot be read, copied or described is not drawn.
void TCustomGDIScreenGrabber::DrawCursor(HDC dc, int left, int top) {
  if (!FCursor.Read()) return;
  // Screen to section coordinates: a cursor at x 110 with left 100 is drawn at 10.
  DrawIconEx(dc, FCursor.TopLeft().X - left, FCursor.TopLeft().Y - top, FCursor.Icon(), 0, 0, 0,
             nullptr, DI_NORMAL);
}

}  // namespace qv
