#pragma once
// BMP files written by the tests, and a scratch folder that removes itself.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "recording/gif/gif_bitmap.h"

namespace qv::test {

// A BMP file of Bitmap's own format (5-6-5 bitmaps with colour masks), bottom-up unless
// TopDown.
inline std::vector<uint8_t> EncodeBMP(const TGIFBitmap& Bitmap, bool TopDown = false) {
  const bool Masks = Bitmap.PixelFormat() == pf16bit;
  const uint32_t Colors = static_cast<uint32_t>(Bitmap.ColorTable.size());
  const uint32_t Offset = 14 + 40 + (Masks ? 12 : 0) + 4 * Colors;
  const uint32_t Stride = static_cast<uint32_t>(Bitmap.Stride());
  const uint32_t Size = Offset + Stride * static_cast<uint32_t>(Bitmap.Height());
  std::vector<uint8_t> F;
  const auto Put = [&](uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) F.push_back(static_cast<uint8_t>(V >> (8 * i)));
  };
  F.push_back('B');
  F.push_back('M');
  Put(Size, 4);
  Put(0, 4);
  Put(Offset, 4);
  Put(40, 4);
  Put(static_cast<uint32_t>(Bitmap.Width()), 4);
  Put(static_cast<uint32_t>(TopDown ? -Bitmap.Height() : Bitmap.Height()), 4);
  Put(1, 2);
  Put(static_cast<uint32_t>(Bitmap.BitsPerPixel()), 2);
  Put(Masks ? 3 : 0, 4);
  Put(0, 4);
  Put(2835, 4);
  Put(2835, 4);
  Put(Colors, 4);
  Put(0, 4);
  if (Masks) {
    Put(0xF800, 4);
    Put(0x07E0, 4);
    Put(0x001F, 4);
  }
  for (const TGIFRGBQuad& Q : Bitmap.ColorTable) {
    F.push_back(Q.Blue);
    F.push_back(Q.Green);
    F.push_back(Q.Red);
    F.push_back(0);
  }
  for (int i = 0; i < Bitmap.Height(); ++i) {
    const uint8_t* Row = Bitmap.ScanLine(TopDown ? i : Bitmap.Height() - 1 - i);
    F.insert(F.end(), Row, Row + Stride);
  }
  return F;
}

inline void WriteFile(const std::filesystem::path& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Bytes.data()),
            static_cast<std::streamsize>(Bytes.size()));
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device Seed;
    Path = std::filesystem::temp_directory_path() /
           ("qv-gifenc-" + std::to_string(Seed()) + "-" + std::to_string(Seed()));
    std::filesystem::create_directories(Path);
  }
  ~ScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Path, Ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Name(const std::string& File) const {
    const std::u8string U = (Path / File).u8string();
    return std::string(U.begin(), U.end());
  }
  std::filesystem::path Path;
};

// A 32-bit frame whose colours are a function of the position.
template <class F>
TGIFBitmap Frame32(int W, int H, F&& Color) {
  TGIFBitmap B(W, H, pf32bit);
  for (int Y = 0; Y < H; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(B.ScanLine(Y));
    for (int X = 0; X < W; ++X) Row[X] = Color(X, Y);
  }
  return B;
}

}  // namespace qv::test
