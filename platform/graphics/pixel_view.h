#pragma once
// 32-bit pixels as the program keeps them: one uint32_t per pixel, 0xAARRGGBB in
// memory order B, G, R, A, rows of Width * 4 bytes (always 4-byte aligned) stored
// bottom-up as in a DIB. Surfaces that are drawn with alpha hold premultiplied
// values (PARGB), which is what AlphaBlend with AC_SRC_ALPHA and GDI+'s
// PixelFormat32bppPARGB take; a view itself does not care what the values mean.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

constexpr uint32_t PixelAlpha(uint32_t p) {
  return p >> 24;
}
constexpr uint32_t PixelRed(uint32_t p) {
  return (p >> 16) & 0xFF;
}
constexpr uint32_t PixelGreen(uint32_t p) {
  return (p >> 8) & 0xFF;
}
constexpr uint32_t PixelBlue(uint32_t p) {
  return p & 0xFF;
}
constexpr uint32_t MakePixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Premultiply(uint32_t argb);
// What AlphaBlend(AC_SRC_OVER, AC_SRC_ALPHA, constant alpha) makes of a premultiplied
// source pixel over an opaque destination pixel; the oracle of the pixel tests.
uint32_t BlendOver(uint32_t destination, uint32_t premultipliedSource, uint8_t constantAlpha);

// A window on pixels owned elsewhere; rows are addressed from the top.
struct TPixelView {
  uint8_t* TopRow = nullptr;  // the first byte of row 0
  int Width = 0;
  int Height = 0;
  ptrdiff_t Stride = 0;  // bytes from one row to the row below; negative when bottom-up

  bool Empty() const { return Width <= 0 || Height <= 0 || !TopRow; }
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(TopRow + y * Stride); }
  uint32_t& At(int x, int y) const { return Row(y)[x]; }
  void Fill(uint32_t value) const;

  // The view of bottom-up pixels whose lowest address (the bottom row) is `bits`.
  static TPixelView BottomUp(void* bits, int width, int height);
};

// Pixels in memory of their own, laid out bottom-up like a DIB section.
class TPixelSurface {
 public:
  TPixelSurface() = default;
  TPixelSurface(int width, int height);  // cleared to 0

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TPixelView View() const { return TPixelView::BottomUp(FBits.get(), FWidth, FHeight); }
  uint32_t& At(int x, int y) const { return View().At(x, y); }
  // Lowest address first, as a DIB's bits.
  const uint8_t* Bits() const { return FBits.get(); }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::unique_ptr<uint8_t[]> FBits;
};

}  // namespace qv
