/*
 * Converts a 32-bit image to palette indices, or to plain 24-bit pixels when no reduction is
 * wanted. ReduceBitmapColors first gets the colours from ReductionPalette, then pairs them with a
 * colour lookup; Dither adds the ditherer for the mode, and Run feeds it the rows. The same
 * colours fill the colour table of the result, so the lookup and the palette must agree on what
 * each index means. A change to the choice of palette for a mode therefore needs a matching change
 * to its lookup.
 */
#include "recording/gif/color_reduction.h"

#include <algorithm>

#include "recording/gif/color_quantizer.h"
#include "recording/gif/ditherers.h"

namespace qv {

namespace {

// Writes blue, green, red and drops the top byte: 0x00112233 becomes 33 22 11. The output pointer
// is fetched anew for each row, so padding between rows does no harm.
TGIFBitmap CopyAs24Bit(const TPixelView& source) {
  TGIFBitmap result(source.Width, source.Height, pf24bit);
  for (int y = 0; y < source.Height; ++y) {
    const uint32_t* in = source.Row(y);
    uint8_t* out = result.ScanLine(y);
    for (int x = 0; x < source.Width; ++x, out += 3) {
      out[0] = static_cast<uint8_t>(in[x]);
      out[1] = static_cast<uint8_t>(in[x] >> 8);
      out[2] = static_cast<uint8_t>(in[x] >> 16);
    }
  }
  return result;
}

TGIFBitmap NewResult(const TPixelView& source, const TGIFPaletteEntries& palette) {
  TGIFBitmap result(source.Width, source.Height, pf8bit);
  result.ColorTable.resize(256);
  // A longer palette is cut at 256, as an 8-bit pixel can't address more.
  const size_t count = std::min<size_t>(palette.size(), 256);
  for (size_t i = 0; i < count; ++i) {
    result.ColorTable[i] = TGIFRGBQuad{palette[i].Blue, palette[i].Green, palette[i].Red, 0};
  }
  return result;
}

// One ditherer serves the whole image, because error diffusion carries part of a pixel's error
// into the rows below. The rows must therefore go in order, from the top.
template <class TDitherer, class TLookup>
TGIFBitmap Run(const TPixelView& source, TLookup& lookup, const TGIFPaletteEntries& palette) {
  TGIFBitmap result = NewResult(source, palette);
  TDitherer ditherer(source.Width, lookup);
  for (int y = 0; y < source.Height; ++y) DitherRow(ditherer, source.Row(y), result.ScanLine(y));
  return result;
}

// The mode is resolved once per image, so each pair of ditherer and lookup is its own
// instantiation of Run and no pixel pays for the choice.
template <class TLookup>
TGIFBitmap Dither(const TPixelView& source, TLookup& lookup, TDitherMode ditherMode,
                  const TGIFPaletteEntries& palette) {
  if (lookup.Colors() == 0) return TGIFBitmap();
  switch (ditherMode) {
    case dmNearest:
      return Run<TDitherEngine<TLookup>>(source, lookup, palette);
    case dmFloydSteinberg:
      return Run<TFloydSteinbergDitherer<TLookup>>(source, lookup, palette);
    case dmStucki:
      return Run<TStuckiDitherer<TLookup>>(source, lookup, palette);
    case dmSierra:
      return Run<TSierraDitherer<TLookup>>(source, lookup, palette);
    case dmJaJuNI:
      return Run<TJaJuNiDitherer<TLookup>>(source, lookup, palette);
    case dmSteveArche:
      return Run<TSteveArcheDitherer<TLookup>>(source, lookup, palette);
    case dmBurkes:
      return Run<TBurkesDitherer<TLookup>>(source, lookup, palette);
  }
  return TGIFBitmap();
}

// Null and empty count alike, since the overload for bitmap handles passes a pointer to an empty
// list when it has no palette.
bool HasColors(const TGIFPaletteEntries* palette) {
  return palette && !palette->empty();
}

}  // namespace

TGIFPaletteEntries ReductionPalette(const TPixelView& bitmap, TColorReduction colorReduction,
                                    int reductionBits, const TGIFPaletteEntries* palette) {
  switch (colorReduction) {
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
      return BuildOctreePalette(bitmap, 256, 8, true);
    case rmPalette:
      if (HasColors(palette)) return *palette;
      [[fallthrough]];
    case rmQuantize:
      // Out-of-range bits are clamped before the shift: 4 gives 16 colours, 0 gives 2 and 12 gives
      // 256. The tree is 8 levels deep whatever the size.
      return BuildOctreePalette(bitmap, 1 << std::clamp(reductionBits, 1, 8), 8, false);
  }
  return {};
}

TGIFBitmap ReduceBitmapColors(const TPixelView& bitmap, TColorReduction colorReduction,
                              TDitherMode ditherMode, int reductionBits,
                              const TGIFPaletteEntries* palette) {
  if (bitmap.Empty()) return TGIFBitmap();
  // Must come before the palette is asked for, as this mode has none.
  if (colorReduction == rmNone) return CopyAs24Bit(bitmap);
  const TGIFPaletteEntries colors =
      ReductionPalette(bitmap, colorReduction, reductionBits, palette);
  switch (colorReduction) {
    case rmMonochrome: {
      // This lookup is built without the palette, as are the two below, so its indices have to
      // follow the order of the fixed colours in the table.
      TMonochromeLookup lookup;
      return Dither(bitmap, lookup, ditherMode, colors);
    }
    case rmGrayScale: {
      TGrayScaleLookup lookup;
      return Dither(bitmap, lookup, ditherMode, colors);
    }
    case rmNetscape: {
      TNetscapeColorLookup lookup;
      return Dither(bitmap, lookup, ditherMode, colors);
    }
    case rmQuantize: {
      TFastColorLookup lookup(colors);
      return Dither(bitmap, lookup, ditherMode, colors);
    }
    case rmPalette:
      // The same test as in ReductionPalette, so that quantised colours get the lookup of
      // rmQuantize here too.
      if (!HasColors(palette)) {
        TFastColorLookup lookup(colors);  // fell back to rmQuantize
        return Dither(bitmap, lookup, ditherMode, colors);
      }
      [[fallthrough]];
    case rmWindows20:
    case rmWindows256:
    case rmWindowsGray:
    case rmQuantizeWindows: {
      TSlowColorLookup lookup(colors);
      return Dither(bitmap, lookup, ditherMode, colors);
    }
    case rmNone:
      break;
  }
  return TGIFBitmap();
}

TGIFBitmap ReduceBitmapColors(const TGIFBitmapView& bitmap, TColorReduction colorReduction,
                              TDitherMode ditherMode, int reductionBits,
                              const TGIFPaletteEntries* palette) {
  // Kept in a local so that the pixels outlive the view handed on.
  const TGIFPixels32 pixels(bitmap);
  return ReduceBitmapColors(pixels.View(), colorReduction, ditherMode, reductionBits, palette);
}

}  // namespace qv
