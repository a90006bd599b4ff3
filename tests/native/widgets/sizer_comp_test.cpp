#include "widgets/sizer_comp.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

const TRect kOwner = TRect::Bounds(100, 100, 200, 100);

TEST(SizerNodes, SitOnTheCornersAndEdgeMiddles) {
  // Centred on the outermost pixels: the last column and row are 299 and 199.
  const TPoint topLeft[kNodeCount] = {{93, 93},   {193, 93}, {292, 93},  {93, 143},
                                      {292, 143}, {93, 192}, {193, 192}, {292, 192}};
  const char* cross[kNodeCount] = {"P7", "P6", "P5", "P4", "P3", "P2", "P1", "P0"};
  for (int i = 0; i < kNodeCount; ++i) {
    EXPECT_EQ(NodeTopLeft(i, kOwner), topLeft[i]) << "P" << i;
    EXPECT_EQ(NodeCross(i), cross[i]);
  }
  // Odd sizes: the middle nodes round down.
  EXPECT_EQ(NodeCentre(1, TRect::Bounds(0, 0, 5, 3)), (TPoint{2, 0}));
  EXPECT_EQ(NodeCentre(3, TRect::Bounds(0, 0, 5, 3)), (TPoint{0, 1}));
}

// A node's edges follow the pointer's movement from wherever in the node it was
// pressed: a press and release changes nothing, and a drag from the node's centre
// ends with the pointer's pixel inside, across the anchor too.
TEST(SizerNodes, AnEdgeFollowsThePointersMovementFromThePress) {
  const TPoint move{25, -15};
  const TRect moved[kNodeCount] = {
      TRect::Bounds(125, 85, 175, 115),  TRect::Bounds(100, 85, 200, 115),
      TRect::Bounds(100, 85, 225, 115),  TRect::Bounds(125, 100, 175, 100),
      TRect::Bounds(100, 100, 225, 100), TRect::Bounds(125, 100, 175, 85),
      TRect::Bounds(100, 100, 200, 85),  TRect::Bounds(100, 100, 225, 85)};
  // The node's corners and a point off its centre: anywhere in its 14 x 14 pixels.
  const TPoint inNode[] = {{0, 0}, {-7, -7}, {6, 6}, {-7, 6}, {3, -5}};
  for (int i = 0; i < kNodeCount; ++i) {
    const TPoint c = NodeCentre(i, kOwner);
    for (const TPoint o : inNode) {
      const TPoint press{c.X + o.X, c.Y + o.Y};
      const std::string at = "P" + std::to_string(i) + " pressed at " + std::to_string(press.X) +
                             "," + std::to_string(press.Y);
      EXPECT_EQ(NodeDragBounds(i, kOwner, press, press), kOwner) << at;
      EXPECT_EQ(NodeDragBounds(i, kOwner, press, {press.X + move.X, press.Y + move.Y}), moved[i])
          << at;
    }
    // From the centre, through the anchor and back: the pointer's pixel stays inside
    // on the axes the node sizes.
    for (const TPoint to : {TPoint{c.X + 25, c.Y - 15}, TPoint{c.X - 250, c.Y - 150},
                            TPoint{c.X + 1, c.Y + 1}, TPoint{c.X - 1, c.Y - 1}}) {
      const TRect r = NodeDragBounds(i, kOwner, c, to);
      const bool sizesX = i != 1 && i != 6, sizesY = i != 3 && i != 4;
      if (sizesX) {
        EXPECT_TRUE(to.X >= r.Left && to.X < r.Right) << "P" << i << " to " << to.X;
      }
      if (sizesY) {
        EXPECT_TRUE(to.Y >= r.Top && to.Y < r.Bottom) << "P" << i << " to " << to.Y;
      }
    }
  }
  // An owner without width or height keeps its bounds on a press too.
  const TRect empty = TRect::Bounds(50, 60, 0, 0);
  for (int i = 0; i < kNodeCount; ++i) {
    const TPoint c = NodeCentre(i, empty);
    EXPECT_EQ(NodeDragBounds(i, empty, c, c), empty) << "P" << i;
  }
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
  const TRect monitor = TRect::Bounds(0, 0, 1280, 800);
  const std::array<TRect, 4> edges = FrameEdges(kOwner, monitor);
  EXPECT_EQ(edges[0], TRect::Bounds(99, 99, 1, 102));    // left, corners included
  EXPECT_EQ(edges[1], TRect::Bounds(300, 99, 1, 102));   // right
  EXPECT_EQ(edges[2], TRect::Bounds(100, 99, 200, 1));   // top
  EXPECT_EQ(edges[3], TRect::Bounds(100, 200, 200, 1));  // bottom
  for (const TRect& e : edges) {
    EXPECT_FALSE(e.Intersects(kOwner));
    EXPECT_TRUE(e.Intersects(TRect{99, 99, 301, 201}));
  }
  const std::array<TRect, 4> dot = FrameEdges(TRect::Bounds(5, 5, 1, 1), monitor);
  EXPECT_EQ(dot[1], TRect::Bounds(6, 4, 1, 3));
  EXPECT_EQ(dot[3], TRect::Bounds(5, 6, 1, 1));
}

// Where the line outside would be off the monitor, that side lies on the area's
// outermost pixels: every side shows, on the monitor.
TEST(FrameEdges, OffTheMonitorLieOnTheOutermostPixels) {
  const TRect monitor = TRect::Bounds(-1280, 0, 1280, 800);  // left of the primary
  const struct {
    const char* what;
    TRect area;
    std::array<TRect, 4> edges;
  } cases[] = {
      {"from the first column",
       TRect::Bounds(-1280, 300, 400, 300),
       {TRect::Bounds(-1280, 299, 1, 302), TRect::Bounds(-880, 299, 1, 302),
        TRect::Bounds(-1279, 299, 399, 1), TRect::Bounds(-1279, 600, 399, 1)}},
      {"to the last column and row",
       TRect::Bounds(-400, 500, 400, 300),
       {TRect::Bounds(-401, 499, 1, 301), TRect::Bounds(-1, 499, 1, 301),
        TRect::Bounds(-400, 499, 399, 1), TRect::Bounds(-400, 799, 399, 1)}},
      {"the whole monitor",
       monitor,
       {TRect::Bounds(-1280, 0, 1, 800), TRect::Bounds(-1, 0, 1, 800),
        TRect::Bounds(-1279, 0, 1278, 1), TRect::Bounds(-1279, 799, 1278, 1)}},
  };
  for (const auto& c : cases) {
    const std::array<TRect, 4> edges = FrameEdges(c.area, monitor);
    for (size_t i = 0; i < edges.size(); ++i) {
      EXPECT_EQ(edges[i], c.edges[i]) << c.what << ", edge " << i;
      EXPECT_TRUE(edges[i].Left >= monitor.Left && edges[i].Right <= monitor.Right &&
                  edges[i].Top >= monitor.Top && edges[i].Bottom <= monitor.Bottom)
          << c.what << ", edge " << i << " off the monitor";
    }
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
