/*
 * Checks the geometry that keeps a selection within a 1920 x 1080 capture. One table clips a
 * selection to the part that can be copied, the other moves a selection of fixed size and expects
 * it pushed back inside. The row's label is printed when its expectation fails.
 */
#include "editor/selective.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SelectionCopyRect, ShowsOnlyThePartInsideTheCapture) {
  const struct {
    const char* what;
    TRect selection;
    // Offset inside the selection, position in the capture, then size. A selection at left -20
    // with width 100 loses 20 columns, so the copy starts at offset 20, reads from 0 and is 80
    // wide. With nothing to copy both sizes are 0.
    TCopyRect copy;
  } cases[] = {
      {"inside", TRect::Bounds(100, 50, 200, 150), {0, 0, 100, 50, 200, 150}},
      {"left of the origin", TRect::Bounds(-20, 10, 100, 50), {20, 0, 0, 10, 80, 50}},
      {"past the right edge", TRect::Bounds(1900, 0, 100, 50), {0, 0, 1900, 0, 20, 50}},
      {"above and past the bottom", TRect::Bounds(5, -30, 10, 1200), {0, 30, 5, 0, 10, 1080}},
      {"the whole capture", TRect::Bounds(0, 0, 1920, 1080), {0, 0, 0, 0, 1920, 1080}},
      {"outside", TRect::Bounds(2000, 0, 100, 50), {0, 0, 2000, 0, 0, 0}},
      {"empty", TRect::Bounds(10, 10, 0, 40), {0, 0, 10, 10, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SelectionCopyRect(c.selection, 1920, 1080), c.copy) << c.what;
}

// A body drag stops at the capture's edges: the selection holds only captured pixels.
TEST(KeepSelectionInArea, ADragStopsAtTheCapturesEdges) {
  const struct {
    const char* what;
    TPoint to;
    TSize size;
    // The farthest corner is capture minus size: 1920 - 200 = 1720 and 1080 - 150 = 930. For a
    // width of 2000 that would be -80, and 0 wins.
    TPoint kept;
  } cases[] = {
      {"inside", {100, 50}, {200, 150}, {100, 50}},
      {"onto the right and bottom edges", {1720, 930}, {200, 150}, {1720, 930}},
      {"past the right and bottom edges", {1800, 1000}, {200, 150}, {1720, 930}},
      {"past the left and top edges", {-30, -1}, {200, 150}, {0, 0}},
      {"the whole capture", {5, -5}, {1920, 1080}, {0, 0}},
      {"larger than the capture", {40, 40}, {2000, 1100}, {0, 0}},
  };
  for (const auto& c : cases) {
    const TPoint kept = KeepSelectionInArea(c.to, c.size, 1920, 1080);
    EXPECT_EQ(kept.X, c.kept.X) << c.what;
    EXPECT_EQ(kept.Y, c.kept.Y) << c.what;
  }
}

}  // namespace
}  // namespace qv
