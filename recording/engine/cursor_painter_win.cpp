#include "recording/engine/cursor_painter_win.h"

#include <algorithm>
#include <cstring>

namespace qv {

TCursorPainter::~TCursorPainter() {
  if (FIcon) DestroyIcon(FIcon);
}

void TCursorPainter::Draw(TFrameBitmap& target, TPoint origin) {
  if (target.BitsPerPixel() != 32 || !target.Bits()) return;
  CURSORINFO cursor{};
  cursor.cbSize = sizeof(cursor);
  if (!GetCursorInfo(&cursor) || cursor.flags != CURSOR_SHOWING) return;
  HICON icon = CopyIcon(cursor.hCursor);
  if (!icon) return;
  if (FIcon) DestroyIcon(FIcon);
  FIcon = icon;
  ICONINFO info{};
  if (!GetIconInfo(FIcon, &info)) return;
  BITMAP mask{};
  const bool sized = GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(mask), &mask);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (!sized) return;
  const int width = mask.bmWidth;
  const int height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;  // AND and XOR halves
  const int x = cursor.ptScreenPos.x - static_cast<int>(info.xHotspot) - origin.X;
  const int y = cursor.ptScreenPos.y - static_cast<int>(info.yHotspot) - origin.Y;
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
    DrawIconEx(dc.Get(), 0, 0, FIcon, width, height, 0, nullptr, DI_NORMAL);
    GdiFlush();
  }
  for (int row = top; row < bottom; ++row)
    std::memcpy(target.ScanLine(row) + ptrdiff_t{left} * 4, &patch.At(left - x, row - y), rowBytes);
}

}  // namespace qv
