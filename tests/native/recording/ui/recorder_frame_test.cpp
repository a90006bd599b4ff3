/*
 * Checks the layout around a recorded area: the frame's bounds, the control bar placed against
 * that frame, and the font sizes of the countdown digits. The bar's cases first pass the area
 * through FrameBoundsFor, so a changed frame width moves the expected bars too.
 */
#include "recording/ui/recorder_frame.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(RecorderFrameBounds, ThreePixelsOutsideTheArea) {
  EXPECT_EQ(FrameBoundsFor(TRect::Bounds(2020, 50, 640, 480)), TRect::Bounds(2017, 47, 646, 486));
}

// The bar is 25 high and as wide as the frame. Above, its top is 100 - 3 - 25 = 72; below, it
// starts at the frame's bottom, 27 + 480 + 3 = 510. An area ending at 1053 has its frame end at
// 1056, which leaves 24 of 1080 rows, one too few.
TEST(ControlBarPlacement, AboveBelowOrNoneOnTheAreasMonitor) {
  const TRect primary{0, 0, 1920, 1080};
  const TRect above{0, -1024, 1280, 0};  // a monitor above the primary
  const struct {
    const char* what;
    TRect area, monitor;
    std::optional<TRect> bar;
  } cases[] = {
      {"room above", TRect::Bounds(100, 100, 640, 480), primary, TRect::Bounds(97, 72, 646, 25)},
      {"just room above", TRect::Bounds(100, 28, 640, 480), primary, TRect::Bounds(97, 0, 646, 25)},
      {"top at 27: below", TRect::Bounds(100, 27, 640, 480), primary,
       TRect::Bounds(97, 510, 646, 25)},
      {"the whole monitor: none", TRect::Bounds(0, 0, 1920, 1080), primary, std::nullopt},
      {"no room above, 24 below: none", TRect::Bounds(0, 10, 640, 1043), primary, std::nullopt},
      // Measured on its own monitor, not against the primary screen's height.
      {"monitor above the primary", TRect::Bounds(100, -900, 640, 480), above,
       TRect::Bounds(97, -928, 646, 25)},
      {"top of the monitor above", TRect::Bounds(100, -1024, 640, 480), above,
       TRect::Bounds(97, -541, 646, 25)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ControlBarBounds(FrameBoundsFor(c.area), c.monitor), c.bar) << c.what;
}

// The larger step needs both sides to be big: 806 x 606 gets 35, but 800 x 1000 and 1000 x 600 get
// 17.
TEST(CountDownDigits, GrowFromHalfTheSmallerSideBySmallOrLargeSteps) {
  const struct {
    int width, height, inflate, first, last;
  } cases[] = {
      // A 1920 x 1080 area's client is 1926 x 1086.
      {1926, 1086, 35, 543, 1068}, {806, 606, 35, 303, 601}, {800, 1000, 17, 400, 791},
      {1000, 600, 17, 300, 598},   {20, 20, 17, 10, 19},
  };
  for (const auto& c : cases) {
    const TRect client{0, 0, c.width, c.height};
    const int inflate = InflateValFor(c.width, c.height);
    EXPECT_EQ(inflate, c.inflate) << c.width << "x" << c.height;
    EXPECT_EQ(FontSizeFor(client), c.first) << c.width << "x" << c.height;
    const int last = MaxCountDownFontSize(client, inflate);
    EXPECT_EQ(last, c.last) << c.width << "x" << c.height;
    // The biggest digit must stay smaller than the client's shorter side.
    EXPECT_LT(last, std::min(c.width, c.height));
  }
  // A client too small for a digit yields 0.
  EXPECT_EQ(MaxCountDownFontSize({0, 0, 1, 1}, 17), 0);
  EXPECT_EQ(MaxCountDownFontSize({}, 17), 0);
}

}  // namespace
}  // namespace qv
