/*
 * Checks the geometry of the numbered circle: its side, the box it is drawn in and the place of
 * its number.
 */
#include "editor/number_circle.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The shorter side wins, but never below 24: 10 by 100 gives 24.
TEST(NumberCircleSide, StaysSquareAndAtLeast24) {
  const struct {
    int width, height, side;
  } cases[] = {
      {57, 57, 57}, {30, 80, 30}, {80, 30, 30}, {10, 10, 24}, {10, 100, 24}, {0, 0, 24},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberCircleSide(c.width, c.height), c.side) << c.width << "x" << c.height;
}

TEST(NumberCircleBox, InsetOnTheShorterSideCentredOnTheLonger) {
  EXPECT_EQ(NumberCircleBox(57, 57), (TRectF{1, 1, 55, 55}));
  // The diameter is 40 - 2 = 38, and (60 - 38) / 2 = 11 centres it vertically.
  EXPECT_EQ(NumberCircleBox(40, 60), (TRectF{1, 11, 38, 38}));
  EXPECT_EQ(NumberCircleBox(60, 40), (TRectF{11, 1, 38, 38}));
}

TEST(NumberTextOrigin, CentresOneAndTwoDigitsAlike) {
  const TRectF box = NumberCircleBox(57, 57);
  // The measured extents of "1" and "10" differ; their middles both land on the
  // circle's centre.
  for (const float w : {14.0f, 27.0f}) {
    const TPointF at = NumberTextOrigin(box, w, 24);
    // 1 + 55 / 2 = 28.5 is the centre.
    EXPECT_FLOAT_EQ(at.X + w / 2, 28.5f) << w;
    EXPECT_FLOAT_EQ(at.Y + 12, 28.5f) << w;
  }
}

}  // namespace
}  // namespace qv
