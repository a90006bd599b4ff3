#pragma once
// Colour reduction: a true-colour bitmap to an 8-bit bitmap with a palette, by one of the
// reduction modes (a fixed palette, a palette quantised from the image, or one passed in)
// and one of the dither modes.

#include "platform/graphics/pixel_view.h"
#include "recording/gif/fixed_palettes.h"
#include "recording/gif/gif_bitmap.h"
#include "recording/gif/gif_types.h"

namespace qv {

// The palette of a mode. rmPalette takes Palette; without colours there it falls back to
// rmQuantize, so that no setting makes every frame fail. Empty for rmNone.
TGIFPaletteEntries ReductionPalette(const TPixelView& bitmap, TColorReduction colorReduction,
                                    int reductionBits, const TGIFPaletteEntries* palette);

// A new bitmap: for rmNone a 24-bit copy; otherwise 8 bits per pixel with a colour table of
// 256 entries (the palette's, then black). Empty when the mode's lookup has no colours or
// DitherMode is not one of the modes. ReductionBits (1 to 8) sizes rmQuantize's palette.
TGIFBitmap ReduceBitmapColors(const TPixelView& bitmap, TColorReduction colorReduction,
                              TDitherMode ditherMode, int reductionBits,
                              const TGIFPaletteEntries* palette = nullptr);
// Any source format: 1- to 24-bit sources are read as 32-bit pixels first.
TGIFBitmap ReduceBitmapColors(const TGIFBitmapView& bitmap, TColorReduction colorReduction,
                              TDitherMode ditherMode, int reductionBits,
                              const TGIFPaletteEntries* palette = nullptr);

}  // namespace qv
