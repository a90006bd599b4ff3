#pragma once
// Bitmaps as the codec converts them. They keep the layout of a device-independent bitmap
// (rows bottom-up, each padded to 4 bytes, a colour table for the paletted formats), so the
// Windows side hands them to GDI and back, and the recorder's frames are read in place.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "platform/os/system_blocks.h"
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
int PixelFormatBits(TPixelFormat format);

// A colour table entry in memory order.
struct TGIFRGBQuad {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Reserved = 0;
  friend bool operator==(const TGIFRGBQuad&, const TGIFRGBQuad&) = default;
};

// Bytes of a row of Bits pixels, padded to Alignment bits.
constexpr int64_t AlignedRowBytes(int64_t bits, int bitsPerPixel, int alignment) {
  return ((bits * bitsPerPixel + alignment - 1) & ~int64_t{alignment - 1}) >> 3;
}

// A transparency mask as a monochrome bitmap holds it: rows top to bottom, each padded to 16
// bits, the most significant bit the leftmost pixel; a set bit is a transparent pixel.
class TGIFMask {
 public:
  TGIFMask() = default;
  // Every pixel opaque.
  TGIFMask(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FBits.empty(); }
  int RowBytes() const { return (FWidth + 15) / 16 * 2; }
  uint8_t* Row(int y) { return FBits.data() + static_cast<size_t>(y) * RowBytes(); }
  const uint8_t* Row(int y) const { return FBits.data() + static_cast<size_t>(y) * RowBytes(); }
  const std::vector<uint8_t>& Bits() const { return FBits; }

  bool Transparent(int x, int y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void SetTransparent(int x, int y) { Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
  bool AnyTransparent() const;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint8_t> FBits;
};

// Pixels owned elsewhere, described as a device-independent bitmap describes itself.
struct TGIFBitmapView {
  const uint8_t* Bits = nullptr;  // the lowest address
  int Width = 0;
  int Height = 0;
  TPixelFormat PixelFormat = pf32bit;  // pf15bit is 5-5-5, pf16bit 5-6-5
  ptrdiff_t Stride = 0;                // bytes from one row to the next in memory
  bool BottomUp = true;
  const TGIFRGBQuad* ColorTable = nullptr;  // 1, 4 and 8 bits
  int ColorTableCount = 0;
  const TGIFMask* Mask = nullptr;  // set for a transparent bitmap

  bool Empty() const { return !Bits || Width <= 0 || Height <= 0; }
  // Row counted from the top.
  const uint8_t* ScanLine(int row) const {
    const int memoryRow = BottomUp ? Height - 1 - row : row;
    return Bits + static_cast<ptrdiff_t>(memoryRow) * Stride;
  }

  // A 32-bpp view as one.
  static TGIFBitmapView FromPixels(const TPixelView& pixels);
};

// A bitmap in memory of its own: bottom-up rows of AlignedRowBytes(Width, bits, 32) bytes.
class TGIFBitmap {
 public:
  TGIFBitmap() = default;
  // Zeroed pixels and no colour table. Raises "Unsupported PixelFormat" for pfDevice and
  // pfCustom, "Invalid image dimensions" for sides outside 0..65535 and "Failed to allocate
  // memory for GIF DIB" when the pixels do not fit in memory.
  TGIFBitmap(int width, int height, TPixelFormat pixelFormat);
  // As a new bitmap of that size and format, with no colour table, in the memory it has when
  // that is enough; the pixels are left as they were, to be overwritten.
  void Reshape(int width, int height, TPixelFormat pixelFormat);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  int BitsPerPixel() const { return PixelFormatBits(FPixelFormat); }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  ptrdiff_t Stride() const { return FStride; }
  // Row counted from the top; raises "Scan line index out of range" outside the bitmap.
  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  // The lowest address (the bottom row); null when empty.
  uint8_t* Bits() { return FBits.empty() ? nullptr : FBits.data(); }
  const uint8_t* Bits() const { return FBits.empty() ? nullptr : FBits.data(); }

  TGIFBitmapView View() const;
  // pf32bit only; an empty view otherwise.
  TPixelView PixelView() const;

  // The colour table of the paletted formats (its size is the number of colours used).
  std::vector<TGIFRGBQuad> ColorTable;

 private:
  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf32bit;
  ptrdiff_t FStride = 0;
  TSystemBlockVector<uint8_t> FBits;  // a frame's: goes back to the system when freed
};

// Reads any view as 32-bpp pixels (alpha 0), one row at a time, without copying 32-bpp sources.
class TGIFRowReader {
 public:
  explicit TGIFRowReader(const TGIFBitmapView& source);
  // Valid until the next call.
  const uint32_t* Row(int y);

 private:
  const TGIFBitmapView& FSource;
  std::vector<uint32_t> FRow;
};

// The whole view as 32-bpp pixels; a 32-bpp source is only wrapped.
class TGIFPixels32 {
 public:
  explicit TGIFPixels32(const TGIFBitmapView& source);
  const TPixelView& View() const { return FView; }

 private:
  TPixelSurface FCopy;
  TPixelView FView;
};

}  // namespace qv
