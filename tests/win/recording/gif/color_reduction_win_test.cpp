// Colour reduction on the platform under Wine: the logical palettes, the halftone palette,
// the nearest-index rule against the system's own, and bitmap handles in and out.
#include "recording/gif/color_reduction_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/graphics/gdi_objects_win.h"
#include "recording/gif/color_lookup.h"
#include "recording/gif/gif_image_win.h"
#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

std::vector<PALETTEENTRY> EntriesOf(HPALETTE Palette) {
  std::vector<PALETTEENTRY> Entries(256);
  Entries.resize(GetPaletteEntries(Palette, 0, 256, Entries.data()));
  return Entries;
}

TGIFPaletteEntries ColorsOf(const std::vector<PALETTEENTRY>& Entries) {
  TGIFPaletteEntries Colors;
  for (const PALETTEENTRY& E : Entries) Colors.push_back(TGIFColor{E.peRed, E.peGreen, E.peBlue});
  return Colors;
}

TEST(ColorReductionWin, TheDefaultPaletteIsTheSystemsStockPalette) {
  const auto Stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(ColorsOf(EntriesOf(Stock)), DefaultPaletteColors());
}

TEST(ColorReductionWin, FixedPalettesHaveTheirColoursAndFlags) {
  const struct {
    TPaletteHandle Palette;
    TGIFPaletteEntries Colors;
    BYTE Flags;
  } Cases[] = {{MakeGrayPalette(), GrayPaletteColors(), PC_NOCOLLAPSE},
               {MakeMonochromePalette(), MonochromePaletteColors(), PC_NOCOLLAPSE},
               {MakeWindowsGrayPalette(), WindowsGrayPaletteColors(), PC_NOCOLLAPSE},
               {MakeWebPalette(), WebPaletteColors(), 0}};
  for (const auto& C : Cases) {
    ASSERT_TRUE(C.Palette);
    const std::vector<PALETTEENTRY> Entries = EntriesOf(C.Palette.get());
    EXPECT_EQ(ColorsOf(Entries), C.Colors);
    for (const PALETTEENTRY& E : Entries) EXPECT_EQ(E.peFlags, C.Flags);
  }
}

TEST(ColorReductionWin, TheModuleStartMakesTheHalftonePaletteTheSystems) {
  GIFImageModuleStart();
  TPaletteHandle Halftone = MakeHalftonePalette();
  ASSERT_TRUE(Halftone);
  const TGIFPaletteEntries System = ColorsOf(EntriesOf(Halftone.get()));
  EXPECT_FALSE(System.empty());
  EXPECT_EQ(HalftonePaletteColors(), System);
  // rmWindows256 reduces to exactly those colours.
  const TPixelSurface Image = test::Gradient(40, 20);
  const TGIFBitmap Reduced = ReduceBitmapColors(Image.View(), rmWindows256, dmNearest, 8);
  for (std::size_t i = 0; i < System.size(); ++i) {
    ASSERT_EQ(test::TableColor(Reduced, static_cast<int>(i)), System[i]);
  }
}

TEST(ColorReductionWin, TheSlowLookupAnswersAsTheSystemsNearestIndex) {
  GIFImageModuleStart();
  std::mt19937 Rng(3);
  std::vector<TPaletteHandle> Palettes;
  Palettes.push_back(MakeHalftonePalette());
  Palettes.push_back(MakeWindowsGrayPalette());
  TGIFPaletteEntries Random(200);
  for (TGIFColor& C : Random) {
    C = TGIFColor{static_cast<std::uint8_t>(Rng() % 6 * 50), static_cast<std::uint8_t>(Rng()),
                  static_cast<std::uint8_t>(Rng() % 3 * 120)};
  }
  std::vector<PALETTEENTRY> RandomEntries;
  for (const TGIFColor& C : Random)
    RandomEntries.push_back(PALETTEENTRY{C.Red, C.Green, C.Blue, 0});
  std::vector<BYTE> Memory(sizeof(LOGPALETTE) + RandomEntries.size() * sizeof(PALETTEENTRY));
  auto* Log = reinterpret_cast<LOGPALETTE*>(Memory.data());
  Log->palVersion = 0x300;
  Log->palNumEntries = static_cast<WORD>(RandomEntries.size());
  std::copy(RandomEntries.begin(), RandomEntries.end(), Log->palPalEntry);
  Palettes.push_back(TPaletteHandle(CreatePalette(Log)));
  Palettes.push_back(TPaletteHandle(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))));
  for (std::size_t p = 0; p < Palettes.size(); ++p) {
    HPALETTE Palette = Palettes[p].get();
    TSlowColorLookup Lookup(PaletteColors(Palette));
    for (int i = 0; i < 3000; ++i) {
      const std::uint8_t R = static_cast<std::uint8_t>(Rng()), G = static_cast<std::uint8_t>(Rng()),
                         B = static_cast<std::uint8_t>(Rng());
      std::uint8_t r, g, b;
      ASSERT_EQ(Lookup.Lookup(R, G, B, r, g, b), GetNearestPaletteIndex(Palette, RGB(R, G, B)))
          << "palette " << p << " colour " << int(R) << "," << int(G) << "," << int(B);
    }
  }
  (void)Palettes.back().release();  // the stock palette is not ours to delete
}

TBitmapHandle DIBOf(const TPixelSurface& Image) {
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = Image.Width();
  Info.bmiHeader.biHeight = Image.Height();
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  void* Bits = nullptr;
  TBitmapHandle Section(CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0));
  std::memcpy(Bits, Image.Bits(), static_cast<std::size_t>(Image.Width()) * Image.Height() * 4);
  return Section;
}

TEST(ColorReductionWin, ReducesBitmapHandlesWithAPaletteHandle) {
  const TPixelSurface Image = test::Noise(30, 12, 4);
  TBitmapHandle Bitmap = DIBOf(Image);
  TPaletteHandle Grey = MakeWindowsGrayPalette();
  const TGIFBitmap Reduced = ReduceBitmapColors(Bitmap.Get(), rmPalette, dmNearest, 8, Grey.get());
  for (int Y = 0; Y < 12; ++Y) {
    for (int X = 0; X < 30; ++X) {
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      EXPECT_EQ(Reduced.ScanLine(Y)[X],
                GetNearestPaletteIndex(Grey.get(), RGB(C.Red, C.Green, C.Blue)));
    }
  }
  // Without a palette: the quantised reduction, never an empty bitmap.
  EXPECT_EQ(test::IndicesOf(ReduceBitmapColors(Bitmap.Get(), rmPalette, dmSierra, 8, nullptr)),
            test::IndicesOf(ReduceBitmapColors(Image.View(), rmQuantize, dmSierra, 8)));
}

TEST(ColorReductionWin, BuildsOctreePalettesWithTheSystemColours) {
  TBitmapHandle Bitmap = DIBOf(test::Noise(40, 40, 8));
  TPaletteHandle Palette = BuildBitmapOctreePalette(Bitmap.Get(), 256, 8, true);
  const std::vector<PALETTEENTRY> Entries = EntriesOf(Palette.get());
  ASSERT_EQ(Entries.size(), 256u);
  for (const PALETTEENTRY& E : Entries) EXPECT_EQ(E.peFlags, PC_NOCOLLAPSE);
  const TGIFPaletteEntries Colors = ColorsOf(Entries);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Colors[i], DefaultPaletteColors()[i]);
    EXPECT_EQ(Colors[246 + i], DefaultPaletteColors()[10 + i]);
  }
  EXPECT_EQ(EntriesOf(BuildBitmapOctreePalette(Bitmap.Get(), 16, 8, false).get()).size(), 16u);
}

TEST(ColorReductionWin, GDIFailuresRaiseTheSystemsText) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  try {
    CheckGDIHandle(static_cast<HPALETTE>(nullptr));
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STRNE(E.what(), "");
    EXPECT_STRNE(E.what(), "Out of system resources");
  }
  SetLastError(0);
  try {
    CheckGDIHandle(static_cast<HBITMAP>(nullptr));
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Out of system resources");
  }
  HPALETTE Handle = reinterpret_cast<HPALETTE>(std::intptr_t{1});
  EXPECT_EQ(CheckGDIHandle(Handle), Handle);
}

}  // namespace
}  // namespace qv
