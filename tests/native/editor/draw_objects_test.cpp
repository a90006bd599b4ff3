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
  EXPECT_TRUE(KeepsShape(1, 1));
  EXPECT_FALSE(KeepsShape(0, 40));
  EXPECT_FALSE(KeepsShape(40, 0));
}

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
  EXPECT_EQ(EndNodeTopLeft({100, 100}, 15, 9), (TPoint{92, 95}));
}

// The arrow drawn from (100, 100) to (200, 150): Pts[0] the tail, Pts[1] the head.
TEST(BeginEndDrag, TheArrowHeadStaysOnItsEndWhicheverEndIsDragged) {
  const TPoint pts[2] = {{100, 100}, {200, 150}};
  // Dragging the tail (the First end): the head is the fixed end, drawn at the start.
  TEndDrag tail = BeginEndDrag(pts, 1, 0, true);
  EXPECT_EQ(tail.ContinuePoint, (TPoint{200, 150}));
  EXPECT_TRUE(tail.HeadAtStart);
  EXPECT_EQ(tail.A, 0);
  EXPECT_EQ(tail.B, 1);
  // After that drag the points are (fixed head, new tail); dragging the head now
  // keeps the tail and puts the head back on the end cap.
  const TPoint after[2] = {{200, 150}, {80, 300}};
  TEndDrag head = BeginEndDrag(after, tail.A, tail.B, true);
  EXPECT_EQ(head.ContinuePoint, (TPoint{80, 300}));
  EXPECT_FALSE(head.HeadAtStart);
  EXPECT_EQ(head.A, 1);
  EXPECT_EQ(head.B, 0);
  // Dragging the head of the fresh arrow (its Last end) keeps the tail.
  TEndDrag fresh = BeginEndDrag(pts, 1, 0, false);
  EXPECT_EQ(fresh.ContinuePoint, (TPoint{100, 100}));
  EXPECT_FALSE(fresh.HeadAtStart);
}

TEST(MovedEnd, MovingALineMovesBothEndsByTheSameStep) {
  EXPECT_EQ(MovedEnd({100, 100}, 95, 96, 125, 96), (TPoint{130, 100}));
  EXPECT_EQ(MovedEnd({200, 150}, 95, 96, 125, 96), (TPoint{230, 150}));
  EXPECT_EQ(MovedEnd({200, 150}, 95, 96, 95, 96), (TPoint{200, 150}));
}

TEST(EllipseBox, TheCentredStrokeStaysInsideTheObject) {
  EXPECT_EQ(EllipseBox(40, 20, 4), (TRectF{2, 2, 36, 16}));
  EXPECT_EQ(EllipseBox(40, 20, 3), (TRectF{1.5f, 1.5f, 37, 17}));
  EXPECT_EQ(DotRect({50, 60}, 5), TRect::Bounds(48, 58, 5, 5));
  EXPECT_EQ(DotRect({50, 60}, 4), TRect::Bounds(48, 58, 4, 4));
}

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

}  // namespace
}  // namespace qv
