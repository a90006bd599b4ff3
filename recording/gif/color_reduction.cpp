#include "recording/gif/color_reduction.h"

#include <algorithm>

#include "recording/gif/color_quantizer.h"
#include "recording/gif/ditherers.h"

namespace qv {

namespace {

TGIFBitmap CopyAs24Bit(const TPixelView& Source) {
  TGIFBitmap Result(Source.Width, Source.Height, pf24bit);
  for (int Y = 0; Y < Source.Height; ++Y) {
    const std::uint32_t* In = Source.Row(Y);
    std::uint8_t* Out = Result.ScanLine(Y);
    for (int X = 0; X < Source.Width; ++X, Out += 3) {
      Out[0] = static_cast<std::uint8_t>(In[X]);
      Out[1] = static_cast<std::uint8_t>(In[X] >> 8);
      Out[2] = static_cast<std::uint8_t>(In[X] >> 16);
    }
  }
  return Result;
}

TGIFBitmap NewResult(const TPixelView& Source, const TGIFPaletteEntries& Palette) {
  TGIFBitmap Result(Source.Width, Source.Height, pf8bit);
  Result.ColorTable.resize(256);
  const std::size_t Count = std::min<std::size_t>(Palette.size(), 256);
  for (std::size_t i = 0; i < Count; ++i) {
    Result.ColorTable[i] = TGIFRGBQuad{Palette[i].Blue, Palette[i].Green, Palette[i].Red, 0};
  }
  return Result;
}

template <class TDitherer, class TLookup>
TGIFBitmap Run(const TPixelView& Source, TLookup& Lookup, const TGIFPaletteEntries& Palette) {
  TGIFBitmap Result = NewResult(Source, Palette);
  TDitherer Ditherer(Source.Width, Lookup);
  for (int Y = 0; Y < Source.Height; ++Y) DitherRow(Ditherer, Source.Row(Y), Result.ScanLine(Y));
  return Result;
}

template <class TLookup>
TGIFBitmap Dither(const TPixelView& Source, TLookup& Lookup, TDitherMode DitherMode,
                  const TGIFPaletteEntries& Palette) {
  if (Lookup.Colors() == 0) return TGIFBitmap();
  switch (DitherMode) {
    case dmNearest:
      return Run<TDitherEngine<TLookup>>(Source, Lookup, Palette);
    case dmFloydSteinberg:
      return Run<TFloydSteinbergDitherer<TLookup>>(Source, Lookup, Palette);
    case dmStucki:
      return Run<TStuckiDitherer<TLookup>>(Source, Lookup, Palette);
    case dmSierra:
      return Run<TSierraDitherer<TLookup>>(Source, Lookup, Palette);
    case dmJaJuNI:
      return Run<TJaJuNiDitherer<TLookup>>(Source, Lookup, Palette);
    case dmSteveArche:
      return Run<TSteveArcheDitherer<TLookup>>(Source, Lookup, Palette);
    case dmBurkes:
      return Run<TBurkesDitherer<TLookup>>(Source, Lookup, Palette);
  }
  return TGIFBitmap();
}

bool HasColors(const TGIFPaletteEntries* Palette) {
  return Palette && !Palette->empty();
}

}  // namespace

TGIFPaletteEntries ReductionPalette(const TPixelView& Bitmap, TColorReduction ColorReduction,
                                    int ReductionBits, const TGIFPaletteEntries* Palette) {
  switch (ColorReduction) {
    case rmNone:
      return {};
    case rmWindows20:
      return DefaultPaletteColors();
    case rmWindows256:
      return HalftonePaletteColors();
    case rmWindowsGray:
      return WindowsGrayPaletteColors();
    case rmMonochrome:
      return MonochromePaletteColors();
    case rmGrayScale:
      return GrayPaletteColors();
    case rmNetscape:
      return WebPaletteColors();
    case rmQuantizeWindows:
      return BuildOctreePalette(Bitmap, 256, 8, true);
    case rmPalette:
      if (HasColors(Palette)) return *Palette;
      [[fallthrough]];
    case rmQuantize:
      return BuildOctreePalette(Bitmap, 1 << std::clamp(ReductionBits, 1, 8), 8, false);
  }
  return {};
}

TGIFBitmap ReduceBitmapColors(const TPixelView& Bitmap, TColorReduction ColorReduction,
                              TDitherMode DitherMode, int ReductionBits,
                              const TGIFPaletteEntries* Palette) {
  if (Bitmap.Empty()) return TGIFBitmap();
  if (ColorReduction == rmNone) return CopyAs24Bit(Bitmap);
  const TGIFPaletteEntries Colors =
      ReductionPalette(Bitmap, ColorReduction, ReductionBits, Palette);
  switch (ColorReduction) {
    case rmMonochrome: {
      TMonochromeLookup Lookup;
      return Dither(Bitmap, Lookup, DitherMode, Colors);
    }
    case rmGrayScale: {
      TGrayScaleLookup Lookup;
      return Dither(Bitmap, Lookup, DitherMode, Colors);
    }
    case rmNetscape: {
      TNetscapeColorLookup Lookup;
      return Dither(Bitmap, Lookup, DitherMode, Colors);
    }
    case rmQuantize: {
      TFastColorLookup Lookup(Colors);
      return Dither(Bitmap, Lookup, DitherMode, Colors);
    }
    case rmPalette:
      if (!HasColors(Palette)) {
        TFastColorLookup Lookup(Colors);  // fell back to rmQuantize
        return Dither(Bitmap, Lookup, DitherMode, Colors);
      }
      [[fallthrough]];
    case rmWindows20:
    case rmWindows256:
    case rmWindowsGray:
    case rmQuantizeWindows: {
      TSlowColorLookup Lookup(Colors);
      return Dither(Bitmap, Lookup, DitherMode, Colors);
    }
    case rmNone:
      break;
  }
  return TGIFBitmap();
}

TGIFBitmap ReduceBitmapColors(const TGIFBitmapView& Bitmap, TColorReduction ColorReduction,
                              TDitherMode DitherMode, int ReductionBits,
                              const TGIFPaletteEntries* Palette) {
  const TGIFPixels32 Pixels(Bitmap);
  return ReduceBitmapColors(Pixels.View(), ColorReduction, DitherMode, ReductionBits, Palette);
}

}  // namespace qv
