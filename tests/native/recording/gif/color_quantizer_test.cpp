// The octree quantiser: against a plain node-by-node reference, its bounds, and the palettes
// built from it.
#include "recording/gif/color_quantizer.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

// Each call builds its own quantiser, so no state passes from one test palette to the next. The
// colour table must agree in size with ColorCount. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
TGIFPaletteEntries Quantize(const TPixelView& image, int maxColors, int colorBits = 8) {
  TColorQuantizer q(maxColors, colorBits);
  EXPECT_TRUE(q.ProcessImage(image));
  TGIFPaletteEntries colors;
  q.GetColorTable(colors);
  EXPECT_EQ(static_cast<int>(colors.size()), q.ColorCount());
  return colors;
}

TEST(ColorQuantizer, EqualsTheReferenceAndStaysWithinItsColours) {
  const TPixelSurface images[] = {test::Noise(61, 37, 1), test::Gradient(120, 50),
                                  test::DesktopLike(160, 90, 2),
                                  test::MakeImage(50, 50, [](int x, int y) {
                                    // The factors keep each channel within a byte (at most 240,
                                    // 240 and 200) and give 7 * 5 * 3 = 105 colours. At 8 bits the
                                    // limit of 100 therefore just forces a merge, while 236 and
                                    // 256 leave room for all of them.
                                    return test::Rgb(x % 7 * 40, y % 5 * 60, (x * y) % 3 * 100);
                                  })};
  for (const TPixelSurface& image : images) {
    for (int maxColors : {1, 2, 8, 16, 100, 236, 256}) {
      for (int colorBits : {8, 5, 1}) {
        SCOPED_TRACE(testing::Message() << maxColors << " colours, " << colorBits << " bits");
        test::RefQuantizer ref(maxColors, colorBits);
        ref.Process(image.View());
        const TGIFPaletteEntries colors = Quantize(image.View(), maxColors, colorBits);
        EXPECT_EQ(colors, ref.Colors());
        // The bound is checked apart from the equality, so a palette that is too large fails even
        // when the reference agrees with it.
        EXPECT_LE(static_cast<int>(colors.size()), maxColors);
      }
    }
  }
}

TEST(ColorQuantizer, FewColoursComeOutExactlyInTreeOrder) {
  // Tree order: the child index takes the top bit of red, green, blue (red highest).
  const uint32_t colors[] = {test::Rgb(255, 0, 0), test::Rgb(0, 0, 255), test::Rgb(10, 200, 30),
                             test::Rgb(0, 0, 254)};
  const TPixelSurface image =
      test::MakeImage(8, 3, [&](int x, int y) { return colors[(x + y) % 4]; });
  const TGIFPaletteEntries got = Quantize(image.View(), 256);
  // At the top bit (10, 200, 30) has only green set and gives child 2, blue gives 1 and red gives
  // 4. The two blues share their path down to the lowest bit, where 254 comes before 255. The
  // order in which the pixels arrive plays no part.
  EXPECT_EQ(got, (TGIFPaletteEntries{{0, 0, 254}, {0, 0, 255}, {10, 200, 30}, {255, 0, 0}}));
}

TEST(ColorQuantizer, RepeatedRunsGiveTheSamePalette) {
  const TPixelSurface image = test::DesktopLike(200, 120, 9);
  EXPECT_EQ(Quantize(image.View(), 256), Quantize(image.View(), 256));
}

TEST(ColorQuantizer, MergedLeavesAreTheMeansOfTheirPixels) {
  // Two colours that differ only in the lowest bit share a level-7 node: with one colour
  // allowed, everything merges up to the root, whose mean is the pixels' mean.
  const TPixelSurface image = test::MakeImage(
      4, 1, [](int x, int) { return x < 3 ? test::Rgb(100, 100, 100) : test::Rgb(101, 103, 100); });
  // The mean is cut off, not rounded: red is (3 * 100 + 101) / 4 = 100.25 and green (3 * 100 +
  // 103) / 4 = 100.75, and both give 100.
  EXPECT_EQ(Quantize(image.View(), 1), (TGIFPaletteEntries{{100, 100, 100}}));
  const TPixelSurface even = test::MakeImage(
      2, 1, [](int x, int) { return x == 0 ? test::Rgb(0, 0, 0) : test::Rgb(255, 255, 255); });
  // Black and white part at the root itself, and 255 / 2 = 127.5 is cut to 127.
  EXPECT_EQ(Quantize(even.View(), 1), (TGIFPaletteEntries{{127, 127, 127}}));
}

TEST(BuildOctreePalette, PadsWithBlackOrPlacesTheSystemColours) {
  const TPixelSurface image =
      test::MakeImage(5, 5, [](int x, int) { return test::Rgb(x * 50, 90, 200); });
  const TGIFPaletteEntries plain = BuildOctreePalette(image.View(), 16, 8, false);
  ASSERT_EQ(plain.size(), 16u);
  std::set<std::tuple<int, int, int>> used;
  // The set ignores order, so this asks only that the first five entries are five different
  // colours.
  for (int i = 0; i < 5; ++i) used.insert({plain[i].Red, plain[i].Green, plain[i].Blue});
  EXPECT_EQ(used.size(), 5u);
  for (int i = 5; i < 16; ++i) EXPECT_EQ(plain[i], TGIFColor{});

  const TGIFPaletteEntries windows =
      BuildOctreePalette(test::Noise(40, 40, 3).View(), 256, 8, true);
  ASSERT_EQ(windows.size(), 256u);
  const TGIFPaletteEntries& system = DefaultPaletteColors();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(windows[i], system[i]);
    // The 20 system colours are split, ten at each end, so that entries 10 to 245 are left for the
    // image.
    EXPECT_EQ(windows[246 + i], system[10 + i]);
  }
  // 256 - 20 = 236 colours are left to quantise, so the reference gets that limit and its result
  // must start at entry 10.
  test::RefQuantizer ref(236, 8);
  ref.Process(test::Noise(40, 40, 3).View());
  const TGIFPaletteEntries quantized = ref.Colors();
  ASSERT_LE(quantized.size(), 236u);  // a merge can take away up to 7 leaves at once
  EXPECT_TRUE(std::equal(quantized.begin(), quantized.end(), windows.begin() + 10));
  for (size_t i = 10 + quantized.size(); i < 246; ++i) EXPECT_EQ(windows[i], TGIFColor{});
}

}  // namespace
}  // namespace qv
