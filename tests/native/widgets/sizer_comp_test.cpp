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

// Like a drawing drag, a node drag holds the anchor pixel and the one under the
// pointer: the owner's last column and row are 299 and 199.
TEST(SizerNodes, ADragKeepsTheAnchorPixelAndTakesThePointersPixel) {
  const struct {
    int node;
    TPoint anchor, cursor;
    TRect bounds;
  } cases[] = {
      {7, {100, 100}, {50, 60}, TRect::Bounds(50, 60, 51, 41)},  // across the anchor: flipped
      {7, {100, 100}, {350, 260}, TRect::Bounds(100, 100, 251, 161)},
      {0, {299, 199}, {120, 130}, TRect::Bounds(120, 130, 180, 70)},
      {0, {299, 199}, {320, 210}, TRect::Bounds(299, 199, 22, 12)},
      {2, {100, 199}, {310, 90}, TRect::Bounds(100, 90, 211, 110)},
      {5, {299, 100}, {80, 240}, TRect::Bounds(80, 100, 220, 141)},
      {1, {100, 199}, {999, 150}, TRect::Bounds(100, 150, 200, 50)},  // only top and height
      {6, {299, 100}, {-5, 300}, TRect::Bounds(100, 100, 200, 201)},
      {3, {299, 199}, {40, 999}, TRect::Bounds(40, 100, 260, 100)},  // only left and width
      {4, {100, 100}, {350, -7}, TRect::Bounds(100, 100, 251, 100)},
      {4, {100, 100}, {299, 0}, TRect::Bounds(100, 100, 200, 100)},  // onto the last column
      {7, {100, 100}, {100, 180}, TRect::Bounds(100, 100, 0, 81)},   // on the anchor's column
      {3, {299, 199}, {299, 150}, TRect::Bounds(299, 100, 0, 100)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NodeAnchor(c.node, kOwner), c.anchor) << "P" << c.node;
    EXPECT_EQ(NodeResize(c.node, c.anchor, c.cursor, kOwner), c.bounds)
        << "P" << c.node << " to " << c.cursor.X << "," << c.cursor.Y;
  }
}

// The frame lies just outside the area on all four sides, whatever its size.
TEST(FrameEdges, LieJustOutsideTheAreaOnEverySide) {
  const std::array<TRect, 4> edges = FrameEdges(kOwner);
  EXPECT_EQ(edges[0], TRect::Bounds(99, 99, 1, 102));    // left, corners included
  EXPECT_EQ(edges[1], TRect::Bounds(300, 99, 1, 102));   // right
  EXPECT_EQ(edges[2], TRect::Bounds(100, 99, 200, 1));   // top
  EXPECT_EQ(edges[3], TRect::Bounds(100, 200, 200, 1));  // bottom
  for (const TRect& e : edges) {
    EXPECT_FALSE(e.Intersects(kOwner));
    EXPECT_TRUE(e.Intersects(TRect{99, 99, 301, 201}));
  }
  const std::array<TRect, 4> dot = FrameEdges(TRect::Bounds(0, 0, 1, 1));
  EXPECT_EQ(dot[1], TRect::Bounds(1, -1, 1, 3));
  EXPECT_EQ(dot[3], TRect::Bounds(0, 1, 1, 1));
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

// The pixel pressed and the one under the pointer both belong to the area, which
// way the drag goes; on the pressed column or row it has no width or height.
TEST(DragCorners, HoldThePressedPixelAndTheOneUnderThePointer) {
  const struct {
    TPoint press, cursor;
    TRect area;
  } drags[] = {
      {{1000, 600}, {1279, 799}, {1000, 600, 1280, 800}},
      {{1279, 799}, {1000, 600}, {1000, 600, 1280, 800}},
      {{20, 30}, {21, 29}, {20, 29, 22, 31}},
      {{20, 30}, {0, 0}, {0, 0, 21, 31}},
      {{20, 30}, {20, 40}, {20, 30, 20, 41}},
      {{20, 30}, {20, 30}, {20, 30, 20, 30}},
  };
  for (const auto& d : drags) {
    const auto [from, to] = DragCorners(d.press, d.cursor);
    EXPECT_EQ(RectFromPoints(from.X, from.Y, to.X, to.Y), d.area)
        << d.press.X << "," << d.press.Y << " to " << d.cursor.X << "," << d.cursor.Y;
  }
}

}  // namespace
}  // namespace qv
