// ReduceBitmapColors: every reduction with every ditherer on reference images, and the rules
// of the individual modes.
#include "recording/gif/color_reduction.h"

#include <gtest/gtest.h>

#include "recording/gif/color_quantizer.h"
#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

using test::IndicesOf;

constexpr TDitherMode AllModes[] = {dmNearest, dmFloydSteinberg, dmStucki, dmSierra,
                                    dmJaJuNI,  dmSteveArche,     dmBurkes};
constexpr TColorReduction Reductions[] = {rmWindows20,  rmWindows256,      rmWindowsGray,
                                          rmMonochrome, rmGrayScale,       rmNetscape,
                                          rmQuantize,   rmQuantizeWindows, rmPalette};

// Entries of the mode's palette that an index may point at.
int PaletteBound(TColorReduction Mode, int ReductionBits) {
  switch (Mode) {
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
      return 1 << ReductionBits;
    default:
      return 256;
  }
}

TEST(ReduceBitmapColors, EveryModeGivesAValidDeterministicBitmap) {
  const TPixelSurface Images[] = {test::DesktopLike(97, 61, 1), test::Gradient(64, 33),
                                  test::Noise(1, 1, 2),         test::Noise(1, 40, 3),
                                  test::Noise(40, 1, 4),        test::Gradient(300, 2),
                                  test::Gradient(2, 300)};
  for (const TPixelSurface& Image : Images) {
    for (TColorReduction Mode : Reductions) {
      for (TDitherMode Dither : AllModes) {
        SCOPED_TRACE(testing::Message() << "reduction " << Mode << " dither " << Dither << " "
                                        << Image.Width() << "x" << Image.Height());
        const TGIFBitmap A = ReduceBitmapColors(Image.View(), Mode, Dither, 6);
        ASSERT_EQ(A.PixelFormat(), pf8bit);
        ASSERT_EQ(A.Width(), Image.Width());
        ASSERT_EQ(A.Height(), Image.Height());
        ASSERT_EQ(A.ColorTable.size(), 256u);
        const std::vector<std::uint8_t> Indices = IndicesOf(A);
        const int Bound = PaletteBound(Mode, 6);
        for (std::uint8_t I : Indices) ASSERT_LT(I, Bound);
        EXPECT_EQ(IndicesOf(ReduceBitmapColors(Image.View(), Mode, Dither, 6)), Indices);
      }
    }
  }
}

TEST(ReduceBitmapColors, FixedPalettesStartTheColourTable) {
  const TPixelSurface Image = test::Gradient(8, 8);
  const TGIFBitmap Web = ReduceBitmapColors(Image.View(), rmNetscape, dmNearest, 8);
  const TGIFPaletteEntries Colors = WebPaletteColors();
  for (int i = 0; i < 216; ++i) EXPECT_EQ(test::TableColor(Web, i), Colors[i]);
  for (int i = 216; i < 256; ++i) EXPECT_EQ(test::TableColor(Web, i), TGIFColor{});
  const TGIFBitmap Mono = ReduceBitmapColors(Image.View(), rmMonochrome, dmNearest, 8);
  EXPECT_EQ(test::TableColor(Mono, 1), (TGIFColor{255, 255, 255}));
  const TGIFBitmap Grey = ReduceBitmapColors(Image.View(), rmWindowsGray, dmNearest, 8);
  EXPECT_EQ(test::TableColor(Grey, 2), (TGIFColor{192, 192, 192}));
}

TEST(ReduceBitmapColors, NoneIsA24BitCopy) {
  const TPixelSurface Image = test::Noise(5, 3, 6);
  const TGIFBitmap Copy = ReduceBitmapColors(Image.View(), rmNone, dmFloydSteinberg, 8);
  ASSERT_EQ(Copy.PixelFormat(), pf24bit);
  for (int Y = 0; Y < 3; ++Y) {
    for (int X = 0; X < 5; ++X) {
      const std::uint8_t* P = Copy.ScanLine(Y) + 3 * X;
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      EXPECT_EQ((TGIFColor{P[2], P[1], P[0]}), C);
    }
  }
}

TEST(ReduceBitmapColors, QuantizeKeepsFewColoursExactAndPadsWithBlack) {
  // 5 colours below 1 shl 3: each is exactly in the palette, entries 5 to 7 are black.
  // (10, 20, 30) and (12, 22, 31) share an 8x8x8 cell: both take the lower index.
  const std::uint32_t Colors[] = {test::Rgb(200, 0, 0), test::Rgb(10, 20, 30), test::Rgb(0, 250, 0),
                                  test::Rgb(12, 22, 31), test::Rgb(90, 90, 255)};
  const TPixelSurface Image =
      test::MakeImage(10, 4, [&](int X, int Y) { return Colors[(X + Y) % 5]; });
  const TGIFBitmap Reduced = ReduceBitmapColors(Image.View(), rmQuantize, dmNearest, 3);
  std::vector<TGIFColor> Table;
  for (int i = 0; i < 8; ++i) Table.push_back(test::TableColor(Reduced, i));
  for (const std::uint32_t C : Colors) {
    const TGIFColor Wanted{static_cast<std::uint8_t>(PixelRed(C)),
                           static_cast<std::uint8_t>(PixelGreen(C)),
                           static_cast<std::uint8_t>(PixelBlue(C))};
    EXPECT_NE(std::find(Table.begin(), Table.begin() + 5, Wanted), Table.begin() + 5);
  }
  for (int i = 5; i < 8; ++i) EXPECT_EQ(Table[i], TGIFColor{});
  const std::uint8_t* Row = Reduced.ScanLine(0);  // colours 0..4, then again
  EXPECT_EQ(Row[1], Row[3]);
  EXPECT_EQ(Table[Row[1]], (TGIFColor{10, 20, 30}));
  EXPECT_NE(Row[0], Row[1]);
}

TEST(ReduceBitmapColors, FlatAreasOfPaletteColoursStayFlat) {
  const TPixelSurface Image = test::MakeImage(40, 30, [](int X, int Y) {
    return X < 20   ? test::Rgb(240, 240, 240)
           : Y < 10 ? test::Rgb(0, 90, 200)
                    : test::Rgb(30, 30, 30);
  });
  for (TDitherMode Dither : AllModes) {
    for (TColorReduction Mode : {rmQuantize, rmQuantizeWindows}) {
      const std::vector<std::uint8_t> I =
          IndicesOf(ReduceBitmapColors(Image.View(), Mode, Dither, 8));
      for (int Y = 0; Y < 30; ++Y) {
        for (int X = 0; X < 40; ++X) {
          const int Area = X < 20 ? 0 : Y < 10 ? 1 : 2;
          const int Corner = Area == 0 ? 0 : Area == 1 ? 20 : 20 + 10 * 40;
          ASSERT_EQ(I[Y * 40 + X], I[Corner]) << "reduction " << Mode << " dither " << Dither;
        }
      }
    }
  }
}

TEST(ReduceBitmapColors, ReductionBitsBoundTheQuantizedColours) {
  const TPixelSurface Image = test::Noise(50, 50, 8);
  for (int Bits = 1; Bits <= 8; ++Bits) {
    const TGIFBitmap Reduced = ReduceBitmapColors(Image.View(), rmQuantize, dmFloydSteinberg, Bits);
    for (std::uint8_t I : IndicesOf(Reduced)) ASSERT_LT(I, 1 << Bits);
  }
}

TEST(ReduceBitmapColors, QuantizeWindowsKeepsTheSystemColoursAtBothEnds) {
  const TGIFBitmap Reduced =
      ReduceBitmapColors(test::Noise(30, 30, 9).View(), rmQuantizeWindows, dmNearest, 8);
  const TGIFPaletteEntries& System = DefaultPaletteColors();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(test::TableColor(Reduced, i), System[i]);
    EXPECT_EQ(test::TableColor(Reduced, 246 + i), System[10 + i]);
  }
}

TEST(ReduceBitmapColors, PaletteWithoutColoursFallsBackToQuantize) {
  const TPixelSurface Image = test::DesktopLike(80, 50, 10);
  const std::vector<std::uint8_t> Quantized =
      IndicesOf(ReduceBitmapColors(Image.View(), rmQuantize, dmSierra, 8));
  EXPECT_EQ(IndicesOf(ReduceBitmapColors(Image.View(), rmPalette, dmSierra, 8)), Quantized);
  const TGIFPaletteEntries None;
  EXPECT_EQ(IndicesOf(ReduceBitmapColors(Image.View(), rmPalette, dmSierra, 8, &None)), Quantized);
}

TEST(ReduceBitmapColors, PaletteTakesTheNearestOfTheGivenColours) {
  const TGIFPaletteEntries Palette = {{0, 0, 0}, {250, 10, 10}, {10, 10, 250}, {240, 240, 240}};
  const TPixelSurface Image = test::Noise(20, 7, 12);
  const TGIFBitmap Reduced = ReduceBitmapColors(Image.View(), rmPalette, dmNearest, 8, &Palette);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(test::TableColor(Reduced, i), Palette[i]);
  for (int Y = 0; Y < 7; ++Y) {
    for (int X = 0; X < 20; ++X) {
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      EXPECT_EQ(Reduced.ScanLine(Y)[X], test::BruteNearest(Palette, C.Red, C.Green, C.Blue));
    }
  }
}

TEST(ReduceBitmapColors, DitheringKeepsTheMeanColour) {
  const TPixelSurface Image = test::Gradient(120, 80);
  double Source[3] = {};
  for (int Y = 0; Y < 80; ++Y) {
    for (int X = 0; X < 120; ++X) {
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      Source[0] += C.Red;
      Source[1] += C.Green;
      Source[2] += C.Blue;
    }
  }
  // Palettes that span the colour cube, so that every error can be paid back.
  // A sparse palette pays back less of the error that runs off the edges.
  for (const auto& [Mode, Tolerance] : {std::pair{rmNetscape, 1.0}, std::pair{rmWindows20, 5.0}}) {
    for (TDitherMode Dither : AllModes) {
      if (Dither == dmNearest) continue;
      const TGIFBitmap Reduced = ReduceBitmapColors(Image.View(), Mode, Dither, 8);
      double Mean[3] = {};
      for (int Y = 0; Y < 80; ++Y) {
        for (int X = 0; X < 120; ++X) {
          const TGIFColor C = test::TableColor(Reduced, Reduced.ScanLine(Y)[X]);
          Mean[0] += C.Red;
          Mean[1] += C.Green;
          Mean[2] += C.Blue;
        }
      }
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(Mean[c] / (120 * 80), Source[c] / (120 * 80), Tolerance)
            << "reduction " << Mode << " dither " << Dither << " channel " << c;
      }
    }
  }
}

TEST(ReduceBitmapColors, EmptyForAnUnknownDitherModeOrAnEmptySource) {
  const TPixelSurface Image = test::Gradient(4, 4);
  EXPECT_TRUE(ReduceBitmapColors(Image.View(), rmNetscape, static_cast<TDitherMode>(7), 8).Empty());
  EXPECT_TRUE(ReduceBitmapColors(TPixelView{}, rmNetscape, dmNearest, 8).Empty());
}

TEST(ReduceBitmapColors, ReadsEverySourceFormatAsItsColours) {
  // A 24-bit and a 16-bit (5-5-5) bitmap of the same colours reduce as their 32-bit form.
  const TPixelSurface Image = test::MakeImage(
      9, 5, [](int X, int Y) { return test::Rgb(X * 8 * 3, Y * 8 * 6, 248 - X * 8); });
  TGIFBitmap As24(9, 5, pf24bit), As15(9, 5, pf15bit);
  for (int Y = 0; Y < 5; ++Y) {
    for (int X = 0; X < 9; ++X) {
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      std::uint8_t* P = As24.ScanLine(Y) + 3 * X;
      P[0] = C.Blue;
      P[1] = C.Green;
      P[2] = C.Red;
      const int V = ((C.Red >> 3) << 10) | ((C.Green >> 3) << 5) | (C.Blue >> 3);
      As15.ScanLine(Y)[2 * X] = static_cast<std::uint8_t>(V);
      As15.ScanLine(Y)[2 * X + 1] = static_cast<std::uint8_t>(V >> 8);
    }
  }
  const std::vector<std::uint8_t> Expected =
      IndicesOf(ReduceBitmapColors(Image.View(), rmNetscape, dmStucki, 8));
  EXPECT_EQ(IndicesOf(ReduceBitmapColors(As24.View(), rmNetscape, dmStucki, 8)), Expected);
  // Multiples of 8 expand back exactly except that 5 bits repeat into the low bits.
  const TGIFBitmap From15 = ReduceBitmapColors(As15.View(), rmNone, dmNearest, 8);
  EXPECT_EQ(From15.ScanLine(0)[0], 255);  // blue 248: 31 in 5 bits
}

}  // namespace
}  // namespace qv
