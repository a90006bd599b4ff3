// The conversion to 8 bits per pixel used while colour reduction is off, and pixel formats.
#include "recording/gif/bitmap_pixel_format.h"

#include <gtest/gtest.h>

#include <map>

#include "recording/gif/color_quantizer.h"
#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

using test::IndicesOf;
using test::TableColor;

TGIFBitmap Convert(const TPixelSurface& Image) {
  return ConvertBitmapTo8Bit(TGIFBitmapView::FromPixels(Image.View()));
}

TEST(ConvertBitmapTo8Bit, AFrameOfFewColoursKeepsThemExactly) {
  // 256 colours: the limit of an exact table; the order is that of first appearance.
  const TPixelSurface Image =
      test::MakeImage(32, 8, [](int X, int Y) { return test::Rgb(X * 8, Y * 16, 5); });
  const TGIFBitmap B = Convert(Image);
  ASSERT_EQ(B.PixelFormat(), pf8bit);
  std::map<std::tuple<int, int, int>, int> Seen;
  for (int Y = 0; Y < 8; ++Y) {
    for (int X = 0; X < 32; ++X) {
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      const int Index = B.ScanLine(Y)[X];
      ASSERT_EQ(TableColor(B, Index), C);  // lossless
      Seen.emplace(std::tuple<int, int, int>{C.Red, C.Green, C.Blue},
                   static_cast<int>(Seen.size()));
    }
  }
  EXPECT_EQ(B.ColorTable.size(), Seen.size());
  EXPECT_EQ(TableColor(B, 0), test::ColorAt(Image.View(), 0, 0));
  EXPECT_EQ(TableColor(B, 1), test::ColorAt(Image.View(), 1, 0));
}

TEST(ConvertBitmapTo8Bit, ManyColoursGetTheQuantizedPaletteAndTheNearestEntry) {
  const TPixelSurface Image = test::Gradient(160, 100);
  const TGIFBitmap B = Convert(Image);
  ASSERT_LE(B.ColorTable.size(), 256u);
  ASSERT_GT(B.ColorTable.size(), 100u);
  TColorQuantizer Q(256, 8);
  Q.ProcessImage(Image.View());
  TGIFPaletteEntries Palette;
  Q.GetColorTable(Palette);
  for (std::size_t i = 0; i < Palette.size(); ++i)
    ASSERT_EQ(TableColor(B, static_cast<int>(i)), Palette[i]);
  for (int Y = 0; Y < 100; Y += 3) {
    for (int X = 0; X < 160; ++X) {
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      ASSERT_EQ(B.ScanLine(Y)[X], test::BruteNearest(Palette, C.Red, C.Green, C.Blue));
    }
  }
  EXPECT_EQ(IndicesOf(Convert(Image)), IndicesOf(B));  // deterministic
}

TEST(ConvertBitmapTo8Bit, AFlatColourIsOneIndexAmongManyColours) {
  // A flat window beside a full gradient: no dots, whatever the palette.
  const TPixelSurface Image = test::MakeImage(200, 100, [](int X, int Y) {
    if (X >= 60 && X < 140 && Y >= 20 && Y < 80) return test::Rgb(236, 233, 216);
    return test::Rgb(X, Y * 2, 255 - X);
  });
  const TGIFBitmap B = Convert(Image);
  const int Flat = B.ScanLine(20)[60];
  for (int Y = 20; Y < 80; ++Y) {
    for (int X = 60; X < 140; ++X) ASSERT_EQ(B.ScanLine(Y)[X], Flat);
  }
}

TEST(ConvertBitmapTo8Bit, OddSizes) {
  for (const auto& [W, H] : std::vector<std::pair<int, int>>{{1, 1}, {1, 37}, {37, 1}, {999, 2}}) {
    const TPixelSurface Image = test::Noise(W, H, 2);
    const TGIFBitmap B = Convert(Image);
    ASSERT_EQ(B.Width(), W);
    ASSERT_EQ(B.Height(), H);
    for (std::uint8_t I : IndicesOf(B)) ASSERT_LT(I, B.ColorTable.size());
  }
  EXPECT_TRUE(ConvertBitmapTo8Bit(TGIFBitmapView{}).Empty());
}

TEST(ConvertBitmapTo8Bit, PalettedSourcesKeepTheirIndices) {
  TGIFBitmap Four(3, 2, pf4bit);
  Four.ColorTable = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  Four.ScanLine(0)[0] = 0x12;
  Four.ScanLine(0)[1] = 0x00;
  Four.ScanLine(1)[0] = 0x21;
  Four.ScanLine(1)[1] = 0x10;
  const TGIFBitmap B = ConvertBitmapTo8Bit(Four.View());
  EXPECT_EQ(IndicesOf(B), (std::vector<std::uint8_t>{1, 2, 0, 2, 1, 1}));
  EXPECT_EQ(B.ColorTable, Four.ColorTable);

  TGIFBitmap One(10, 1, pf1bit);
  One.ColorTable = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  One.ScanLine(0)[0] = 0xA0;
  One.ScanLine(0)[1] = 0x40;
  EXPECT_EQ(IndicesOf(ConvertBitmapTo8Bit(One.View())),
            (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(SetBitmapPixelFormat, ConvertsByColour) {
  const TPixelSurface Image = test::Noise(7, 3, 9);
  TGIFBitmap B(7, 3, pf32bit);
  for (int Y = 0; Y < 3; ++Y) {
    std::copy_n(Image.View().Row(Y), 7, reinterpret_cast<std::uint32_t*>(B.ScanLine(Y)));
  }
  SetBitmapPixelFormat(B, pf24bit);
  ASSERT_EQ(GetBitmapPixelFormat(B), pf24bit);
  SetBitmapPixelFormat(B, pf8bit);  // 21 colours: exact
  ASSERT_EQ(GetBitmapPixelFormat(B), pf8bit);
  SetBitmapPixelFormat(B, pf32bit);
  for (int Y = 0; Y < 3; ++Y) {
    for (int X = 0; X < 7; ++X) {
      ASSERT_EQ(reinterpret_cast<const std::uint32_t*>(B.ScanLine(Y))[X] & 0xFFFFFF,
                Image.At(X, Y) & 0xFFFFFF);
    }
  }
  EXPECT_THROW(SetBitmapPixelFormat(B, pfDevice), GIFException);
}

TEST(GIFBitmap, RowsAreBottomUpAndPaddedToFourBytes) {
  TGIFBitmap B(5, 3, pf8bit);
  EXPECT_EQ(B.Stride(), 8);
  B.ScanLine(0)[0] = 7;  // the top row is the last in memory
  EXPECT_EQ(B.Bits()[2 * 8], 7);
  EXPECT_EQ(TGIFBitmap(3, 1, pf24bit).Stride(), 12);
  EXPECT_EQ(TGIFBitmap(33, 1, pf1bit).Stride(), 8);
  try {
    B.ScanLine(3);
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Scan line index out of range");
  }
  try {
    TGIFBitmap(1, 1, pfCustom);
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Unsupported PixelFormat");
  }
  EXPECT_THROW(TGIFBitmap(70000, 1, pf8bit), GIFException);
  EXPECT_EQ(AlignedRowBytes(5, 8, 32), 8);
  EXPECT_EQ(AlignedRowBytes(3, 24, 32), 12);
}

}  // namespace
}  // namespace qv
