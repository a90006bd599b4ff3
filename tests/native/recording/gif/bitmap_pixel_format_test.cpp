// The conversion to 8 bits per pixel used while colour reduction is off, and pixel formats.
#include "recording/gif/bitmap_pixel_format.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/graphics/graphic_errors.h"
#include "recording/gif/color_quantizer.h"
#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

using test::IndicesOf;
using test::TableColor;

TGIFBitmap Convert(const TPixelSurface& image) {
  return ConvertBitmapTo8Bit(TGIFBitmapView::FromPixels(image.View()));
}

TEST(ConvertBitmapTo8Bit, AFrameOfFewColoursKeepsThemExactly) {
  // 256 colours: the limit of an exact table; the order is that of first appearance.
  const TPixelSurface image =
      test::MakeImage(32, 8, [](int x, int y) { return test::Rgb(x * 8, y * 16, 5); });
  const TGIFBitmap b = Convert(image);
  ASSERT_EQ(b.PixelFormat(), pf8bit);
  std::map<std::tuple<int, int, int>, int> seen;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) {
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      const int index = b.ScanLine(y)[x];
      ASSERT_EQ(TableColor(b, index), c);  // lossless
      seen.emplace(std::tuple<int, int, int>{c.Red, c.Green, c.Blue},
                   static_cast<int>(seen.size()));
    }
  }
  // `emplace` ignores a colour already present, so `seen` counts distinct colours. Equal sizes
  // mean the table holds no duplicate and no padding entries.
  EXPECT_EQ(b.ColorTable.size(), seen.size());
  // Pixels are taken row by row from the top left, so (0, 0, 5) and (8, 0, 5) get entries 0 and 1.
  EXPECT_EQ(TableColor(b, 0), test::ColorAt(image.View(), 0, 0));
  EXPECT_EQ(TableColor(b, 1), test::ColorAt(image.View(), 1, 0));
}

TEST(ConvertBitmapTo8Bit, ManyColoursGetTheQuantizedPaletteAndTheNearestEntry) {
  const TPixelSurface image = test::Gradient(160, 100);
  const TGIFBitmap b = Convert(image);
  ASSERT_LE(b.ColorTable.size(), 256u);
  ASSERT_GT(b.ColorTable.size(), 100u);
  // The expected palette is built separately with the arguments 256 and 8. If the conversion
  // starts using other values, these must change with it or the comparison fails.
  TColorQuantizer q(256, 8);
  q.ProcessImage(image.View());
  TGIFPaletteEntries palette;
  q.GetColorTable(palette);
  for (size_t i = 0; i < palette.size(); ++i)
    ASSERT_EQ(TableColor(b, static_cast<int>(i)), palette[i]);
  for (int y = 0; y < 100; y += 3) {
    for (int x = 0; x < 160; ++x) {
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      ASSERT_EQ(b.ScanLine(y)[x], test::BruteNearest(palette, c.Red, c.Green, c.Blue));
    }
  }
  EXPECT_EQ(IndicesOf(Convert(image)), IndicesOf(b));  // deterministic
}

TEST(ConvertBitmapTo8Bit, AFlatColourIsOneIndexAmongManyColours) {
  // A flat window beside a full gradient: no dots, whatever the palette.
  const TPixelSurface image = test::MakeImage(200, 100, [](int x, int y) {
    if (x >= 60 && x < 140 && y >= 20 && y < 80) return test::Rgb(236, 233, 216);
    // Each pixel outside the window has its own colour, 200 × 100 − 80 × 60 = 15200 in all, so an
    // exact table of 256 entries is impossible. Error diffusion could scatter several indices over
    // the window, while a plain nearest-entry lookup gives just one.
    return test::Rgb(x, y * 2, 255 - x);
  });
  const TGIFBitmap b = Convert(image);
  const int flat = b.ScanLine(20)[60];
  for (int y = 20; y < 80; ++y) {
    for (int x = 60; x < 140; ++x) ASSERT_EQ(b.ScanLine(y)[x], flat);
  }
}

TEST(ConvertBitmapTo8Bit, OddSizes) {
  // None of these widths is a multiple of four, so rows carry padding: 37 pixels take 40 bytes and
  // 999 take 1000.
  for (const auto& [W, H] : std::vector<std::pair<int, int>>{{1, 1}, {1, 37}, {37, 1}, {999, 2}}) {
    const TPixelSurface image = test::Noise(W, H, 2);
    const TGIFBitmap b = Convert(image);
    ASSERT_EQ(b.Width(), W);
    ASSERT_EQ(b.Height(), H);
    for (uint8_t i : IndicesOf(b)) ASSERT_LT(i, b.ColorTable.size());
  }
  EXPECT_TRUE(ConvertBitmapTo8Bit(TGIFBitmapView{}).Empty());
}

TEST(ConvertBitmapTo8Bit, PalettedSourcesKeepTheirIndices) {
  TGIFBitmap four(3, 2, pf4bit);
  four.ColorTable = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  // Two pixels share a byte, the left one in the high half: 0x12 holds 1 and 2. With three pixels
  // per row the low half of the second byte is unused, so 0x10 adds just a 1.
  four.ScanLine(0)[0] = 0x12;
  four.ScanLine(0)[1] = 0x00;
  four.ScanLine(1)[0] = 0x21;
  four.ScanLine(1)[1] = 0x10;
  const TGIFBitmap b = ConvertBitmapTo8Bit(four.View());
  EXPECT_EQ(IndicesOf(b), (std::vector<uint8_t>{1, 2, 0, 2, 1, 1}));
  EXPECT_EQ(b.ColorTable, four.ColorTable);

  TGIFBitmap one(10, 1, pf1bit);
  one.ColorTable = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // The leftmost pixel is the highest bit: 0xA0 is 10100000, and the last two of the ten pixels
  // come from the leading bits 01 of 0x40.
  one.ScanLine(0)[0] = 0xA0;
  one.ScanLine(0)[1] = 0x40;
  EXPECT_EQ(IndicesOf(ConvertBitmapTo8Bit(one.View())),
            (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(SetBitmapPixelFormat, ConvertsByColour) {
  const TPixelSurface image = test::Noise(7, 3, 9);
  TGIFBitmap b(7, 3, pf32bit);
  for (int y = 0; y < 3; ++y) {
    std::copy_n(image.View().Row(y), 7, reinterpret_cast<uint32_t*>(b.ScanLine(y)));
  }
  SetBitmapPixelFormat(b, pf24bit);
  ASSERT_EQ(GetBitmapPixelFormat(b), pf24bit);
  SetBitmapPixelFormat(b, pf8bit);  // 21 colours: exact
  ASSERT_EQ(GetBitmapPixelFormat(b), pf8bit);
  SetBitmapPixelFormat(b, pf32bit);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      // The top byte is masked out because it cannot survive the step through 24 bits per pixel.
      ASSERT_EQ(reinterpret_cast<const uint32_t*>(b.ScanLine(y))[x] & 0xFFFFFF,
                image.At(x, y) & 0xFFFFFF);
    }
  }
  EXPECT_THROW(SetBitmapPixelFormat(b, pfDevice), GIFException);
}

TEST(GIFBitmap, RowsAreBottomUpAndPaddedToFourBytes) {
  TGIFBitmap b(5, 3, pf8bit);
  // Row lengths round up to 32 bits: 5 × 8 = 40 bits become 64, which is 8 bytes.
  EXPECT_EQ(b.Stride(), 8);
  b.ScanLine(0)[0] = 7;  // the top row is the last in memory
  EXPECT_EQ(b.Bits()[2 * 8], 7);
  EXPECT_EQ(TGIFBitmap(3, 1, pf24bit).Stride(), 12);
  EXPECT_EQ(TGIFBitmap(33, 1, pf1bit).Stride(), 8);
  try {
    // Valid rows are 0 to 2, so the height itself is the first index refused.
    b.ScanLine(3);
    FAIL();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "Scan line index out of range");
  }
  try {
    TGIFBitmap(1, 1, pfCustom);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported PixelFormat");
  }
  EXPECT_THROW(TGIFBitmap(70000, 1, pf8bit), GIFException);
  EXPECT_EQ(AlignedRowBytes(5, 8, 32), 8);
  EXPECT_EQ(AlignedRowBytes(3, 24, 32), 12);
}

}  // namespace
}  // namespace qv
