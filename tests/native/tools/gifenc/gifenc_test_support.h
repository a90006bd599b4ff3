/*
 * Encodes a TGIFBitmap as the bytes of a BMP file, builds 32-bit frames from a colour function and
 * stores byte vectors on disk. A test can chain the three steps, since each takes what the one
 * before returns and they share no state.
 */
#pragma once
// BMP files written by the tests, and a scratch folder that removes itself.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording/gif/gif_bitmap.h"

namespace qv::test {

// A BMP file of Bitmap's own format (5-6-5 bitmaps with colour masks), bottom-up unless
// TopDown.
inline std::vector<uint8_t> EncodeBMP(const TGIFBitmap& bitmap, bool topDown = false) {
  const bool masks = bitmap.PixelFormat() == pf16bit;
  const uint32_t colors = static_cast<uint32_t>(bitmap.ColorTable.size());
  // The pixels start after both headers, the masks and the colour table: 14 + 40 + 12 = 66 for a
  // 5-6-5 bitmap without a table, 54 + 4 * 256 = 1078 for one with 256 colours.
  const uint32_t offset = 14 + 40 + (masks ? 12 : 0) + 4 * colors;
  const uint32_t stride = static_cast<uint32_t>(bitmap.Stride());
  const uint32_t size = offset + stride * static_cast<uint32_t>(bitmap.Height());
  std::vector<uint8_t> f;
  // Appends the low byte first, as BMP requires, whatever the machine's byte order: put(0x07E0, 4)
  // gives E0 07 00 00.
  const auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  f.push_back('B');
  f.push_back('M');
  put(size, 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<uint32_t>(bitmap.Width()), 4);
  // A negative height tells readers that the top row comes first. The cast keeps the two's
  // complement bits, so -2 becomes FE FF FF FF.
  put(static_cast<uint32_t>(topDown ? -bitmap.Height() : bitmap.Height()), 4);
  put(1, 2);
  put(static_cast<uint32_t>(bitmap.BitsPerPixel()), 2);
  put(masks ? 3 : 0, 4);
  put(0, 4);
  put(2835, 4);
  put(2835, 4);
  put(colors, 4);
  put(0, 4);
  if (masks) {
    put(0xF800, 4);
    put(0x07E0, 4);
    put(0x001F, 4);
  }
  for (const TGIFRGBQuad& q : bitmap.ColorTable) {
    f.push_back(q.Blue);
    f.push_back(q.Green);
    f.push_back(q.Red);
    f.push_back(0);
  }
  for (int i = 0; i < bitmap.Height(); ++i) {
    // Rows are copied with their padding, which keeps the file length equal to the size in the
    // header.
    const uint8_t* row = bitmap.ScanLine(topDown ? i : bitmap.Height() - 1 - i);
    f.insert(f.end(), row, row + stride);
  }
  return f;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A 32-bit frame whose colours are a function of the position.
template <class F>
TGIFBitmap Frame32(int w, int h, F&& color) {
  TGIFBitmap b(w, h, pf32bit);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b.ScanLine(y));
    for (int x = 0; x < w; ++x) row[x] = color(x, y);
  }
  return b;
}

}  // namespace qv::test
