/*
 * Connects the portable colour reduction to GDI handles. Bitmap handles are first read into
 * bitmaps in memory and palette handles into colour lists, and the portable functions then do the
 * work. In the other direction, colour lists become logical palettes through MakeFlaggedPalette.
 * Failed palette creation ends in RaiseLastGDIError, so callers get a valid handle or an
 * exception.
 */
#include "recording/gif/color_reduction_win.h"

#include <vector>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/graphics/graphic_errors.h"
#include "platform/text/wide_win.h"
#include "recording/gif/color_quantizer.h"
#include "recording/gif/frame_conversion_win.h"

namespace qv {

namespace {

TPaletteHandle MakeFlaggedPalette(const TGIFPaletteEntries& colors, BYTE flags) {
  // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
  std::vector<BYTE> memory(sizeof(LOGPALETTE) + colors.size() * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(memory.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(colors.size());
  PALETTEENTRY* entry = log->palPalEntry;
  for (const TGIFColor& c : colors) *entry++ = PALETTEENTRY{c.Red, c.Green, c.Blue, flags};
  return TPaletteHandle(CheckGDIHandle(CreatePalette(log)));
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
  TWindowDC screen;
  if (!screen) RaiseLastGDIError();
  return TPaletteHandle(CheckGDIHandle(CreateHalftonePalette(screen.Get())));
}

void RaiseLastGDIError() {
  // Read first, before another system call can replace the code.
  const DWORD code = GetLastError();
  if (code != 0) {
    wchar_t text[257] = {};
    // No arguments are supplied, so placeholders in the text must be left as they are.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, 256, nullptr);
    // Cuts the line end and full stop: "Access is denied." with its line break becomes "Access is
    // denied". If nothing remains, the general message below is used.
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L' ' || text[length - 1] == L'.')) {
      --length;
    }
    if (length > 0) throw EOutOfResources(FromWide(std::wstring_view(text, length)));
  }
  throw EOutOfResources("Out of system resources");
}

TGIFPaletteEntries PaletteColors(HPALETTE palette) {
  if (!palette) return {};
  PALETTEENTRY entries[256];
  // Returns 0 on failure, which gives an empty list.
  const UINT count = GetPaletteEntries(palette, 0, 256, entries);
  TGIFPaletteEntries colors;
  colors.reserve(count);
  for (UINT i = 0; i < count; ++i) {
    colors.push_back(TGIFColor{entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
  }
  return colors;
}

TGIFPaletteEntries ScreenHalftoneColors() {
  // The temporary palette lives until the end of the statement, long enough for its colours to be
  // copied.
  return PaletteColors(MakeHalftonePalette().get());
}

TGIFBitmap ReduceBitmapColors(HBITMAP bitmap, TColorReduction colorReduction,
                              TDitherMode ditherMode, int reductionBits, HPALETTE palette) {
  const TGIFBitmap source = BitmapFromHandle(bitmap);
  // A null palette gives an empty list, so rmPalette then quantises the image instead.
  const TGIFPaletteEntries colors = PaletteColors(palette);
  return ReduceBitmapColors(source.View(), colorReduction, ditherMode, reductionBits, &colors);
}

TPaletteHandle BuildBitmapOctreePalette(HBITMAP bitmap, int colors, int colorBits, bool windows) {
  const TGIFBitmap source = BitmapFromHandle(bitmap);
  const TGIFPixels32 pixels(source.View());
  return MakeFlaggedPalette(BuildOctreePalette(pixels.View(), colors, colorBits, windows),
                            PC_NOCOLLAPSE);
}

}  // namespace qv
