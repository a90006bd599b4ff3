#pragma once
// Colour maps as the platform's logical palettes, and the image's and frames' Palette.

#include <windows.h>

#include <memory>
#include <type_traits>

#include "recording/gif/gif_image.h"

namespace qv {

struct PaletteDeleter {
  void operator()(HPALETTE palette) const { DeleteObject(palette); }
};
using TPaletteHandle = std::unique_ptr<std::remove_pointer_t<HPALETTE>, PaletteDeleter>;

// Up to 256 entries of Palette; none leaves the map empty without Changed.
void ImportPalette(TGIFColorMap& map, HPALETTE palette);
// The colour table of the DIB selected into Handle.
void ImportDIBColors(TGIFColorMap& map, HDC handle);
// Null for an empty map; else Count entries, each PC_NOCOLLAPSE.
TPaletteHandle ExportPalette(const TGIFColorMap& map);
// The 216 colours of the web palette: entry 36r + 6g + b is (51r, 51g, 51b).
TPaletteHandle MakeWebPalette();

// The Palette properties. The handle stays owned by the image or the frame and lives until
// their colour maps change or a new palette is set. A new palette drops the rendering made
// with the old one, marks the image's palette modified and signals a change.
HPALETTE GetPalette(TGIFImage& image);
HPALETTE GetPalette(TGIFSubImage& frame);
void SetPalette(TGIFImage& image, TPaletteHandle palette);
void SetPalette(TGIFSubImage& frame, TPaletteHandle palette);

}  // namespace qv
