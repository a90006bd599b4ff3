/*
 * Checks the helpers that put the captured cursor in its place and darken the picture around the
 * selection. The pixel checks build up from one channel to a packed pixel to a band of rows.
 */
#include "editor/attach_control.h"

#include <gtest/gtest.h>


namespace qv {
namespace {

TEST(CursorDrawPoint, IsTheHotSpotPlacedOnTheCursorInAreaCoordinates) {
  EXPECT_EQ(CursorDrawPoint({150, 80}, {0, 0}, {100, 50}), (TPoint{50, 30}));
  // The hot spot and the area's origin are both subtracted: 150 - 7 - 100 = 43 and 80 - 9 - 50 =
  // 21.
  EXPECT_EQ(CursorDrawPoint({150, 80}, {7, 9}, {100, 50}), (TPoint{43, 21}));
  EXPECT_EQ(CursorDrawPoint({-1900, 10}, {0, 0}, {-1920, 0}), (TPoint{20, 10}));
}

TEST(Dimming, ScalesEachColourTo65PercentAndMakesThePixelOpaque) {
  const struct {
    uint8_t in, out;
  } channels[] = {{0, 0}, {1, 1}, {2, 1}, {100, 65}, {128, 83}, {200, 130}, {254, 165}, {255, 166}};
  // Rounding is to the nearest: 1 gives 0.65, so 1, and 255 gives 165.75, so 166.
  for (const auto& c : channels) EXPECT_EQ(DimChannel(c.in), c.out) << int(c.in);
  EXPECT_EQ(DimPixel(0x00FF8000), 0xFFA65300u);  // the alpha of a BitBlt capture is 0
  EXPECT_EQ(DimPixel(0xFF204060), 0xFF152A3Eu);

  TPixelSurface source(3, 4), dest(3, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) source.At(x, y) = MakePixel(0, 10 * x, 50 * y, 255);
  // The row range is half open, so 1, 3 handles rows 1 and 2; row 3 keeps alpha 0 in the source
  // and stays untouched in the destination.
  DimPixels(source.View(), dest.View(), 1, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool done = y >= 1 && y < 3;
      const uint32_t plain = MakePixel(done ? 255 : 0, 10 * x, 50 * y, 255);
      EXPECT_EQ(source.At(x, y), plain) << x << "," << y;  // made opaque, colours kept
      EXPECT_EQ(dest.At(x, y), done ? DimPixel(plain) : 0u) << x << "," << y;
    }
}

}  // namespace
}  // namespace qv
