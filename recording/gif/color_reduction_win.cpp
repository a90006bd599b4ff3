#include "recording/gif/color_reduction_win.h"

#include <vector>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/text/wide_win.h"
#include "recording/gif/color_quantizer.h"
#include "recording/gif/frame_conversion_win.h"

namespace qv {

namespace {

TPaletteHandle MakeFlaggedPalette(const TGIFPaletteEntries& Colors, BYTE Flags) {
  std::vector<BYTE> Memory(sizeof(LOGPALETTE) + Colors.size() * sizeof(PALETTEENTRY));
  auto* Log = reinterpret_cast<LOGPALETTE*>(Memory.data());
  Log->palVersion = 0x300;
  Log->palNumEntries = static_cast<WORD>(Colors.size());
  PALETTEENTRY* Entry = Log->palPalEntry;
  for (const TGIFColor& C : Colors) *Entry++ = PALETTEENTRY{C.Red, C.Green, C.Blue, Flags};
  return TPaletteHandle(CheckGDIHandle(CreatePalette(Log)));
}

}  // namespace

TPaletteHandle MakeGrayPalette() {
  return MakeFlaggedPalette(GrayPaletteColors(), PC_NOCOLLAPSE);
}

TPaletteHandle MakeMonochromePalette() {
  return MakeFlaggedPalette(MonochromePaletteColors(), PC_NOCOLLAPSE);
}

TPaletteHandle MakeWindowsGrayPalette() {
  return MakeFlaggedPalette(WindowsGrayPaletteColors(), PC_NOCOLLAPSE);
}

TPaletteHandle MakeHalftonePalette() {
  TWindowDC Screen;
  if (!Screen) RaiseLastGDIError();
  return TPaletteHandle(CheckGDIHandle(CreateHalftonePalette(Screen.Get())));
}

void RaiseLastGDIError() {
  const DWORD Code = GetLastError();
  if (Code != 0) {
    wchar_t Text[257] = {};
    DWORD Length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, Code, 0, Text, 256, nullptr);
    while (Length > 0 && (Text[Length - 1] == L'\r' || Text[Length - 1] == L'\n' ||
                          Text[Length - 1] == L' ' || Text[Length - 1] == L'.')) {
      --Length;
    }
    if (Length > 0) RaiseGIFError(FromWide(std::wstring_view(Text, Length)));
  }
  RaiseGIFError("Out of system resources");
}

TGIFPaletteEntries PaletteColors(HPALETTE Palette) {
  if (!Palette) return {};
  PALETTEENTRY Entries[256];
  const UINT Count = GetPaletteEntries(Palette, 0, 256, Entries);
  TGIFPaletteEntries Colors;
  Colors.reserve(Count);
  for (UINT i = 0; i < Count; ++i) {
    Colors.push_back(TGIFColor{Entries[i].peRed, Entries[i].peGreen, Entries[i].peBlue});
  }
  return Colors;
}

TGIFPaletteEntries ScreenHalftoneColors() {
  return PaletteColors(MakeHalftonePalette().get());
}

TGIFBitmap ReduceBitmapColors(HBITMAP Bitmap, TColorReduction ColorReduction,
                              TDitherMode DitherMode, int ReductionBits, HPALETTE Palette) {
  const TGIFBitmap Source = BitmapFromHandle(Bitmap);
  const TGIFPaletteEntries Colors = PaletteColors(Palette);
  return ReduceBitmapColors(Source.View(), ColorReduction, DitherMode, ReductionBits, &Colors);
}

TPaletteHandle BuildBitmapOctreePalette(HBITMAP Bitmap, int Colors, int ColorBits, bool Windows) {
  const TGIFBitmap Source = BitmapFromHandle(Bitmap);
  const TGIFPixels32 Pixels(Source.View());
  return MakeFlaggedPalette(BuildOctreePalette(Pixels.View(), Colors, ColorBits, Windows),
                            PC_NOCOLLAPSE);
}

}  // namespace qv
