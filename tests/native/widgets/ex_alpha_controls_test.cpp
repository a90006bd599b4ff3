/*
 * Checks the decisions and geometry behind custom-drawn buttons, without painting anything. The
 * state of a button is turned into the set of layers to draw, and separate functions compute where
 * the circle, the rounded box, the image and the caption go. Each result depends on the arguments
 * alone, so the tests are mostly tables of inputs and expected values. Positions are floats, and
 * several cases make sure that half pixels survive.
 */
#include "widgets/ex_alpha_controls.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ButtonLayers, EachStatePaintsItsLayers) {
  using enum TMouseStatus;
  using enum TImageChoice;
  // Both structs are filled by position, so a member added or moved in either changes the meaning
  // of these rows. The expected layers run checkerboard, box, image, caption. Rows that leave out
  // the caption mode use its default, under which the caption shows while the pointer is away and
  // goes when it enters.
  const struct {
    const char* what;
    TButtonLook look;
    TButtonLayers layers;
  } cases[] = {
      {"plain, left",
       {msLeaved, false, false, false, false, false, true, true},
       {false, true, Normal, true}},
      {"plain, hovered: same box, no image without ShowImageOver",
       {msEntered, false, false, false, false, false, true, true},
       {false, true, None, false}},
      {"hover box",
       {msEntered, false, false, false, true, true, true, true},
       {false, true, Over, false}},
      {"hover image without a hover picture",
       {msEntered, false, false, false, true, true, true, false},
       {false, true, None, false}},
      {"transparent when hovered",
       {msEntered, false, false, true, true, false, false, false},
       {false, false, None, false}},
      {"transparent normal, hovered without ActiveMouseOver",
       {msEntered, false, true, false, false, false, false, false},
       {false, false, None, false}},
      {"checkerboard, no pictures",
       {msLeaved, true, true, false, false, false, false, false},
       {true, false, None, true}},
      {"caption over",
       {msEntered, false, false, false, false, false, false, false, TCaptionShowMode::csmOver},
       {false, true, None, true}},
      {"caption over, left",
       {msLeaved, false, false, false, false, false, false, false, TCaptionShowMode::csmOver},
       {false, true, None, false}},
      {"caption always",
       {msEntered, false, false, false, false, false, false, false, TCaptionShowMode::csmAlways},
       {false, true, None, true}},
  };
  for (const auto& c : cases) {
    const TButtonLayers l = ButtonLayers(c.look);
    EXPECT_EQ(l.Checkerboard, c.layers.Checkerboard) << c.what;
    EXPECT_EQ(l.Box, c.layers.Box) << c.what;
    EXPECT_EQ(l.Image, c.layers.Image) << c.what;
    EXPECT_EQ(l.Caption, c.layers.Caption) << c.what;
  }
}

TEST(ButtonLayers, EnteringRepaintsOnlyWhenHoveringChangesTheLook) {
  // Either flag alone is reason enough to repaint; with both off, entering leaves the picture as
  // it is.
  EXPECT_FALSE(RepaintsOnEnter(false, false));
  EXPECT_TRUE(RepaintsOnEnter(true, false));
  EXPECT_TRUE(RepaintsOnEnter(false, true));
}

TEST(CircleBox, CentresTheLargestCircleInsideTheBorder) {
  // The diameter is the shorter side less an inset on both sides: 20 - 2 * 1 = 18. A wider border
  // counts only when active, so the 14-pixel node gets 14 - 2 * 2 = 10 active but 12 otherwise. A
  // border of 0 still leaves one pixel free.
  const struct {
    int w, h;
    float border;
    bool active;
    TCircleBox box;
  } cases[] = {
      {30, 20, 1, false, {7, 1, 18}},  // wider than high
      {20, 30, 1, false, {1, 7, 18}},  // higher than wide
      {14, 14, 2, true, {2, 2, 10}},   // a sizer node: square with a 2-pixel border
      {14, 14, 2, false, {1, 1, 12}}, {31, 20, 0, true, {7.5f, 1, 18}},  // real division
  };
  for (const auto& c : cases) {
    const TCircleBox b = CircleBox(c.w, c.h, c.border, c.active);
    EXPECT_FLOAT_EQ(b.X, c.box.X) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(b.Y, c.box.Y) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(b.D, c.box.D) << c.w << "x" << c.h;
  }
}

TEST(BoxArcs, RoundedCornersUseTheRadiusAndSquareOnesATenthOfAPixel) {
  // The four flags and the returned arcs go round in the same order: top-left, top-right,
  // bottom-right, bottom-left. Here the first and third corners are rounded.
  const auto arcs = BoxArcs(100, 40, 8, true, false, true, false);
  // The arc's box is as wide as the radius argument, not twice as wide.
  EXPECT_FLOAT_EQ(arcs[0].W, 8);
  EXPECT_FLOAT_EQ(arcs[0].StartAngle, 180);
  EXPECT_FLOAT_EQ(arcs[1].X, 100);  // square top-right: at the corner
  EXPECT_FLOAT_EQ(arcs[1].W, 0.1f);
  // 100 - 8 - 1 = 91 across and 40 - 8 - 1 = 31 down.
  EXPECT_FLOAT_EQ(arcs[2].X, 91);  // rounded bottom-right: CW − R − 1
  EXPECT_FLOAT_EQ(arcs[2].Y, 31);
  EXPECT_FLOAT_EQ(arcs[3].Y, 40);
  EXPECT_FLOAT_EQ(arcs[3].StartAngle, 90);
  // A corner flagged as rounded keeps the rounded formula even at radius 0: X is 10 - 0 - 1 = 9
  // and the width is 0, not the 0.1 of a square corner.
  const auto degenerate = BoxArcs(10, 10, 0, true, true, true, true);
  EXPECT_FLOAT_EQ(degenerate[1].X, 9);  // radius 0: an empty arc at CW − 1
  EXPECT_FLOAT_EQ(degenerate[1].W, 0);
}

TEST(PlaceImage, AlignsByTheLaidOutSizeAndDrawsAtTheRequestedOne) {
  // The area is 100 x 50 and the picture 32 x 32, so centring gives (100 - 32) / 2 = 34 and (50 -
  // 32) / 2 = 9. A size of -1 keeps the picture's own measure on that axis alone: {-1, 20} draws
  // 32 x 20. Stretching ignores both the alignment and the size and fills the area.
  const struct {
    TImageAlign align;
    bool stretch;
    TXy size;
    TImagePlacement at;
  } cases[] = {
      {TImageAlign::iaTopLeft, false, {-1, -1}, {0, 0, 32, 32}},
      {TImageAlign::iaCenterCenter, false, {-1, -1}, {34, 9, 32, 32}},
      {TImageAlign::iaBottomRight, false, {-1, -1}, {68, 18, 32, 32}},
      {TImageAlign::iaTopCenter, false, {-1, -1}, {34, 0, 32, 32}},
      {TImageAlign::iaCenterRight, false, {-1, -1}, {68, 9, 32, 32}},
      // (16, 16): drawn small, still placed as if it were 32 × 32
      {TImageAlign::iaCenterCenter, false, {16, 16}, {34, 9, 16, 16}},
      {TImageAlign::iaCenterCenter, false, {-1, 20}, {34, 9, 32, 20}},
      {TImageAlign::iaCenterCenter, true, {16, 16}, {0, 0, 100, 50}},
  };
  for (const auto& c : cases) {
    const TImagePlacement p = PlaceImage(c.align, 100, 50, 32, 32, c.stretch, c.size);
    EXPECT_FLOAT_EQ(p.X, c.at.X);
    EXPECT_FLOAT_EQ(p.Y, c.at.Y);
    EXPECT_FLOAT_EQ(p.Width, c.at.Width);
    EXPECT_FLOAT_EQ(p.Height, c.at.Height);
  }
  // (31 - 16) / 2 must stay 7.5; integer division would give 7.
  EXPECT_FLOAT_EQ(PlaceImage(TImageAlign::iaCenterCenter, 31, 31, 16, 16, false, {-1, -1}).X, 7.5f);
}

TEST(PlaceCaption, LeftCentreRightWithTwoPixelsMarginAndVerticallyCentred) {
  EXPECT_FLOAT_EQ(PlaceCaption(TCaptionAlign::caLeft, 100, 30, 40, 14).X, 2);
  // The margin plays no part in centring: (100 - 40) / 2 = 30.
  EXPECT_FLOAT_EQ(PlaceCaption(TCaptionAlign::caCenter, 100, 30, 40, 14).X, 30);
  // The right margin is taken off as well: 100 - 40 - 2 = 58.
  EXPECT_FLOAT_EQ(PlaceCaption(TCaptionAlign::caRight, 100, 30, 40, 14).X, 58);
  EXPECT_FLOAT_EQ(PlaceCaption(TCaptionAlign::caRight, 100, 30, 40, 14).Y, 8);
}

}  // namespace
}  // namespace qv
