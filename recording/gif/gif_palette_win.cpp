/*
 * Converts between colour maps and GDI palettes, and keeps one palette handle cached per image and
 * per frame. A getter returns the cached handle if there is one; otherwise it builds a palette,
 * from the web colours when the image dithers or else from a colour map, and caches it. Image and
 * frame fall back on each other when they have no colours of their own, and a flag on the image
 * stops that from going round for ever. The setters replace the cache and drop a rendering made
 * with the old colours.
 */
#include "recording/gif/gif_palette_win.h"

#include <vector>

namespace qv {

namespace {

// What the model keeps for the platform.
class TGIFPaletteWin final : public TGIFPlatformPalette {
 public:
  explicit TGIFPaletteWin(TPaletteHandle palette) : FPalette(std::move(palette)) {}
  HPALETTE Handle() const { return FPalette.get(); }

 private:
  TPaletteHandle FPalette;
};

// The cast is unchecked, so a cache must come from Keep. The handle is only lent; the cache still
// owns it.
HPALETTE HandleOf(TGIFPlatformPalette* cache) {
  return cache ? static_cast<TGIFPaletteWin*>(cache)->Handle() : nullptr;
}

std::unique_ptr<TGIFPlatformPalette> Keep(TPaletteHandle palette) {
  if (!palette) return nullptr;
  return std::make_unique<TGIFPaletteWin>(std::move(palette));
}

TPaletteHandle MakePalette(const std::vector<PALETTEENTRY>& entries) {
  // LOGPALETTE already contains one entry, so the buffer has one to spare: 216 colours take 8 +
  // 864 bytes.
  std::vector<BYTE> memory(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(memory.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(entries.size());
  std::copy(entries.begin(), entries.end(), log->palPalEntry);
  return TPaletteHandle(CreatePalette(log));
}

}  // namespace

void ImportPalette(TGIFColorMap& map, HPALETTE palette) {
  map.Clear();
  PALETTEENTRY entries[256];
  const UINT count = palette ? GetPaletteEntries(palette, 0, 256, entries) : 0;
  if (count == 0) return;
  TGIFColor colors[256];
  for (UINT i = 0; i < count; ++i) {
    colors[i] = TGIFColor{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
  }
  map.ImportColorMap(colors, static_cast<int>(count));
}

// Unlike ImportPalette, this signals Changed even when no colours were read.
void ImportDIBColors(TGIFColorMap& map, HDC handle) {
  RGBQUAD quads[256];
  const UINT count = GetDIBColorTable(handle, 0, 256, quads);
  map.ImportColorTable(quads, static_cast<int>(count));
  map.Changed();
}

TPaletteHandle ExportPalette(const TGIFColorMap& map) {
  if (map.Count() == 0) return nullptr;
  std::vector<PALETTEENTRY> entries(map.Count());
  for (int i = 0; i < map.Count(); ++i) {
    const TGIFColor& c = map.Data()[i];
    // PC_NOCOLLAPSE gives the colour its own slot in the system palette while unused ones remain,
    // instead of matching it to an existing colour.
    entries[i] = PALETTEENTRY{c.Red, c.Green, c.Blue, PC_NOCOLLAPSE};
  }
  return MakePalette(entries);
}

TPaletteHandle MakeWebPalette() {
  std::vector<PALETTEENTRY> entries;
  for (BYTE r = 0; r < 6; ++r) {
    for (BYTE g = 0; g < 6; ++g) {
      for (BYTE b = 0; b < 6; ++b) {
        // Red varies slowest: r 1, g 2, b 3 gives entry 36 + 12 + 3 = 51, the colour (51, 102,
        // 153).
        entries.push_back(PALETTEENTRY{static_cast<BYTE>(51 * r), static_cast<BYTE>(51 * g),
                                       static_cast<BYTE>(51 * b), 0});
      }
    }
  }
  return MakePalette(entries);
}

HPALETTE GetPalette(TGIFImage& image) {
  // Reached again when the first frame, asked below, has no colour map and turns back to the
  // image: no colours exist anywhere, so it raises.
  if (image.IsInsideGetPalette) RaiseGIFError(gif_text::NoColorTable);
  image.IsInsideGetPalette = true;
  struct Leave {
    TGIFImage& Image;
    ~Leave() { Image.IsInsideGetPalette = false; }
  } guard{image};

  if (HPALETTE kept = HandleOf(image.PaletteCache())) return kept;
  if (image.ShouldDither()) {
    image.SetPaletteCache(Keep(MakeWebPalette()));
    return HandleOf(image.PaletteCache());
  }
  if (image.GlobalColorMap().Count() > 0) {
    image.SetPaletteCache(Keep(ExportPalette(image.GlobalColorMap())));
    return HandleOf(image.PaletteCache());
  }
  // The frame owns this handle and the image does not cache it, so the next call asks the frame
  // again.
  if (image.Images().Count() > 0) return GetPalette(*image.Images().GetImage(0));
  return nullptr;
}

HPALETTE GetPalette(TGIFSubImage& frame) {
  if (HPALETTE kept = HandleOf(frame.PaletteCache())) return kept;
  TGIFImage* image = frame.Image();
  if (image && image->ShouldDither()) {
    frame.SetPaletteCache(Keep(MakeWebPalette()));
    return HandleOf(frame.PaletteCache());
  }
  if (frame.ColorMap().Count() == 0) {
    if (!image) RaiseGIFError(gif_text::NoColorTable);
    return GetPalette(*image);
  }
  frame.SetPaletteCache(Keep(ExportPalette(frame.ColorMap())));
  return HandleOf(frame.PaletteCache());
}

void SetPalette(TGIFImage& image, TPaletteHandle palette) {
  // Letting the parameter delete this handle would leave the cache holding a dead one. A null
  // palette given while another is cached empties the cache, and the next GetPalette builds anew.
  if (palette.get() == HandleOf(image.PaletteCache())) {
    (void)palette.release();  // the same handle: keep the one owner
    return;
  }
  image.SetPaletteCache(Keep(std::move(palette)));
  // The kept rendering shows the old colours.
  if (image.HasBitmap()) {
    image.DropCachedBitmap();
    image.SetPaletteModified(true);
    image.Changed();
  }
}

void SetPalette(TGIFSubImage& frame, TPaletteHandle palette) {
  if (palette.get() == HandleOf(frame.PaletteCache())) {
    (void)palette.release();
    return;
  }
  frame.SetPaletteCache(Keep(std::move(palette)));
  if (frame.HasBitmap()) {
    frame.DropBitmap();
    // A frame without an image has nobody to notify, so only its own bitmap is dropped.
    if (TGIFImage* image = frame.Image()) {
      image->SetPaletteModified(true);
      image->Changed();
    }
  }
}

}  // namespace qv
