/*
 * Checks the geometry behind drawn lines, arrows, shapes and text without opening a window. Two
 * orders of a line's ends matter here: the order in which it was drawn, which gives tail and head,
 * and the order by position, which names the first and last end node. The tests pin down how one
 * is turned into the other, and also the stroke boxes, the opacity steps and the size limits.
 */
#include "editor/draw_objects.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(KeepsLine, DropsALineOnlyWhenBothEndsCoincide) {
  const struct {
    const char* what;
    TPoint press, release;
    bool kept;
  } cases[] = {
      {"slanted", {10, 10}, {50, 40}, true},
      {"exactly horizontal", {10, 20}, {200, 20}, true},
      {"exactly vertical", {30, 5}, {30, 90}, true},
      {"a click", {7, 7}, {7, 7}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepsLine(c.press, c.release), c.kept) << c.what;
  // A shape in every drag direction, and without width or height.
  for (const TPoint to : {TPoint{51, 41}, TPoint{-30, 41}, TPoint{51, -9}, TPoint{-30, -9}})
    EXPECT_TRUE(KeepsShape({50, 40}, to)) << to.X << "," << to.Y;
  // A line may be flat but a shape may not: equal X means no width and equal Y no height, so both
  // drags are refused.
  EXPECT_FALSE(KeepsShape({50, 40}, {50, 80}));
  EXPECT_FALSE(KeepsShape({50, 40}, {10, 40}));
}

// Y decides first, X only between equal Ys: (300, 10) and (20, 10) swap because 20 is smaller.
TEST(OrderLineEnds, TheFirstEndHasTheSmallerYThenTheSmallerX) {
  const struct {
    TPoint a, b;
    TLineEnds ends;
  } cases[] = {
      {{100, 100}, {200, 150}, {{100, 100}, {200, 150}}},
      {{200, 150}, {100, 100}, {{100, 100}, {200, 150}}},
      {{300, 10}, {20, 10}, {{20, 10}, {300, 10}}},
      {{5, 80}, {5, 8}, {{5, 8}, {5, 80}}},
      {{9, 9}, {9, 9}, {{9, 9}, {9, 9}}},
  };
  for (const auto& c : cases) EXPECT_EQ(OrderLineEnds(c.a, c.b), c.ends);
  EXPECT_EQ(EndNodeTopLeft({100, 100}, 14, 14), (TPoint{93, 93}));
  // With an odd size the extra pixel goes to the left and top: 100 - 7.5 becomes 92 and 100 - 4.5
  // becomes 95.
  EXPECT_EQ(EndNodeTopLeft({100, 100}, 15, 9), (TPoint{92, 95}));
}

// The arrow drawn from (100, 100) to (200, 150): Pts[0] the tail, Pts[1] the head.
TEST(BeginEndDrag, KeepsTheOtherEndAndSaysWhetherItIsTheHead) {
  const struct {
    const char* what;
    TPoint pts[2];
    bool firstPressed;
    TPoint fixed;
    bool headFixed;
  } cases[] = {
      {"the tail (First end) dragged", {{100, 100}, {200, 150}}, true, {200, 150}, true},
      {"the head (Last end) dragged", {{100, 100}, {200, 150}}, false, {100, 100}, false},
      {"the head is the First end", {{80, 300}, {200, 150}}, true, {80, 300}, false},
      {"the tail is the Last end", {{80, 300}, {200, 150}}, false, {200, 150}, true},
      {"horizontal, the right end", {{300, 60}, {50, 60}}, false, {50, 60}, true},
  };
  for (const auto& c : cases) {
    // The pressed node is known only by position, so the ends must be ordered before the head is
    // found. For the tail (80, 300) and the head (200, 150) the smaller Y makes the head the first
    // end; pressing that one keeps the tail fixed.
    const TEndDrag drag = BeginEndDrag(c.pts, c.firstPressed);
    EXPECT_EQ(drag.ContinuePoint, c.fixed) << c.what;
    EXPECT_EQ(drag.HeadFixed, c.headFixed) << c.what;
  }
}

// The step is the cursor's position less the pressed one, 125 - 95 = 30, added to each end, so the
// line keeps its slope.
TEST(MovedEnd, MovingALineMovesBothEndsByTheSameStep) {
  EXPECT_EQ(MovedEnd({100, 100}, 95, 96, 125, 96), (TPoint{130, 100}));
  EXPECT_EQ(MovedEnd({200, 150}, 95, 96, 125, 96), (TPoint{230, 150}));
  EXPECT_EQ(MovedEnd({200, 150}, 95, 96, 95, 96), (TPoint{200, 150}));
}

TEST(EllipseBox, TheCentredStrokeStaysInsideTheObject) {
  EXPECT_EQ(RectangleStrokeBox(100, 60, 1), (TRectF{0, 0, 99, 59}));
  // A rectangle is inset by (4 - 1) / 2 = 1.5 and an ellipse by 4 / 2 = 2; both lose the full
  // stroke width from each dimension.
  EXPECT_EQ(RectangleStrokeBox(100, 60, 4), (TRectF{1.5f, 1.5f, 96, 56}));
  EXPECT_EQ(EllipseBox(40, 20, 4), (TRectF{2, 2, 36, 16}));
  EXPECT_EQ(EllipseBox(40, 20, 3), (TRectF{1.5f, 1.5f, 37, 17}));
  EXPECT_EQ(DotRect({50, 60}, 5), TRect::Bounds(48, 58, 5, 5));
  EXPECT_EQ(DotRect({50, 60}, 4), TRect::Bounds(48, 58, 4, 4));
}

// Only the delta's sign picks the direction, and 0 counts as upward: 127 becomes 132. The sum is
// clamped before it goes back to a byte, so 252 + 5 ends at 255 and 3 - 5 at 0.
TEST(WheelOpacity, StepsByFiveAndStopsAtTheEnds) {
  const struct {
    int opacity, delta, expected;
  } cases[] = {
      {252, 120, 255}, {3, -120, 0},    {127, -120, 122}, {127, 120, 132},
      {127, 0, 132},   {255, 120, 255}, {0, -240, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WheelOpacity(static_cast<uint8_t>(c.opacity), c.delta), c.expected)
        << c.opacity << " " << c.delta;
  EXPECT_EQ(ArrowCapSize(TDrawMode::dmArrow), 5);
  EXPECT_EQ(ArrowCapSize(TDrawMode::dmDraw), 1);
}

TEST(TextSurfaceFits, BoundsEachSideAndTheWholeSurface) {
  EXPECT_TRUE(TextSurfaceFits(300, 40));
  // 8192 by 2048 is 16,777,216 pixels and fits, while 5000 by 5000 passes each side's limit but
  // fails on its 25,000,000 pixels.
  EXPECT_TRUE(TextSurfaceFits(8192, 2048));
  EXPECT_FALSE(TextSurfaceFits(8193, 10));
  EXPECT_FALSE(TextSurfaceFits(10, 40000));  // a long text of many lines
  EXPECT_FALSE(TextSurfaceFits(5000, 5000));
  EXPECT_FALSE(TextSurfaceFits(-1, 5));
}

}  // namespace
}  // namespace qv
