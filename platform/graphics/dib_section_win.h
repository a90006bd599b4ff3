#pragma once
// A 32-bpp bottom-up DIB section: pixels that GDI (AlphaBlend, BitBlt) and GDI+
// (through GdiPlusBitmap, PixelFormat32bppPARGB) both draw on without copies.

#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <memory>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/graphics/pixel_view.h"

namespace qv {

class TDibSection {
 public:
  TDibSection() = default;
  // Cleared to transparent black. A size of 0 gives an empty section (no handle).
  TDibSection(int width, int height);
  ~TDibSection();
  TDibSection(TDibSection&&) noexcept;
  TDibSection& operator=(TDibSection&&) noexcept;

  int Width() const { return FView.Width; }
  int Height() const { return FView.Height; }
  bool Empty() const { return !FBitmap; }
  HBITMAP Handle() const { return FBitmap.Get(); }
  const TPixelView& View() const { return FView; }
  // Another size makes new cleared pixels; the same size keeps the memory and its pixels,
  // which spares the cost of fresh pages for a picture that is redrawn whole anyway.
  void EnsureSize(int width, int height);

  // A GDI+ bitmap on these pixels (premultiplied); valid while the section lives.
  Gdiplus::Bitmap* GdiPlusBitmap();
  // Draws the section at (x, y) of `dc` with per-pixel alpha and a constant alpha.
  void AlphaBlendTo(HDC dc, int x, int y, BYTE constantAlpha = 255) const;

 private:
  TBitmapHandle FBitmap;
  TPixelView FView;
  std::unique_ptr<Gdiplus::Bitmap> FGdiPlus;
};

}  // namespace qv
