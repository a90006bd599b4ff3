#pragma once
// A window on bitmap pixels owned elsewhere, described as a device-independent
// bitmap describes itself: the lowest address of the pixels, the size, the bits
// per pixel, the distance between rows and whether the bottom row comes first.

#include <cstddef>
#include <cstdint>

namespace qv {

struct TImageView {
  uint8_t* Bits = nullptr;  // nullptr: a bitmap whose pixels cannot be reached
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;
  ptrdiff_t Stride = 0;  // bytes from one row to the next in memory
  bool BottomUp = true;

  int BytesPerPixel() const { return BitsPerPixel / 8; }
  // Bytes of pixel data in a row, without the padding up to the stride.
  size_t RowBytes() const {
    return (static_cast<size_t>(BitsPerPixel) * static_cast<size_t>(Width) + 7) / 8;
  }
  // Row `row` counted from the top of the picture, as a scan line of a bitmap.
  uint8_t* ScanLine(int row) const {
    const int memoryRow = BottomUp ? Height - 1 - row : row;
    return Bits + static_cast<ptrdiff_t>(memoryRow) * Stride;
  }

  // The stride of a device-independent bitmap: rows padded to 4 bytes.
  static ptrdiff_t DIBStride(int width, int bitsPerPixel) {
    return static_cast<ptrdiff_t>((static_cast<int64_t>(bitsPerPixel) * width + 31) / 32 * 4);
  }
};

}  // namespace qv
