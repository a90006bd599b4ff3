/*
 * Checks where the position and size badges and the upload and save buttons go for a selection,
 * and what the captions say. The first test varies the selection against an area 800 high; the
 * second adds a tool box 53 columns wide on the left. Captions keep telling the selection's own
 * numbers when only the badges are moved aside.
 */
#include "app/selection_badges.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(SelectionBadges, FollowTheSelectionAndStayOnTheArea) {
  const struct {
    const char* what;
    int cx, cy, x, y;
    TPoint pos, size;
    const char* posCaption;
  } cases[] = {
      {"room above and below", 200, 100, 300, 200, {300, 168}, {300, 305}, "    300 x 200"},
      {"no room above: inside the top", 200, 100, 300, 20, {300, 22}, {300, 125}, "    300 x 20"},
      // Touching the area's bottom (800): inside, 2 pixels above the selection's bottom.
      {"touching the bottom", 200, 100, 300, 695, {300, 663}, {300, 766}, "    300 x 695"},
      {"past the bottom", 200, 100, 300, 750, {300, 718}, {300, 771}, "    300 x 750"},
      {"left of and above the area", 200, 100, -40, -10, {0, 2}, {0, 95}, "    0 x 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The position badge normally sits 32 above the selection, 200 - 32 = 168, and the size badge
    // 5 below it, 300 + 5 = 305. Past the bottom, the size badge counts from the area's edge: 800
    // - 29 = 771.
    const TSelectionBadges b = PlaceSelectionBadges(c.cx, c.cy, c.x, c.y, {}, 800);
    EXPECT_EQ(b.Pos, c.pos);
    EXPECT_EQ(b.Size, c.size);
    EXPECT_EQ(b.PosCaption, c.posCaption);
    EXPECT_EQ(b.SizeCaption, "    200 x 100");
    EXPECT_EQ(b.Upload, (TPoint{c.pos.X + 110, c.pos.Y}));
    EXPECT_EQ(b.Save, (TPoint{c.pos.X + 151, c.pos.Y}));
  }
}

// The tool box covers the area's left columns: the badges of a selection there go
// right of it, their captions still the selection's.
TEST(SelectionBadges, StayClearOfTheToolBox) {
  const struct {
    const char* what;
    int x;
    int left;
  } cases[] = {
      {"from the first column", 0, 53}, {"under the tool box", 30, 53},
      {"on its last column", 52, 53},   {"right of it", 53, 53},
      {"farther right", 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The width shrinks as x grows, so the right edge stays at 1920 and only the left edge is
    // tested.
    const TSelectionBadges b = PlaceSelectionBadges(1920 - c.x, 1080, c.x, 0, {}, 1080, 53);
    EXPECT_EQ(b.Pos.X, c.left);
    EXPECT_EQ(b.Size.X, c.left);
    EXPECT_EQ(b.Upload.X, c.left + 110);
    EXPECT_EQ(b.Save.X, c.left + 151);
    EXPECT_EQ(b.PosCaption, "    " + std::to_string(c.x) + " x 0");
    EXPECT_EQ(b.SizeCaption, "    " + std::to_string(1920 - c.x) + " x 1080");
  }
}

}  // namespace
}  // namespace qv
