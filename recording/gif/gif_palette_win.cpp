#include "recording/gif/gif_palette_win.h"

#include <vector>

namespace qv {

namespace {

// What the model keeps for the platform.
class TGIFPaletteWin final : public TGIFPlatformPalette {
 public:
  explicit TGIFPaletteWin(TPaletteHandle Palette) : FPalette(std::move(Palette)) {}
  HPALETTE Handle() const { return FPalette.get(); }

 private:
  TPaletteHandle FPalette;
};

HPALETTE HandleOf(TGIFPlatformPalette* Cache) {
  return Cache ? static_cast<TGIFPaletteWin*>(Cache)->Handle() : nullptr;
}

std::unique_ptr<TGIFPlatformPalette> Keep(TPaletteHandle Palette) {
  if (!Palette) return nullptr;
  return std::make_unique<TGIFPaletteWin>(std::move(Palette));
}

TPaletteHandle MakePalette(const std::vector<PALETTEENTRY>& Entries) {
  std::vector<BYTE> Memory(sizeof(LOGPALETTE) + Entries.size() * sizeof(PALETTEENTRY));
  auto* Log = reinterpret_cast<LOGPALETTE*>(Memory.data());
  Log->palVersion = 0x300;
  Log->palNumEntries = static_cast<WORD>(Entries.size());
  std::copy(Entries.begin(), Entries.end(), Log->palPalEntry);
  return TPaletteHandle(CreatePalette(Log));
}

}  // namespace

void ImportPalette(TGIFColorMap& Map, HPALETTE Palette) {
  Map.Clear();
  PALETTEENTRY Entries[256];
  const UINT Count = Palette ? GetPaletteEntries(Palette, 0, 256, Entries) : 0;
  if (Count == 0) return;
  TGIFColor Colors[256];
  for (UINT i = 0; i < Count; ++i) {
    Colors[i] = TGIFColor{Entries[i].peRed, Entries[i].peGreen, Entries[i].peBlue};
  }
  Map.ImportColorMap(Colors, static_cast<int>(Count));
}

void ImportDIBColors(TGIFColorMap& Map, HDC Handle) {
  RGBQUAD Quads[256];
  const UINT Count = GetDIBColorTable(Handle, 0, 256, Quads);
  Map.ImportColorTable(Quads, static_cast<int>(Count));
  Map.Changed();
}

TPaletteHandle ExportPalette(const TGIFColorMap& Map) {
  if (Map.Count() == 0) return nullptr;
  std::vector<PALETTEENTRY> Entries(Map.Count());
  for (int i = 0; i < Map.Count(); ++i) {
    const TGIFColor& C = Map.Data()[i];
    Entries[i] = PALETTEENTRY{C.Red, C.Green, C.Blue, PC_NOCOLLAPSE};
  }
  return MakePalette(Entries);
}

TPaletteHandle MakeWebPalette() {
  std::vector<PALETTEENTRY> Entries;
  for (BYTE R = 0; R < 6; ++R) {
    for (BYTE G = 0; G < 6; ++G) {
      for (BYTE B = 0; B < 6; ++B) {
        Entries.push_back(PALETTEENTRY{static_cast<BYTE>(51 * R), static_cast<BYTE>(51 * G),
                                       static_cast<BYTE>(51 * B), 0});
      }
    }
  }
  return MakePalette(Entries);
}

HPALETTE GetPalette(TGIFImage& Image) {
  if (Image.IsInsideGetPalette) RaiseGIFError(gif_text::NoColorTable);
  Image.IsInsideGetPalette = true;
  struct Leave {
    TGIFImage& Image;
    ~Leave() { Image.IsInsideGetPalette = false; }
  } Guard{Image};

  if (HPALETTE Kept = HandleOf(Image.PaletteCache())) return Kept;
  if (Image.ShouldDither()) {
    Image.SetPaletteCache(Keep(MakeWebPalette()));
    return HandleOf(Image.PaletteCache());
  }
  if (Image.GlobalColorMap().Count() > 0) {
    Image.SetPaletteCache(Keep(ExportPalette(Image.GlobalColorMap())));
    return HandleOf(Image.PaletteCache());
  }
  if (Image.Images().Count() > 0) return GetPalette(*Image.Images().GetImage(0));
  return nullptr;
}

HPALETTE GetPalette(TGIFSubImage& Frame) {
  if (HPALETTE Kept = HandleOf(Frame.PaletteCache())) return Kept;
  TGIFImage* Image = Frame.Image();
  if (Image && Image->ShouldDither()) {
    Frame.SetPaletteCache(Keep(MakeWebPalette()));
    return HandleOf(Frame.PaletteCache());
  }
  if (Frame.ColorMap().Count() == 0) {
    if (!Image) RaiseGIFError(gif_text::NoColorTable);
    return GetPalette(*Image);
  }
  Frame.SetPaletteCache(Keep(ExportPalette(Frame.ColorMap())));
  return HandleOf(Frame.PaletteCache());
}

void SetPalette(TGIFImage& Image, TPaletteHandle Palette) {
  if (Palette.get() == HandleOf(Image.PaletteCache())) {
    (void)Palette.release();  // the same handle: keep the one owner
    return;
  }
  Image.SetPaletteCache(Keep(std::move(Palette)));
}

void SetPalette(TGIFSubImage& Frame, TPaletteHandle Palette) {
  if (Palette.get() == HandleOf(Frame.PaletteCache())) {
    (void)Palette.release();
    return;
  }
  Frame.SetPaletteCache(Keep(std::move(Palette)));
}

}  // namespace qv
