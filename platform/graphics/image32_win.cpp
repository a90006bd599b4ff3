/*
 * Paints the bitmap one to one and fills the rest of the area with Color. Replacing or taking the
 * bitmap invalidates the whole control, changing it in place only the given part.
 */
#include "platform/graphics/image32_win.h"

#include <algorithm>

namespace qv {

TImage32::TImage32(TComponent* owner) : TWinControl(owner) {
  SetColor(clBlack);
}

void TImage32::SetBitmap(TDibSection bitmap) {
  FBitmap = std::move(bitmap);
  Invalidate();
}

TDibSection TImage32::TakeBitmap() {
  // The move leaves FBitmap empty with a cleared view, so the next paint finds no pixels to copy.
  TDibSection taken = std::move(FBitmap);
  Invalidate();
  return taken;
}

void TImage32::BitmapChanged(const TRect& area) {
  InvalidateArea(area);
}

void TImage32::PaintWindow(HDC dc, const RECT& area) {
  const int right = std::min<int>(area.right, FBitmap.Width());
  const int bottom = std::min<int>(area.bottom, FBitmap.Height());
  if (right > area.left && bottom > area.top) {
    TMemoryDC source(dc);
    TSelectObject select(source.Get(), FBitmap.Handle());
    BitBlt(dc, area.left, area.top, right - area.left, bottom - area.top, source.Get(), area.left,
           area.top, SRCCOPY);
  }
  // What the bitmap does not cover.
  TBrushHandle brush(CreateSolidBrush(ColorToRGB(Color())));
  // For a 100 by 80 bitmap and an area of 150 by 120 from the origin, this fills x 100 to 150 at
  // full height; the strip below then covers only x 0 to 100.
  if (right < area.right) {
    const RECT r{std::max<LONG>(right, area.left), area.top, area.right, area.bottom};
    FillRect(dc, &r, brush.Get());
  }
  if (bottom < area.bottom) {
    const RECT r{area.left, std::max<LONG>(bottom, area.top), std::min<LONG>(right, area.right),
                 area.bottom};
    FillRect(dc, &r, brush.Get());
  }
}

}  // namespace qv
