#pragma once
// Colour reduction on the platform: the fixed palettes as logical palettes, the screen's
// halftone palette, and the reduction of bitmap handles with a palette handle.

#include <windows.h>

#include "recording/gif/color_reduction.h"
#include "recording/gif/gif_palette_win.h"

namespace qv {

// New palettes owned by the caller, version $300, every entry PC_NOCOLLAPSE (the web palette
// of gif_palette_win has flag 0).
TPaletteHandle MakeGrayPalette();
TPaletteHandle MakeMonochromePalette();
TPaletteHandle MakeWindowsGrayPalette();
// CreateHalftonePalette on the screen's device context.
TPaletteHandle MakeHalftonePalette();

// Raises EOutOfResources with the system's text for the last error (at most 256 characters),
// or "Out of system resources" when there is none.
[[noreturn]] void RaiseLastGDIError();
template <class THandle>
THandle CheckGDIHandle(THandle handle) {
  if (!handle) RaiseLastGDIError();
  return handle;
}

// Up to 256 entries; none for a null palette.
TGIFPaletteEntries PaletteColors(HPALETTE palette);
// The provider that GIFImageModuleStart installs for the portable reduction.
TGIFPaletteEntries ScreenHalftoneColors();

// The reduction of the pixels of Bitmap (a DIB section or a device-dependent bitmap); Palette
// is rmPalette's (it stays the caller's).
TGIFBitmap ReduceBitmapColors(HBITMAP bitmap, TColorReduction colorReduction,
                              TDitherMode ditherMode, int reductionBits, HPALETTE palette);
// BuildOctreePalette on the pixels of Bitmap, as a logical palette.
TPaletteHandle BuildBitmapOctreePalette(HBITMAP bitmap, int colors, int colorBits, bool windows);

}  // namespace qv
