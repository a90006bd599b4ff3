// The areas painted for an update region: parts close together joined, far ones apart, and
// every part covered.
#include "platform/ui/paint_areas.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

bool Covers(const std::vector<TRect>& areas, const TRect& part) {
  for (const TRect& a : areas)
    if (a.Left <= part.Left && a.Top <= part.Top && a.Right >= part.Right &&
        a.Bottom >= part.Bottom)
      return true;
  return false;
}

TEST(PaintAreas, PartsCloseTogetherArePaintedAsOneAndEveryPartIsCovered) {
  // A drag step of a large selection: the sizing nodes and the edge strip of its left side,
  // and the same on its right side, 3000 pixels away.
  const std::vector<TRect> left = {{377, 209, 394, 216},   {377, 216, 3466, 220},
                                   {377, 220, 394, 223},   {384, 226, 388, 1073},
                                   {377, 1073, 394, 1087}, {384, 1090, 388, 1937}};
  std::vector<TRect> parts = left;
  for (const TRect& r : left) {
    if (r.Right - r.Left < 100) parts.push_back({r.Left + 3072, r.Top, r.Right + 3072, r.Bottom});
  }
  const std::vector<TRect> areas = PaintAreas(parts);
  EXPECT_LE(areas.size(), 4u);
  EXPECT_GE(areas.size(), 2u);  // the two sides are not one box of the whole selection
  for (const TRect& p : parts) EXPECT_TRUE(Covers(areas, p)) << p.Left << "," << p.Top;
  int64_t painted = 0;
  for (const TRect& a : areas) painted += int64_t{a.Width()} * a.Height();
  EXPECT_LT(painted, 200000);

  EXPECT_EQ(PaintAreas({{0, 0, 10, 10}, {5000, 5000, 5010, 5010}}).size(), 2u);
  EXPECT_EQ(PaintAreas({{0, 0, 10, 10}, {10, 0, 20, 10}}), (std::vector<TRect>{{0, 0, 20, 10}}));
  EXPECT_EQ(PaintAreas({{0, 0, 0, 10}, {3, 3, 4, 4}}), (std::vector<TRect>{{3, 3, 4, 4}}));
}

}  // namespace
}  // namespace qv
