/*
 * Dims pixels through a 256-entry lookup table that is built on first use and shared by the
 * single-value, single-pixel and row-range functions.
 */
#include "editor/attach_control.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {
const std::array<uint8_t, 256>& DimTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    // Adding 50 before the integer division rounds to nearest: 255 gives 16625 / 100 = 166, where
    // plain truncation would give 165.
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i * 65 + 50) / 100);
    return t;
  }();
  return table;
}
}  // namespace

uint8_t DimChannel(uint8_t value) {
  return DimTable()[value];
}

uint32_t DimPixel(uint32_t p) {
  const auto& t = DimTable();
  return MakePixel(255, t[PixelRed(p)], t[PixelGreen(p)], t[PixelBlue(p)]);
}

void DimPixels(const TPixelView& source, const TPixelView& dest, int firstRow, int lastRow) {
  const auto& t = DimTable();
  const int width = std::min(source.Width, dest.Width);
  // The range is cut to both pictures, so the last slice of a split job may ask for too many rows.
  lastRow = std::min({lastRow, source.Height, dest.Height});
  for (int y = std::max(firstRow, 0); y < lastRow; ++y) {
    uint8_t* in = reinterpret_cast<uint8_t*>(source.Row(y));
    uint8_t* out = reinterpret_cast<uint8_t*>(dest.Row(y));
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = t[in[0]];
      out[1] = t[in[1]];
      out[2] = t[in[2]];
      out[3] = 255;
      in[3] = 255;
    }
  }
}

}  // namespace qv
