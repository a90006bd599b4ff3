/*
 * Creates one block of 32-bit pixels and offers it as a GDI bitmap, as a pixel view and, on first
 * request, as a GDI+ bitmap. All three refer to the same memory, which FBitmap owns, so the other
 * two must be replaced or dropped together with it.
 */
#include "platform/graphics/dib_section_win.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace qv {

TDibSection::TDibSection(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("Negative bitmap size");
  if (width == 0 || height == 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  FBitmap.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!FBitmap || !bits) throw std::bad_alloc();
  FView = TPixelView::BottomUp(bits, width, height);
  // Rows of 32-bit pixels need no padding: 10 by 5 takes 200 bytes. The casts keep the product
  // from overflowing int.
  std::memset(bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

TDibSection::~TDibSection() = default;

void TDibSection::EnsureSize(int width, int height) {
  if (width == Width() && height == Height()) return;
  *this = TDibSection(width, height);
}

// The pixels keep their address when the handle changes owner, so the view and the GDI+ bitmap
// stay valid in the new section.
TDibSection::TDibSection(TDibSection&& other) noexcept
    : FBitmap(std::move(other.FBitmap)),
      FView(std::exchange(other.FView, {})),
      FGdiPlus(std::move(other.FGdiPlus)) {}

TDibSection& TDibSection::operator=(TDibSection&& other) noexcept {
  if (this != &other) {
    FGdiPlus.reset();  // before the pixels it points at go
    FBitmap = std::move(other.FBitmap);
    FView = std::exchange(other.FView, {});
    FGdiPlus = std::move(other.FGdiPlus);
  }
  return *this;
}

Gdiplus::Bitmap* TDibSection::GdiPlusBitmap() {
  if (Empty()) return nullptr;
  if (!FGdiPlus) {
    // GDI+ wants the address of the top row, which in a bottom-up section is not the start of the
    // memory; hence TopRow with the view's stride.
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(
        Width(), Height(), static_cast<INT>(FView.Stride), PixelFormat32bppPARGB, FView.TopRow);
    if (bitmap->GetLastStatus() != Gdiplus::Ok) throw std::bad_alloc();
    FGdiPlus = std::move(bitmap);
  }
  return FGdiPlus.get();
}

void TDibSection::AlphaBlendTo(HDC dc, int x, int y, BYTE constantAlpha) const {
  if (Empty()) return;
  TMemoryDC source(dc);
  TSelectObject select(source.Get(), FBitmap.Get());
  // AC_SRC_ALPHA expects premultiplied colours; the constant alpha scales them further, so 128
  // draws the section at about half strength.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, Width(), Height(), source.Get(), 0, 0, Width(), Height(), blend);
}

}  // namespace qv
