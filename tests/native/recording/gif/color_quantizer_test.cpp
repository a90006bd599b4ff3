// The octree quantiser: against a plain node-by-node reference, its bounds, and the palettes
// built from it.
#include "recording/gif/color_quantizer.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

TGIFPaletteEntries Quantize(const TPixelView& Image, int MaxColors, int ColorBits = 8) {
  TColorQuantizer Q(MaxColors, ColorBits);
  EXPECT_TRUE(Q.ProcessImage(Image));
  TGIFPaletteEntries Colors;
  Q.GetColorTable(Colors);
  EXPECT_EQ(static_cast<int>(Colors.size()), Q.ColorCount());
  return Colors;
}

TEST(ColorQuantizer, EqualsTheReferenceAndStaysWithinItsColours) {
  const TPixelSurface Images[] = {test::Noise(61, 37, 1), test::Gradient(120, 50),
                                  test::DesktopLike(160, 90, 2),
                                  test::MakeImage(50, 50, [](int X, int Y) {
                                    return test::Rgb(X % 7 * 40, Y % 5 * 60, (X * Y) % 3 * 100);
                                  })};
  for (const TPixelSurface& Image : Images) {
    for (int MaxColors : {1, 2, 8, 16, 100, 236, 256}) {
      for (int ColorBits : {8, 5, 1}) {
        SCOPED_TRACE(testing::Message() << MaxColors << " colours, " << ColorBits << " bits");
        test::RefQuantizer Ref(MaxColors, ColorBits);
        Ref.Process(Image.View());
        const TGIFPaletteEntries Colors = Quantize(Image.View(), MaxColors, ColorBits);
        EXPECT_EQ(Colors, Ref.Colors());
        EXPECT_LE(static_cast<int>(Colors.size()), MaxColors);
      }
    }
  }
}

TEST(ColorQuantizer, FewColoursComeOutExactlyInTreeOrder) {
  // Tree order: the child index takes the top bit of red, green, blue (red highest).
  const std::uint32_t Colors[] = {test::Rgb(255, 0, 0), test::Rgb(0, 0, 255),
                                  test::Rgb(10, 200, 30), test::Rgb(0, 0, 254)};
  const TPixelSurface Image =
      test::MakeImage(8, 3, [&](int X, int Y) { return Colors[(X + Y) % 4]; });
  const TGIFPaletteEntries Got = Quantize(Image.View(), 256);
  EXPECT_EQ(Got, (TGIFPaletteEntries{{0, 0, 254}, {0, 0, 255}, {10, 200, 30}, {255, 0, 0}}));
}

TEST(ColorQuantizer, RepeatedRunsGiveTheSamePalette) {
  const TPixelSurface Image = test::DesktopLike(200, 120, 9);
  EXPECT_EQ(Quantize(Image.View(), 256), Quantize(Image.View(), 256));
}

TEST(ColorQuantizer, MergedLeavesAreTheMeansOfTheirPixels) {
  // Two colours that differ only in the lowest bit share a level-7 node: with one colour
  // allowed, everything merges up to the root, whose mean is the pixels' mean.
  const TPixelSurface Image = test::MakeImage(
      4, 1, [](int X, int) { return X < 3 ? test::Rgb(100, 100, 100) : test::Rgb(101, 103, 100); });
  EXPECT_EQ(Quantize(Image.View(), 1), (TGIFPaletteEntries{{100, 100, 100}}));
  const TPixelSurface Even = test::MakeImage(
      2, 1, [](int X, int) { return X == 0 ? test::Rgb(0, 0, 0) : test::Rgb(255, 255, 255); });
  EXPECT_EQ(Quantize(Even.View(), 1), (TGIFPaletteEntries{{127, 127, 127}}));
}

TEST(BuildOctreePalette, PadsWithBlackOrPlacesTheSystemColours) {
  const TPixelSurface Image =
      test::MakeImage(5, 5, [](int X, int) { return test::Rgb(X * 50, 90, 200); });
  const TGIFPaletteEntries Plain = BuildOctreePalette(Image.View(), 16, 8, false);
  ASSERT_EQ(Plain.size(), 16u);
  std::set<std::tuple<int, int, int>> Used;
  for (int i = 0; i < 5; ++i) Used.insert({Plain[i].Red, Plain[i].Green, Plain[i].Blue});
  EXPECT_EQ(Used.size(), 5u);
  for (int i = 5; i < 16; ++i) EXPECT_EQ(Plain[i], TGIFColor{});

  const TGIFPaletteEntries Windows =
      BuildOctreePalette(test::Noise(40, 40, 3).View(), 256, 8, true);
  ASSERT_EQ(Windows.size(), 256u);
  const TGIFPaletteEntries& System = DefaultPaletteColors();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Windows[i], System[i]);
    EXPECT_EQ(Windows[246 + i], System[10 + i]);
  }
  test::RefQuantizer Ref(236, 8);
  Ref.Process(test::Noise(40, 40, 3).View());
  const TGIFPaletteEntries Quantized = Ref.Colors();
  ASSERT_LE(Quantized.size(), 236u);  // a merge can take away up to 7 leaves at once
  EXPECT_TRUE(std::equal(Quantized.begin(), Quantized.end(), Windows.begin() + 10));
  for (std::size_t i = 10 + Quantized.size(); i < 246; ++i) EXPECT_EQ(Windows[i], TGIFColor{});
}

}  // namespace
}  // namespace qv
