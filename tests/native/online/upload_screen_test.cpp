/*
 * Checks the corner computed for a 400x200 upload window on a 1920x1080 screen, without a taskbar
 * and with one on each edge.
 */
#include "online/upload_screen.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(UploadWindowPlacement, BottomRightFifteenPixelsInAndClearOfTheTaskbar) {
  const struct {
    const char* what;
    std::optional<TTaskbarInfo> taskbar;
    // The window's top-left corner; only a bottom or right bar shifts it, so 40 at the bottom
    // gives y 825 instead of 865.
    TPoint at;
  } cases[] = {
      {"no taskbar", std::nullopt, {1920 - 400 - 15, 1080 - 200 - 15}},
      {"bottom", TTaskbarInfo{tbeBottom, 1920, 40}, {1505, 1080 - 200 - 40 - 15}},
      {"right", TTaskbarInfo{tbeRight, 60, 1080}, {1920 - 400 - 60 - 15, 865}},
      {"left", TTaskbarInfo{tbeLeft, 60, 1080}, {1505, 865}},
      {"top", TTaskbarInfo{tbeTop, 1920, 40}, {1505, 865}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UploadWindowPlacement(c.taskbar, 1920, 1080, 400, 200), c.at) << c.what;
}

}  // namespace
}  // namespace qv
