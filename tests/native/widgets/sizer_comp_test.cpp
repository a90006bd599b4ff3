#include "widgets/sizer_comp.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const TRect kOwner = TRect::Bounds(100, 100, 200, 100);

TEST(SizerNodes, SitOnTheCornersAndEdgeMiddles) {
  const TPoint topLeft[kNodeCount] = {{93, 93},   {193, 93}, {293, 93},  {93, 143},
                                      {293, 143}, {93, 193}, {193, 193}, {293, 193}};
  const char* cross[kNodeCount] = {"P7", "P6", "P5", "P4", "P3", "P2", "P1", "P0"};
  for (int i = 0; i < kNodeCount; ++i) {
    EXPECT_EQ(NodeTopLeft(i, kOwner), topLeft[i]) << "P" << i;
    EXPECT_EQ(NodeCross(i), cross[i]);
  }
  // Odd sizes: the middle nodes round down.
  EXPECT_EQ(NodeCentre(1, TRect::Bounds(0, 0, 5, 3)), (TPoint{2, 0}));
  EXPECT_EQ(NodeCentre(3, TRect::Bounds(0, 0, 5, 3)), (TPoint{0, 1}));
}

TEST(SizerNodes, ADragKeepsTheAnchorAndChangesOnlyItsOwnExtent) {
  const struct {
    int node;
    TPoint anchor, cursor;
    TRect bounds;
  } cases[] = {
      {7, {100, 100}, {50, 60}, TRect::Bounds(50, 60, 50, 40)},  // across the anchor: flipped
      {7, {100, 100}, {350, 260}, TRect::Bounds(100, 100, 250, 160)},
      {0, {300, 200}, {120, 130}, TRect::Bounds(120, 130, 180, 70)},
      {2, {100, 200}, {310, 90}, TRect::Bounds(100, 90, 210, 110)},
      {5, {300, 100}, {80, 240}, TRect::Bounds(80, 100, 220, 140)},
      {1, {100, 200}, {999, 150}, TRect::Bounds(100, 150, 200, 50)},  // only top and height
      {6, {300, 100}, {-5, 300}, TRect::Bounds(100, 100, 200, 200)},
      {3, {300, 200}, {40, 999}, TRect::Bounds(40, 100, 260, 100)},  // only left and width
      {4, {100, 100}, {350, -7}, TRect::Bounds(100, 100, 250, 100)},
      {7, {100, 100}, {100, 180}, TRect::Bounds(100, 100, 0, 80)},  // on the anchor's column
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NodeAnchor(c.node, kOwner), c.anchor) << "P" << c.node;
    EXPECT_EQ(NodeResize(c.node, c.anchor, c.cursor, kOwner), c.bounds) << "P" << c.node;
  }
}

TEST(BodyDrag, FollowsTheCursorStepByStepIn16Bits) {
  TPoint p{100, 100};
  p = BodyMoveStep(p, {500, 500}, {505, 503});
  p = BodyMoveStep(p, {505, 503}, {503, 503});
  EXPECT_EQ(p, (TPoint{103, 103}));
  EXPECT_EQ(BodyMoveStep({-10, 0}, {0, 0}, {-20, 0}), (TPoint{-30, 0}));
  EXPECT_EQ(BodyMoveStep({32767, 0}, {0, 0}, {1, 0}), (TPoint{-32768, 0}));
}

TEST(RectFromPoints, IsTheSameWhicheverWayTheDragGoes) {
  EXPECT_EQ(RectFromPoints(300, 200, 100, 50), TRect::Bounds(100, 50, 200, 150));
  EXPECT_EQ(RectFromPoints(100, 50, 300, 200), TRect::Bounds(100, 50, 200, 150));
  EXPECT_EQ(RectFromPoints(100, 200, 300, 50), TRect::Bounds(100, 50, 200, 150));
  EXPECT_EQ(RectFromPoints(7, 7, 7, 7), TRect::Bounds(7, 7, 0, 0));
}

}  // namespace
}  // namespace qv
