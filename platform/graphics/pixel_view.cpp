/*
 * Does 8-bit alpha arithmetic on packed pixels and lays out bottom-up pixel memory for top-down
 * access. A surface owns the bytes, and the views made from it only point into them, so a view
 * must not outlive its surface.
 */
#include "platform/graphics/pixel_view.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {
// Rounds to nearest, and 255 acts as one: 128 * 128 gives 16511 / 255 = 64, and x * 255 gives x.
uint32_t Mul255(uint32_t a, uint32_t b) {
  return (a * b + 127) / 255;
}
}  // namespace

uint32_t Premultiply(uint32_t argb) {
  const uint32_t a = PixelAlpha(argb);
  return MakePixel(a, Mul255(PixelRed(argb), a), Mul255(PixelGreen(argb), a),
                   Mul255(PixelBlue(argb), a));
}

uint32_t BlendOver(uint32_t destination, uint32_t source, uint8_t constantAlpha) {
  const uint32_t a = Mul255(PixelAlpha(source), constantAlpha);
  auto channel = [&](uint32_t d, uint32_t s) {
    // A channel no greater than its pixel's alpha cannot push the sum past 255; the clamp stops
    // any other from spilling into the neighbouring channel.
    return std::min<uint32_t>(255, Mul255(s, constantAlpha) + Mul255(d, 255 - a));
  };
  return MakePixel(255, channel(PixelRed(destination), PixelRed(source)),
                   channel(PixelGreen(destination), PixelGreen(source)),
                   channel(PixelBlue(destination), PixelBlue(source)));
}

void TPixelView::Fill(uint32_t value) const {
  for (int y = 0; y < Height; ++y) std::fill_n(Row(y), Width, value);
}

TPixelView TPixelView::BottomUp(void* bits, int width, int height) {
  if (!bits || width <= 0 || height <= 0) return {};
  const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * 4;
  // For 2 x 3 pixels the stride is 8, so row 0 starts at bits + 16 and row 2 at bits.
  return {static_cast<uint8_t*>(bits) + (height - 1) * stride, width, height, -stride};
}

TPixelSurface::TPixelSurface(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("Negative surface size");
  FWidth = width;
  FHeight = height;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (bytes) FBits = std::make_unique<uint8_t[]>(bytes);  // value-initialised: all 0
}

}  // namespace qv
