/*
 * Holds the codec's bitmaps and masks and turns pixels of different depths into 32-bit ones.
 * TGIFBitmap owns its memory, and its View describes that memory without copying, as FromPixels
 * does for 32-bit pixels held elsewhere. TGIFRowReader converts such a view a row at a time, and
 * TGIFPixels32 uses it to build a whole picture unless the source already has 32 bits. Views and
 * readers point at their source, which has to outlive them.
 */
#include "recording/gif/gif_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/graphics/graphic_errors.h"

namespace qv {

namespace {

// Repeats the top bits in the low ones so the full range is reached: 31 gives 248 + 7 = 255 and 16
// gives 132, where a plain shift would end at 248.
uint32_t Expand5(uint32_t v) {
  return (v << 3) | (v >> 2);
}
uint32_t Expand6(uint32_t v) {
  return (v << 2) | (v >> 4);
}

// An index past the end of the colour table reads as black, so a short or missing table cannot
// cause a read outside it.
uint32_t QuadPixel(const TGIFBitmapView& source, unsigned index) {
  if (index >= static_cast<unsigned>(source.ColorTableCount)) return 0;
  const TGIFRGBQuad& q = source.ColorTable[index];
  return MakePixel(0, q.Red, q.Green, q.Blue);
}

}  // namespace

int PixelFormatBits(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    default:
      return 0;
  }
}

TGIFMask::TGIFMask(int width, int height)
    : FWidth(width),
      FHeight(height),
      FBits(static_cast<size_t>(RowBytes()) * static_cast<size_t>(height)) {}

bool TGIFMask::AnyTransparent() const {
  // Tests whole bytes, padding included, so code that writes through Row must keep the padding
  // bits at 0.
  return std::any_of(FBits.begin(), FBits.end(), [](uint8_t b) { return b != 0; });
}

TGIFBitmapView TGIFBitmapView::FromPixels(const TPixelView& pixels) {
  if (pixels.Empty()) return {};
  TGIFBitmapView view;
  view.Width = pixels.Width;
  view.Height = pixels.Height;
  view.PixelFormat = pf32bit;
  if (pixels.Stride < 0) {
    // With a negative stride the top row has the highest address, while a view starts at the
    // lowest. For 3 rows and a stride of -400, Bits is TopRow - 800 and Stride becomes 400.
    view.Bits = pixels.TopRow + (pixels.Height - 1) * pixels.Stride;
    view.Stride = -pixels.Stride;
    view.BottomUp = true;
  } else {
    view.Bits = pixels.TopRow;
    view.Stride = pixels.Stride;
    view.BottomUp = false;
  }
  return view;
}

TGIFBitmap::TGIFBitmap(int width, int height, TPixelFormat pixelFormat) {
  Reshape(width, height, pixelFormat);  // new memory comes zeroed
}

void TGIFBitmap::Reshape(int width, int height, TPixelFormat pixelFormat) {
  const int bits = PixelFormatBits(pixelFormat);
  if (bits == 0) RaiseGIFError(gif_text::UnsupportedPixelFormat);
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  // Ten pixels of 24 bits are 240 bits, padded to 256, so the stride is 32 bytes.
  const auto stride = static_cast<ptrdiff_t>(AlignedRowBytes(width, bits, 32));
  // In 64 bits: a 32-bit process cannot even count the bytes of the largest bitmaps.
  const uint64_t bytes =
      width == 0 || height == 0 ? 0 : static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
  if (bytes > static_cast<uint64_t>(PTRDIFF_MAX)) throw EOutOfMemory(gif_text::FailedToAllocateDIB);
  try {
    FBits.resize(static_cast<size_t>(bytes));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(gif_text::FailedToAllocateDIB);
  } catch (const std::length_error&) {
    throw EOutOfMemory(gif_text::FailedToAllocateDIB);
  }
  // The fields change only after the memory has been obtained, so a failed Reshape leaves the
  // size, format and colour table as they were.
  FWidth = width;
  FHeight = height;
  FPixelFormat = pixelFormat;
  FStride = stride;
  ColorTable.clear();
}

uint8_t* TGIFBitmap::ScanLine(int row) {
  return const_cast<uint8_t*>(std::as_const(*this).ScanLine(row));
}

const uint8_t* TGIFBitmap::ScanLine(int row) const {
  if (row < 0 || row >= FHeight || FBits.empty()) {
    throw EInvalidGraphicOperation(gif_text::ScanLineOutOfRange);
  }
  return FBits.data() + static_cast<size_t>(FHeight - 1 - row) * FStride;
}

// The view points into FBits and ColorTable, so a Reshape or a change to the table's size makes it
// invalid. Mask stays null; a caller with a transparent picture sets it.
TGIFBitmapView TGIFBitmap::View() const {
  TGIFBitmapView v;
  if (Empty()) return v;
  v.Bits = FBits.data();
  v.Width = FWidth;
  v.Height = FHeight;
  v.PixelFormat = FPixelFormat;
  v.Stride = FStride;
  v.BottomUp = true;
  v.ColorTable = ColorTable.data();
  v.ColorTableCount = static_cast<int>(ColorTable.size());
  return v;
}

TPixelView TGIFBitmap::PixelView() const {
  if (Empty() || FPixelFormat != pf32bit) return {};
  // Rows of 32-bit pixels need no padding, so the width alone gives the distance between them.
  return TPixelView::BottomUp(const_cast<uint8_t*>(FBits.data()), FWidth, FHeight);
}

// Keeps a reference to the view, not a copy, so the view itself must outlive the reader and not
// just its pixels. A 32-bit source needs no row buffer.
TGIFRowReader::TGIFRowReader(const TGIFBitmapView& source) : FSource(source) {
  if (source.PixelFormat != pf32bit) FRow.resize(static_cast<size_t>(source.Width));
}

const uint32_t* TGIFRowReader::Row(int y) {
  const uint8_t* line = FSource.ScanLine(y);
  const int w = FSource.Width;
  uint32_t* out = FRow.data();
  switch (FSource.PixelFormat) {
    case pf32bit:
      // Points into the source itself, with the fourth byte of each pixel as it is there.
      return reinterpret_cast<const uint32_t*>(line);
    case pf24bit:
      for (int x = 0; x < w; ++x, line += 3) out[x] = MakePixel(0, line[2], line[1], line[0]);
      break;
    case pf15bit:
    case pf16bit:
      for (int x = 0; x < w; ++x, line += 2) {
        const uint32_t v = line[0] | (line[1] << 8);
        // In 5-6-5, F81F has red 31, green 0 and blue 31 and becomes FF00FF. In 5-5-5 the top bit
        // is masked off.
        out[x] =
            FSource.PixelFormat == pf15bit
                ? MakePixel(0, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31))
                : MakePixel(0, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
      }
      break;
    case pf8bit:
      for (int x = 0; x < w; ++x) out[x] = QuadPixel(FSource, line[x]);
      break;
    case pf4bit:
      for (int x = 0; x < w; ++x)
        out[x] = QuadPixel(FSource, (line[x >> 1] >> (x & 1 ? 0 : 4)) & 15);
      break;
    case pf1bit:
      for (int x = 0; x < w; ++x) out[x] = QuadPixel(FSource, (line[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    default:
      RaiseGIFError(gif_text::UnsupportedPixelFormat);
  }
  return out;
}

TGIFPixels32::TGIFPixels32(const TGIFBitmapView& source) {
  if (source.Empty()) return;
  if (source.PixelFormat == pf32bit) {
    // Only read through this view.
    auto* bits = const_cast<uint8_t*>(source.Bits);
    FView.Width = source.Width;
    FView.Height = source.Height;
    // A bottom-up source becomes a view that starts at its last row in memory and steps backwards,
    // the reverse of FromPixels.
    FView.Stride = source.BottomUp ? -source.Stride : source.Stride;
    FView.TopRow = source.BottomUp ? bits + (source.Height - 1) * source.Stride : bits;
    return;
  }
  FCopy = TPixelSurface(source.Width, source.Height);
  FView = FCopy.View();
  TGIFRowReader reader(source);
  for (int y = 0; y < source.Height; ++y) {
    std::copy_n(reader.Row(y), source.Width, FView.Row(y));
  }
}

}  // namespace qv
