/*
 * Checks the control bar's texts, which are built from a rectangle or from milliseconds alone.
 */
#include "recording/ui/header_recorder_controller.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Sizes are edge differences, 740 - 100 = 640, and negative origins keep their sign.
TEST(ControlBarTexts, AreaSizeAndItsHint) {
  const TRect area{100, 50, 740, 530};
  EXPECT_EQ(CapturingAreaText(area), "640 x 480");
  EXPECT_EQ(CapturingAreaHint(area), "100,50 - 640 x 480");
  EXPECT_EQ(CapturingAreaHint(TRect::Bounds(-1280, -200, 300, 200)), "-1280,-200 - 300 x 200");
}

// Milliseconds are cut, not rounded: 11999 still shows 00:11. 3605000 ms is 60 minutes and 5
// seconds, shown as 00:05.
TEST(ControlBarTexts, ElapsedAndMaximumTime) {
  const struct {
    uint32_t current, record;
    const char* text;
  } cases[] = {
      {0, 0, "Kaydediliyor... [00:00 - 00:00]"},
      {3500, 12000, "Kaydediliyor... [00:03 - 00:12]"},
      {11999, 12000, "Kaydediliyor... [00:11 - 00:12]"},
      {61000, 125000, "Kaydediliyor... [01:01 - 02:05]"},
      {3600000 + 5000, 12000, "Kaydediliyor... [00:05 - 00:12]"},  // hours drop out
  };
  for (const auto& c : cases)
    EXPECT_EQ(PassingTimeText("Kaydediliyor...", c.current, c.record), c.text) << c.current;
}

}  // namespace
}  // namespace qv
