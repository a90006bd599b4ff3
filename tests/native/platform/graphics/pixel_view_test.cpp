#include "platform/graphics/pixel_view.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PixelSurface, RowsAreBottomUpAndFourBytesPerPixel) {
  TPixelSurface s(3, 2);
  s.At(0, 0) = 0x11111111;  // top-left
  s.At(2, 1) = 0x22222222;  // bottom-right
  const auto* bits = reinterpret_cast<const uint32_t*>(s.Bits());
  EXPECT_EQ(bits[3], 0x11111111u);  // the top row is the second one in memory
  EXPECT_EQ(bits[2], 0x22222222u);  // the bottom row comes first
  EXPECT_EQ(s.View().Stride, -12);
}

TEST(PixelSurface, StartsTransparentAndAZeroSizeIsEmpty) {
  TPixelSurface s(2, 2);
  EXPECT_EQ(s.At(1, 1), 0u);
  EXPECT_TRUE(TPixelSurface(0, 5).View().Empty());
}

TEST(Pixels, PremultiplyAndBlendOverAsAlphaBlendDoes) {
  EXPECT_EQ(Premultiply(0x80FF0000), 0x80800000u);
  EXPECT_EQ(Premultiply(0x00123456), 0u);
  // A half-transparent red over white, and the same at constant alpha 0.
  EXPECT_EQ(BlendOver(0xFFFFFFFF, 0x80800000, 255), 0xFFFF7F7Fu);
  EXPECT_EQ(BlendOver(0xFF102030, 0x80800000, 0), 0xFF102030u);
  EXPECT_EQ(BlendOver(0xFF000000, 0xFF00FF00, 128), 0xFF008000u);
}

}  // namespace
}  // namespace qv
