// Bitmaps as the codec converts them. They keep the layout of a device-independent bitmap
// (rows bottom-up, each padded to 4 bytes, a colour table for the paletted formats), so the
// Windows side hands them to GDI and back, and the recorder's frames are read in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "recording/gif/gif_item.h"

namespace qv {

namespace gif_text {
inline constexpr char UnsupportedPixelFormat[] = "Unsupported PixelFormat";
inline constexpr char FailedToAllocateDIB[] = "Failed to allocate memory for GIF DIB";
inline constexpr char ScanLineOutOfRange[] = "Scan line index out of range";
inline constexpr char Converting[] = "Converting...";
inline constexpr char Rendering[] = "Rendering...";
}  // namespace gif_text

enum TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};

// 0 for pfDevice and pfCustom; 16 for both 5-5-5 and 5-6-5.
int PixelFormatBits(TPixelFormat Format);

// A colour table entry in memory order.
struct TGIFRGBQuad {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  friend bool operator==(const TGIFRGBQuad&, const TGIFRGBQuad&) = default;
};

// Bytes of a row of Bits pixels, padded to Alignment bits.
constexpr std::int64_t AlignedRowBytes(std::int64_t Bits, int BitsPerPixel, int Alignment) {
  return ((Bits * BitsPerPixel + Alignment - 1) & ~std::int64_t{Alignment - 1}) >> 3;
}

// A transparency mask as a monochrome bitmap holds it: rows top to bottom, each padded to 16
// bits, the most significant bit the leftmost pixel; a set bit is a transparent pixel.
class TGIFMask {
 public:
  TGIFMask() = default;
  // Every pixel opaque.
  TGIFMask(int Width, int Height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FBits.empty(); }
  int RowBytes() const { return (FWidth + 15) / 16 * 2; }
  std::uint8_t* Row(int Y) { return FBits.data() + static_cast<std::size_t>(Y) * RowBytes(); }
  const std::uint8_t* Row(int Y) const {
    return FBits.data() + static_cast<std::size_t>(Y) * RowBytes();
  }
  const std::vector<std::uint8_t>& Bits() const { return FBits; }

  bool Transparent(int X, int Y) const { return (Row(Y)[X >> 3] >> (7 - (X & 7))) & 1; }
  void SetTransparent(int X, int Y) {
    Row(Y)[X >> 3] |= static_cast<std::uint8_t>(0x80 >> (X & 7));
  }
  bool AnyTransparent() const;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint8_t> FBits;
};

// Pixels owned elsewhere, described as a device-independent bitmap describes itself.
struct TGIFBitmapView {
  const std::uint8_t* Bits = nullptr;  // the lowest address
  int Width = 0;
  int Height = 0;
  TPixelFormat PixelFormat = pf32bit;  // pf15bit is 5-5-5, pf16bit 5-6-5
  std::ptrdiff_t Stride = 0;           // bytes from one row to the next in memory
  bool BottomUp = true;
  const TGIFRGBQuad* ColorTable = nullptr;  // 1, 4 and 8 bits
  int ColorTableCount = 0;
  const TGIFMask* Mask = nullptr;  // set for a transparent bitmap

  bool Empty() const { return !Bits || Width <= 0 || Height <= 0; }
  // Row counted from the top.
  const std::uint8_t* ScanLine(int Row) const {
    const int MemoryRow = BottomUp ? Height - 1 - Row : Row;
    return Bits + static_cast<std::ptrdiff_t>(MemoryRow) * Stride;
  }

  // A 32-bpp view as one.
  static TGIFBitmapView FromPixels(const TPixelView& Pixels);
};

// A bitmap in memory of its own: bottom-up rows of AlignedRowBytes(Width, bits, 32) bytes.
class TGIFBitmap {
 public:
  TGIFBitmap() = default;
  // Zeroed pixels and no colour table. Raises "Unsupported PixelFormat" for pfDevice and
  // pfCustom, "Invalid image dimensions" for sides outside 0..65535 and "Failed to allocate
  // memory for GIF DIB" when the pixels do not fit in memory.
  TGIFBitmap(int Width, int Height, TPixelFormat PixelFormat);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  int BitsPerPixel() const { return PixelFormatBits(FPixelFormat); }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  std::ptrdiff_t Stride() const { return FStride; }
  // Row counted from the top; raises "Scan line index out of range" outside the bitmap.
  std::uint8_t* ScanLine(int Row);
  const std::uint8_t* ScanLine(int Row) const;
  // The lowest address (the bottom row); null when empty.
  std::uint8_t* Bits() { return FBits.empty() ? nullptr : FBits.data(); }
  const std::uint8_t* Bits() const { return FBits.empty() ? nullptr : FBits.data(); }

  TGIFBitmapView View() const;
  // pf32bit only; an empty view otherwise.
  TPixelView PixelView() const;

  // The colour table of the paletted formats (its size is the number of colours used).
  std::vector<TGIFRGBQuad> ColorTable;

 private:
  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf32bit;
  std::ptrdiff_t FStride = 0;
  std::vector<std::uint8_t> FBits;
};

// Reads any view as 32-bpp pixels (alpha 0), one row at a time, without copying 32-bpp sources.
class TGIFRowReader {
 public:
  explicit TGIFRowReader(const TGIFBitmapView& Source);
  // Valid until the next call.
  const std::uint32_t* Row(int Y);

 private:
  const TGIFBitmapView& FSource;
  std::vector<std::uint32_t> FRow;
};

// The whole view as 32-bpp pixels; a 32-bpp source is only wrapped.
class TGIFPixels32 {
 public:
  explicit TGIFPixels32(const TGIFBitmapView& Source);
  const TPixelView& View() const { return FView; }

 private:
  TPixelSurface FCopy;
  TPixelView FView;
};

}  // namespace qv
