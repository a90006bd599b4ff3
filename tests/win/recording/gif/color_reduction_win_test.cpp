// Colour reduction on the platform under Wine: the logical palettes, the halftone palette,
// the nearest-index rule against the system's own, and bitmap handles in and out.
#include "recording/gif/color_reduction_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/graphics/graphic_errors.h"
#include "recording/gif/color_lookup.h"
#include "recording/gif/gif_image_win.h"
#include "tests/native/recording/gif/color_test_support.h"
#include "tests/win/recording/gif/palette_entries_win.h"

namespace qv {
namespace {

using test::EntriesOf;

// Drops the flags and keeps the order, so palettes from different sources compare by colour alone.
TGIFPaletteEntries ColorsOf(const std::vector<PALETTEENTRY>& entries) {
  TGIFPaletteEntries colors;
  for (const PALETTEENTRY& e : entries) colors.push_back(TGIFColor{e.peRed, e.peGreen, e.peBlue});
  return colors;
}

TEST(ColorReductionWin, TheDefaultPaletteIsTheSystemsStockPalette) {
  // A stock object belongs to the system, so it is held as a plain handle and not in a
  // TPaletteHandle, which would delete it.
  const auto stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(ColorsOf(EntriesOf(stock)), DefaultPaletteColors());
}

TEST(ColorReductionWin, FixedPalettesHaveTheirColoursAndFlags) {
  // Each row owns the palette it made. PC_NOCOLLAPSE asks for an entry of its own in the system
  // palette instead of a match with an existing colour; the web palette is expected without it.
  const struct {
    TPaletteHandle Palette;
    TGIFPaletteEntries Colors;
    BYTE Flags;
  } cases[] = {{MakeGrayPalette(), GrayPaletteColors(), PC_NOCOLLAPSE},
               {MakeMonochromePalette(), MonochromePaletteColors(), PC_NOCOLLAPSE},
               {MakeWindowsGrayPalette(), WindowsGrayPaletteColors(), PC_NOCOLLAPSE},
               {MakeWebPalette(), WebPaletteColors(), 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(c.Palette);
    const std::vector<PALETTEENTRY> entries = EntriesOf(c.Palette.get());
    // Comparing whole lists also catches a missing or an extra entry.
    EXPECT_EQ(ColorsOf(entries), c.Colors);
    for (const PALETTEENTRY& e : entries) EXPECT_EQ(e.peFlags, c.Flags);
  }
}

TEST(ColorReductionWin, TheModuleStartMakesTheHalftonePaletteTheSystems) {
  GIFImageModuleStart();
  TPaletteHandle halftone = MakeHalftonePalette();
  ASSERT_TRUE(halftone);
  const TGIFPaletteEntries system = ColorsOf(EntriesOf(halftone.get()));
  // Without this, two empty lists would pass the comparison that follows.
  EXPECT_FALSE(system.empty());
  EXPECT_EQ(HalftonePaletteColors(), system);
  // rmWindows256 reduces to exactly those colours.
  const TPixelSurface image = test::Gradient(40, 20);
  const TGIFBitmap reduced = ReduceBitmapColors(image.View(), rmWindows256, dmNearest, 8);
  // Checks only as many table entries as the system's halftone palette has; what the table holds
  // beyond them is left open.
  for (size_t i = 0; i < system.size(); ++i) {
    ASSERT_EQ(test::TableColor(reduced, static_cast<int>(i)), system[i]);
  }
}

TEST(ColorReductionWin, TheSlowLookupAnswersAsTheSystemsNearestIndex) {
  GIFImageModuleStart();
  // A fixed seed gives the same palette and colours in each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::vector<TPaletteHandle> palettes;
  palettes.push_back(MakeHalftonePalette());
  palettes.push_back(MakeWindowsGrayPalette());
  TGIFPaletteEntries random(200);
  for (TGIFColor& c : random) {
    // Red takes one of six values from 0 to 250 and blue one of 0, 120 and 240, while green is
    // free. With so few levels, entries at the same distance from a colour are likely, and there
    // the lookup has to choose the same one as the system.
    c = TGIFColor{static_cast<uint8_t>(rng() % 6 * 50), static_cast<uint8_t>(rng()),
                  static_cast<uint8_t>(rng() % 3 * 120)};
  }
  std::vector<PALETTEENTRY> randomEntries;
  for (const TGIFColor& c : random)
    randomEntries.push_back(PALETTEENTRY{c.Red, c.Green, c.Blue, 0});
  // LOGPALETTE already contains one entry, so the buffer has room for one more than the 200
  // copied: 8 + 800 bytes, of which 804 are used.
  std::vector<BYTE> memory(sizeof(LOGPALETTE) + randomEntries.size() * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(memory.data());
  // The version number CreatePalette expects in this structure.
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(randomEntries.size());
  std::copy(randomEntries.begin(), randomEntries.end(), log->palPalEntry);
  palettes.push_back(TPaletteHandle(CreatePalette(log)));
  // The list owns its handles, but this one is borrowed. It has to stay the last element, because
  // the end of the test releases palettes.back() from ownership.
  palettes.push_back(TPaletteHandle(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))));
  for (size_t p = 0; p < palettes.size(); ++p) {
    HPALETTE palette = palettes[p].get();
    TSlowColorLookup lookup(PaletteColors(palette));
    for (int i = 0; i < 3000; ++i) {
      const uint8_t red = static_cast<uint8_t>(rng()), green = static_cast<uint8_t>(rng()),
                    blue = static_cast<uint8_t>(rng());
      uint8_t r, g, b;
      // An assertion rather than an expectation: the first mismatch ends the test instead of
      // filling the log with up to 3000 lines per palette. Only the index is compared, not the
      // colour returned in r, g and b.
      ASSERT_EQ(lookup.Lookup(red, green, blue, r, g, b),
                GetNearestPaletteIndex(palette, RGB(red, green, blue)))
          << "palette " << p << " colour " << int(red) << "," << int(green) << "," << int(blue);
    }
  }
  (void)palettes.back().release();  // the stock palette is not ours to delete
}

// Copies a surface into a new 32-bit DIB section. The positive height makes the section bottom-up
// and the pixels are copied as one block, so the surface must store its rows in that order without
// gaps. Rows of four-byte pixels need no padding: 30 x 12 is 1440 bytes.
TBitmapHandle DIBOf(const TPixelSurface& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.Width();
  info.bmiHeader.biHeight = image.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  TBitmapHandle section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  std::memcpy(bits, image.Bits(), static_cast<size_t>(image.Width()) * image.Height() * 4);
  return section;
}

TEST(ColorReductionWin, ReducesBitmapHandlesWithAPaletteHandle) {
  const TPixelSurface image = test::Noise(30, 12, 4);
  TBitmapHandle bitmap = DIBOf(image);
  TPaletteHandle grey = MakeWindowsGrayPalette();
  // Without dithering each pixel is reduced on its own, so its index can be compared with GDI's
  // answer for the same colour.
  const TGIFBitmap reduced = ReduceBitmapColors(bitmap.Get(), rmPalette, dmNearest, 8, grey.get());
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 30; ++x) {
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      EXPECT_EQ(reduced.ScanLine(y)[x],
                GetNearestPaletteIndex(grey.get(), RGB(c.Red, c.Green, c.Blue)));
    }
  }
  // Without a palette: the quantised reduction, never an empty bitmap.
  EXPECT_EQ(test::IndicesOf(ReduceBitmapColors(bitmap.Get(), rmPalette, dmSierra, 8, nullptr)),
            test::IndicesOf(ReduceBitmapColors(image.View(), rmQuantize, dmSierra, 8)));
}

TEST(ColorReductionWin, BuildsOctreePalettesWithTheSystemColours) {
  TBitmapHandle bitmap = DIBOf(test::Noise(40, 40, 8));
  TPaletteHandle palette = BuildBitmapOctreePalette(bitmap.Get(), 256, 8, true);
  const std::vector<PALETTEENTRY> entries = EntriesOf(palette.get());
  ASSERT_EQ(entries.size(), 256u);
  for (const PALETTEENTRY& e : entries) EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);
  const TGIFPaletteEntries colors = ColorsOf(entries);
  // The twenty stock colours are split between both ends of the palette: 0 to 9 come first and 10
  // to 19 last, so i = 9 compares entry 255 with stock colour 19. Entries 10 to 245 are left for
  // the image.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(colors[i], DefaultPaletteColors()[i]);
    EXPECT_EQ(colors[246 + i], DefaultPaletteColors()[10 + i]);
  }
  // The temporary palette lives until the end of the full expression, so its handle is still valid
  // while the entries are read.
  EXPECT_EQ(EntriesOf(BuildBitmapOctreePalette(bitmap.Get(), 16, 8, false).get()).size(), 16u);
}

TEST(ColorReductionWin, GDIFailuresRaiseTheSystemsText) {
  // The text is taken from the thread's last error. It is set directly before the check, since
  // another system call in between could replace it.
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  try {
    CheckGDIHandle(static_cast<HPALETTE>(nullptr));
    FAIL();
  } catch (const EOutOfResources& e) {
    EXPECT_STRNE(e.what(), "");
    EXPECT_STRNE(e.what(), "Out of system resources");
  }
  // With no error code there is no system text, so the fixed message is expected.
  SetLastError(0);
  try {
    CheckGDIHandle(static_cast<HBITMAP>(nullptr));
    FAIL();
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Out of system resources");
  }
  // Not a real palette. It shows that a handle other than null is passed through unchanged, and it
  // is not given to GDI.
  HPALETTE handle = reinterpret_cast<HPALETTE>(intptr_t{1});
  EXPECT_EQ(CheckGDIHandle(handle), handle);
}

}  // namespace
}  // namespace qv
