/*
 * Works in three passes over one clipped rectangle: frame to patch, cursor onto patch, patch back
 * to frame. The patch is kept between calls and remade only when the cursor's size changes.
 */
#include "recording/engine/cursor_painter_win.h"

#include <algorithm>
#include <cstring>

namespace qv {

void TCursorPainter::Draw(TFrameBitmap& target, TPoint origin) {
  if (target.BitsPerPixel() != 32 || !target.Bits()) return;
  if (!FCursor.Read()) return;
  const int width = FCursor.Width(), height = FCursor.Height();
  const int x = FCursor.TopLeft().X - origin.X, y = FCursor.TopLeft().Y - origin.Y;
  // A 32-pixel-wide cursor at x = -10 gives left 0 and right 22, and left - x = 10 is the first
  // patch column used.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, target.Width());
  const int bottom = std::min(y + height, target.Height());
  if (width <= 0 || height <= 0 || right <= left || bottom <= top) return;
  if (FPatch.Width() != width || FPatch.Height() != height) FPatch = TDibSection(width, height);
  if (FPatch.Empty()) return;
  const TPixelView& patch = FPatch.View();
  const size_t rowBytes = static_cast<size_t>(right - left) * 4;
  for (int row = top; row < bottom; ++row)
    std::memcpy(&patch.At(left - x, row - y), target.ScanLine(row) + ptrdiff_t{left} * 4, rowBytes);
  {
    TMemoryDC dc;
    TSelectObject select(dc.Get(), FPatch.Handle());
    DrawIconEx(dc.Get(), 0, 0, FCursor.Icon(), width, height, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing; the flush completes it before the patch's memory is read directly.
    GdiFlush();
  }
  for (int row = top; row < bottom; ++row)
    std::memcpy(target.ScanLine(row) + ptrdiff_t{left} * 4, &patch.At(left - x, row - y), rowBytes);
}

}  // namespace qv
