// ReduceBitmapColors: every reduction with every ditherer on reference images, and the rules
// of the individual modes.
#include "recording/gif/color_reduction.h"

#include <gtest/gtest.h>

#include "recording/gif/color_quantizer.h"
#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

using test::IndicesOf;

using test::AllModes;
// rmNone is left out because it gives a 24-bit copy, which has no indices to check.
constexpr TColorReduction Reductions[] = {rmWindows20,  rmWindows256,      rmWindowsGray,
                                          rmMonochrome, rmGrayScale,       rmNetscape,
                                          rmQuantize,   rmQuantizeWindows, rmPalette};

// Entries of the mode's palette that an index may point at.
int PaletteBound(TColorReduction mode, int reductionBits) {
  // These are bounds on the indices, not on the colour table, which has 256 entries whatever the
  // mode.
  switch (mode) {
    case rmWindows20:
      return 20;
    case rmWindowsGray:
      return 4;
    case rmMonochrome:
      return 2;
    case rmNetscape:
      return 216;
    case rmQuantize:
    case rmPalette:  // without a palette: rmQuantize
      // With the 6 bits used in the sweep below, this is 1 << 6 = 64.
      return 1 << reductionBits;
    default:
      // A byte is always below 256, so for the modes that end here the sweep rests on its other
      // checks.
      return 256;
  }
}

TEST(ReduceBitmapColors, EveryModeGivesAValidDeterministicBitmap) {
  // The images one or two pixels wide or high put nearly every pixel at an edge, where the
  // neighbours that a ditherer passes its error to lie outside the image.
  const TPixelSurface images[] = {test::DesktopLike(97, 61, 1), test::Gradient(64, 33),
                                  test::Noise(1, 1, 2),         test::Noise(1, 40, 3),
                                  test::Noise(40, 1, 4),        test::Gradient(300, 2),
                                  test::Gradient(2, 300)};
  for (const TPixelSurface& image : images) {
    for (TColorReduction mode : Reductions) {
      for (TDitherMode dither : AllModes) {
        SCOPED_TRACE(testing::Message() << "reduction " << mode << " dither " << dither << " "
                                        << image.Width() << "x" << image.Height());
        const TGIFBitmap a = ReduceBitmapColors(image.View(), mode, dither, 6);
        ASSERT_EQ(a.PixelFormat(), pf8bit);
        ASSERT_EQ(a.Width(), image.Width());
        ASSERT_EQ(a.Height(), image.Height());
        ASSERT_EQ(a.ColorTable.size(), 256u);
        const std::vector<uint8_t> indices = IndicesOf(a);
        const int bound = PaletteBound(mode, 6);
        for (uint8_t i : indices) ASSERT_LT(i, bound);
        // A second run must give the same indices, so no dither error or other state may survive a
        // call.
        EXPECT_EQ(IndicesOf(ReduceBitmapColors(image.View(), mode, dither, 6)), indices);
      }
    }
  }
}

TEST(ReduceBitmapColors, FixedPalettesStartTheColourTable) {
  const TPixelSurface image = test::Gradient(8, 8);
  const TGIFBitmap web = ReduceBitmapColors(image.View(), rmNetscape, dmNearest, 8);
  const TGIFPaletteEntries colors = WebPaletteColors();
  for (int i = 0; i < 216; ++i) EXPECT_EQ(test::TableColor(web, i), colors[i]);
  // The web palette has 6 * 6 * 6 = 216 colours, and the rest of the table must be black rather
  // than left unset.
  for (int i = 216; i < 256; ++i) EXPECT_EQ(test::TableColor(web, i), TGIFColor{});
  const TGIFBitmap mono = ReduceBitmapColors(image.View(), rmMonochrome, dmNearest, 8);
  EXPECT_EQ(test::TableColor(mono, 1), (TGIFColor{255, 255, 255}));
  const TGIFBitmap grey = ReduceBitmapColors(image.View(), rmWindowsGray, dmNearest, 8);
  EXPECT_EQ(test::TableColor(grey, 2), (TGIFColor{192, 192, 192}));
}

TEST(ReduceBitmapColors, NoneIsA24BitCopy) {
  const TPixelSurface image = test::Noise(5, 3, 6);
  const TGIFBitmap copy = ReduceBitmapColors(image.View(), rmNone, dmFloydSteinberg, 8);
  ASSERT_EQ(copy.PixelFormat(), pf24bit);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const uint8_t* p = copy.ScanLine(y) + 3 * x;
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      // A 24-bit row stores blue, green, red, so p[2] is the red byte.
      EXPECT_EQ((TGIFColor{p[2], p[1], p[0]}), c);
    }
  }
}

TEST(ReduceBitmapColors, QuantizeKeepsFewColoursExactAndPadsWithBlack) {
  // 5 colours below 1 shl 3: each is exactly in the palette, entries 5 to 7 are black.
  // (10, 20, 30) and (12, 22, 31) share an 8x8x8 cell: both take the lower index.
  const uint32_t colors[] = {test::Rgb(200, 0, 0), test::Rgb(10, 20, 30), test::Rgb(0, 250, 0),
                             test::Rgb(12, 22, 31), test::Rgb(90, 90, 255)};
  // The diagonal pattern gives all five colours an equal share of the pixels, 8 of the 40 each.
  const TPixelSurface image =
      test::MakeImage(10, 4, [&](int x, int y) { return colors[(x + y) % 5]; });
  const TGIFBitmap reduced = ReduceBitmapColors(image.View(), rmQuantize, dmNearest, 3);
  std::vector<TGIFColor> table;
  for (int i = 0; i < 8; ++i) table.push_back(test::TableColor(reduced, i));
  for (const uint32_t c : colors) {
    const TGIFColor wanted{static_cast<uint8_t>(PixelRed(c)), static_cast<uint8_t>(PixelGreen(c)),
                           static_cast<uint8_t>(PixelBlue(c))};
    // The order of the five colours is left open here; they only have to fill entries 0 to 4.
    EXPECT_NE(std::find(table.begin(), table.begin() + 5, wanted), table.begin() + 5);
  }
  for (int i = 5; i < 8; ++i) EXPECT_EQ(table[i], TGIFColor{});
  const uint8_t* row = reduced.ScanLine(0);  // colours 0..4, then again
  // In row 0 pixel 1 is (10, 20, 30) and pixel 3 is (12, 22, 31). Divided by 8 both fall in cell
  // (1, 2, 3), so they get one index although each has its own entry in the palette.
  EXPECT_EQ(row[1], row[3]);
  EXPECT_EQ(table[row[1]], (TGIFColor{10, 20, 30}));
  EXPECT_NE(row[0], row[1]);
}

TEST(ReduceBitmapColors, FlatAreasOfPaletteColoursStayFlat) {
  // Three colours fit into either palette, so each area should match an entry exactly and leave no
  // error to spread. An error carried over a border would show as a pixel that differs from the
  // rest of its area.
  const TPixelSurface image = test::MakeImage(40, 30, [](int x, int y) {
    return x < 20   ? test::Rgb(240, 240, 240)
           : y < 10 ? test::Rgb(0, 90, 200)
                    : test::Rgb(30, 30, 30);
  });
  for (TDitherMode dither : AllModes) {
    for (TColorReduction mode : {rmQuantize, rmQuantizeWindows}) {
      const std::vector<uint8_t> i = IndicesOf(ReduceBitmapColors(image.View(), mode, dither, 8));
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
          const int area = x < 20 ? 0 : y < 10 ? 1 : 2;
          // This is the position of the first pixel of each area: 0, then x = 20 in row 0, then x
          // = 20 in row 10, which is 20 + 10 * 40 = 420.
          const int corner = area == 0 ? 0 : area == 1 ? 20 : 20 + 10 * 40;
          ASSERT_EQ(i[y * 40 + x], i[corner]) << "reduction " << mode << " dither " << dither;
        }
      }
    }
  }
}

TEST(ReduceBitmapColors, ReductionBitsBoundTheQuantizedColours) {
  const TPixelSurface image = test::Noise(50, 50, 8);
  // The range runs from 1 bit, where only indices 0 and 1 are allowed, to 8 bits, where the whole
  // byte is.
  for (int bits = 1; bits <= 8; ++bits) {
    const TGIFBitmap reduced = ReduceBitmapColors(image.View(), rmQuantize, dmFloydSteinberg, bits);
    for (uint8_t i : IndicesOf(reduced)) ASSERT_LT(i, 1 << bits);
  }
}

TEST(ReduceBitmapColors, QuantizeWindowsKeepsTheSystemColoursAtBothEnds) {
  const TGIFBitmap reduced =
      ReduceBitmapColors(test::Noise(30, 30, 9).View(), rmQuantizeWindows, dmNearest, 8);
  const TGIFPaletteEntries& system = DefaultPaletteColors();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(test::TableColor(reduced, i), system[i]);
    EXPECT_EQ(test::TableColor(reduced, 246 + i), system[10 + i]);
  }
}

TEST(ReduceBitmapColors, PaletteWithoutColoursFallsBackToQuantize) {
  const TPixelSurface image = test::DesktopLike(80, 50, 10);
  const std::vector<uint8_t> quantized =
      IndicesOf(ReduceBitmapColors(image.View(), rmQuantize, dmSierra, 8));
  // Here the palette argument is omitted, and below it is present but empty. Both must give what
  // rmQuantize gives, index for index.
  EXPECT_EQ(IndicesOf(ReduceBitmapColors(image.View(), rmPalette, dmSierra, 8)), quantized);
  const TGIFPaletteEntries none;
  EXPECT_EQ(IndicesOf(ReduceBitmapColors(image.View(), rmPalette, dmSierra, 8, &none)), quantized);
}

TEST(ReduceBitmapColors, PaletteTakesTheNearestOfTheGivenColours) {
  const TGIFPaletteEntries palette = {{0, 0, 0}, {250, 10, 10}, {10, 10, 250}, {240, 240, 240}};
  const TPixelSurface image = test::Noise(20, 7, 12);
  // dmNearest carries no error from pixel to pixel, so each result can be checked alone against a
  // search through the whole palette.
  const TGIFBitmap reduced = ReduceBitmapColors(image.View(), rmPalette, dmNearest, 8, &palette);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(test::TableColor(reduced, i), palette[i]);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 20; ++x) {
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      EXPECT_EQ(reduced.ScanLine(y)[x], test::BruteNearest(palette, c.Red, c.Green, c.Blue));
    }
  }
}

TEST(ReduceBitmapColors, DitheringKeepsTheMeanColour) {
  const TPixelSurface image = test::Gradient(120, 80);
  // The sums are compared as means over the whole image, since dithering changes single pixels on
  // purpose and only the average should hold.
  double source[3] = {};
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 120; ++x) {
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      source[0] += c.Red;
      source[1] += c.Green;
      source[2] += c.Blue;
    }
  }
  // Palettes that span the colour cube, so that every error can be paid back.
  // A sparse palette pays back less of the error that runs off the edges.
  for (const auto& [Mode, Tolerance] : {std::pair{rmNetscape, 1.0}, std::pair{rmWindows20, 5.0}}) {
    for (TDitherMode dither : AllModes) {
      // dmNearest drops the error of each pixel instead of passing it on, so nothing keeps its
      // mean near the source.
      if (dither == dmNearest) continue;
      const TGIFBitmap reduced = ReduceBitmapColors(image.View(), Mode, dither, 8);
      double mean[3] = {};
      for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
          const TGIFColor c = test::TableColor(reduced, reduced.ScanLine(y)[x]);
          mean[0] += c.Red;
          mean[1] += c.Green;
          mean[2] += c.Blue;
        }
      }
      for (int c = 0; c < 3; ++c) {
        // The tolerance is in channel levels per pixel. Over 120 * 80 = 9600 pixels, 1.0 allows a
        // channel a total drift of 9600 levels, and 5.0 allows 48000.
        EXPECT_NEAR(mean[c] / (120 * 80), source[c] / (120 * 80), Tolerance)
            << "reduction " << Mode << " dither " << dither << " channel " << c;
      }
    }
  }
}

TEST(ReduceBitmapColors, EmptyForAnUnknownDitherModeOrAnEmptySource) {
  const TPixelSurface image = test::Gradient(4, 4);
  // The value 7 is cast in to stand for no known ditherer. The answer to it, as to a view without
  // pixels, is an empty bitmap, so callers have to test Empty() before they read rows.
  EXPECT_TRUE(ReduceBitmapColors(image.View(), rmNetscape, static_cast<TDitherMode>(7), 8).Empty());
  EXPECT_TRUE(ReduceBitmapColors(TPixelView{}, rmNetscape, dmNearest, 8).Empty());
}

TEST(ReduceBitmapColors, ReadsEverySourceFormatAsItsColours) {
  // A 24-bit and a 16-bit (5-5-5) bitmap of the same colours reduce as their 32-bit form.
  const TPixelSurface image = test::MakeImage(
      9, 5, [](int x, int y) { return test::Rgb(x * 8 * 3, y * 8 * 6, 248 - x * 8); });
  TGIFBitmap as24(9, 5, pf24bit), as15(9, 5, pf15bit);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) {
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      uint8_t* p = as24.ScanLine(y) + 3 * x;
      p[0] = c.Blue;
      p[1] = c.Green;
      p[2] = c.Red;
      // Red takes bits 10 to 14, green 5 to 9 and blue 0 to 4. Every channel is a multiple of 8,
      // so the shift by 3 loses nothing. At x = 1, y = 0 the colour (24, 0, 240) gives 3 << 10 |
      // 30 = 3102.
      const int v = ((c.Red >> 3) << 10) | ((c.Green >> 3) << 5) | (c.Blue >> 3);
      // The low byte comes first: 3102 is stored as 30, then 12.
      as15.ScanLine(y)[2 * x] = static_cast<uint8_t>(v);
      as15.ScanLine(y)[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  const std::vector<uint8_t> expected =
      IndicesOf(ReduceBitmapColors(image.View(), rmNetscape, dmStucki, 8));
  // The 24-bit copy holds the same colours exactly, so even an error-spreading ditherer must give
  // identical indices.
  EXPECT_EQ(IndicesOf(ReduceBitmapColors(as24.View(), rmNetscape, dmStucki, 8)), expected);
  // Multiples of 8 expand back exactly except that 5 bits repeat into the low bits.
  const TGIFBitmap from15 = ReduceBitmapColors(as15.View(), rmNone, dmNearest, 8);
  // Expanding 31 gives 31 << 3 | 31 >> 2 = 248 + 7 = 255, not the 248 that went in. For this
  // reason the 16-bit form is checked by its expanded value and not against the indices above.
  EXPECT_EQ(from15.ScanLine(0)[0], 255);  // blue 248: 31 in 5 bits
}

}  // namespace
}  // namespace qv
