#include "recording/gif/gif_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace qv {

namespace {

std::uint32_t Expand5(std::uint32_t V) {
  return (V << 3) | (V >> 2);
}
std::uint32_t Expand6(std::uint32_t V) {
  return (V << 2) | (V >> 4);
}

std::uint32_t QuadPixel(const TGIFBitmapView& Source, unsigned Index) {
  if (Index >= static_cast<unsigned>(Source.ColorTableCount)) return 0;
  const TGIFRGBQuad& Q = Source.ColorTable[Index];
  return MakePixel(0, Q.Red, Q.Green, Q.Blue);
}

}  // namespace

int PixelFormatBits(TPixelFormat Format) {
  switch (Format) {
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

TGIFMask::TGIFMask(int Width, int Height)
    : FWidth(Width),
      FHeight(Height),
      FBits(static_cast<std::size_t>(RowBytes()) * static_cast<std::size_t>(Height)) {}

bool TGIFMask::AnyTransparent() const {
  return std::any_of(FBits.begin(), FBits.end(), [](std::uint8_t B) { return B != 0; });
}

TGIFBitmapView TGIFBitmapView::FromPixels(const TPixelView& Pixels) {
  if (Pixels.Empty()) return {};
  TGIFBitmapView View;
  View.Width = Pixels.Width;
  View.Height = Pixels.Height;
  View.PixelFormat = pf32bit;
  if (Pixels.Stride < 0) {
    View.Bits = Pixels.TopRow + (Pixels.Height - 1) * Pixels.Stride;
    View.Stride = -Pixels.Stride;
    View.BottomUp = true;
  } else {
    View.Bits = Pixels.TopRow;
    View.Stride = Pixels.Stride;
    View.BottomUp = false;
  }
  return View;
}

TGIFBitmap::TGIFBitmap(int Width, int Height, TPixelFormat PixelFormat)
    : FWidth(Width), FHeight(Height), FPixelFormat(PixelFormat) {
  const int Bits = PixelFormatBits(PixelFormat);
  if (Bits == 0) RaiseGIFError(gif_text::UnsupportedPixelFormat);
  if (Width < 0 || Height < 0 || Width > 0xFFFF || Height > 0xFFFF) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  FStride = static_cast<std::ptrdiff_t>(AlignedRowBytes(Width, Bits, 32));
  if (Empty()) return;
  // In 64 bits: a 32-bit process cannot even count the bytes of the largest bitmaps.
  const std::uint64_t Bytes =
      static_cast<std::uint64_t>(FStride) * static_cast<std::uint64_t>(Height);
  if (Bytes > static_cast<std::uint64_t>(PTRDIFF_MAX)) RaiseGIFError(gif_text::FailedToAllocateDIB);
  try {
    FBits.resize(static_cast<std::size_t>(Bytes));
  } catch (const std::bad_alloc&) {
    RaiseGIFError(gif_text::FailedToAllocateDIB);
  } catch (const std::length_error&) {
    RaiseGIFError(gif_text::FailedToAllocateDIB);
  }
}

std::uint8_t* TGIFBitmap::ScanLine(int Row) {
  return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(Row));
}

const std::uint8_t* TGIFBitmap::ScanLine(int Row) const {
  if (Row < 0 || Row >= FHeight || FBits.empty()) RaiseGIFError(gif_text::ScanLineOutOfRange);
  return FBits.data() + static_cast<std::size_t>(FHeight - 1 - Row) * FStride;
}

TGIFBitmapView TGIFBitmap::View() const {
  TGIFBitmapView V;
  if (Empty()) return V;
  V.Bits = FBits.data();
  V.Width = FWidth;
  V.Height = FHeight;
  V.PixelFormat = FPixelFormat;
  V.Stride = FStride;
  V.BottomUp = true;
  V.ColorTable = ColorTable.data();
  V.ColorTableCount = static_cast<int>(ColorTable.size());
  return V;
}

TPixelView TGIFBitmap::PixelView() const {
  if (Empty() || FPixelFormat != pf32bit) return {};
  return TPixelView::BottomUp(const_cast<std::uint8_t*>(FBits.data()), FWidth, FHeight);
}

TGIFRowReader::TGIFRowReader(const TGIFBitmapView& Source) : FSource(Source) {
  if (Source.PixelFormat != pf32bit) FRow.resize(static_cast<std::size_t>(Source.Width));
}

const std::uint32_t* TGIFRowReader::Row(int Y) {
  const std::uint8_t* Line = FSource.ScanLine(Y);
  const int W = FSource.Width;
  std::uint32_t* Out = FRow.data();
  switch (FSource.PixelFormat) {
    case pf32bit:
      return reinterpret_cast<const std::uint32_t*>(Line);
    case pf24bit:
      for (int X = 0; X < W; ++X, Line += 3) Out[X] = MakePixel(0, Line[2], Line[1], Line[0]);
      break;
    case pf15bit:
    case pf16bit:
      for (int X = 0; X < W; ++X, Line += 2) {
        const std::uint32_t V = Line[0] | (Line[1] << 8);
        Out[X] =
            FSource.PixelFormat == pf15bit
                ? MakePixel(0, Expand5((V >> 10) & 31), Expand5((V >> 5) & 31), Expand5(V & 31))
                : MakePixel(0, Expand5(V >> 11), Expand6((V >> 5) & 63), Expand5(V & 31));
      }
      break;
    case pf8bit:
      for (int X = 0; X < W; ++X) Out[X] = QuadPixel(FSource, Line[X]);
      break;
    case pf4bit:
      for (int X = 0; X < W; ++X)
        Out[X] = QuadPixel(FSource, (Line[X >> 1] >> (X & 1 ? 0 : 4)) & 15);
      break;
    case pf1bit:
      for (int X = 0; X < W; ++X) Out[X] = QuadPixel(FSource, (Line[X >> 3] >> (7 - (X & 7))) & 1);
      break;
    default:
      RaiseGIFError(gif_text::UnsupportedPixelFormat);
  }
  return Out;
}

TGIFPixels32::TGIFPixels32(const TGIFBitmapView& Source) {
  if (Source.Empty()) return;
  if (Source.PixelFormat == pf32bit) {
    // Only read through this view.
    auto* Bits = const_cast<std::uint8_t*>(Source.Bits);
    FView.Width = Source.Width;
    FView.Height = Source.Height;
    FView.Stride = Source.BottomUp ? -Source.Stride : Source.Stride;
    FView.TopRow = Source.BottomUp ? Bits + (Source.Height - 1) * Source.Stride : Bits;
    return;
  }
  FCopy = TPixelSurface(Source.Width, Source.Height);
  FView = FCopy.View();
  TGIFRowReader Reader(Source);
  for (int Y = 0; Y < Source.Height; ++Y) {
    std::copy_n(Reader.Row(Y), Source.Width, FView.Row(Y));
  }
}

}  // namespace qv
