#include "editor/selective.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SelectionCopyRect, ShowsOnlyThePartInsideTheCapture) {
  const struct {
    const char* what;
    TRect selection;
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

}  // namespace
}  // namespace qv
