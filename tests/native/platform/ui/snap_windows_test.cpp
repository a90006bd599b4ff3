/*
 * Runs the window-snapping functions on plain numbers, so no real window is needed: which windows
 * qualify, how a window's rectangle is cut to the capture area, and which listed window lies under
 * a point. The first two tests walk tables of cases whose `what` text names the row that failed.
 * The third asks one hand-built list about several points. The tests share no state.
 */
#include "platform/ui/snap_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace qv {
namespace {

constexpr uint32_t kVisibleStyle = 0x10000000;  // WS_VISIBLE: the filter takes visibility apart

TEST(SnapCandidates, OnlyVisibleUnminimisedWindowsOfOthersThatAreNotToolWindows) {
  const struct {
    const char* what;
    bool visible;
    uint32_t style, exStyle;
    // `own` outweighs the styles: the last row has the app-window style, which rescues a tool
    // window two rows earlier, and is still refused.
    bool own, listed;
  } cases[] = {
      {"plain", true, kVisibleStyle, 0, false, true},
      {"invisible", false, 0, 0, false, false},
      {"minimised", true, kVisibleStyle | kStyleMinimize, 0, false, false},
      {"maximised", true, kVisibleStyle | kStyleMaximize, 0, false, true},
      {"tool window", true, kVisibleStyle, kExStyleToolWindow, false, false},
      {"tool window with app style", true, kVisibleStyle, kExStyleToolWindow | kExStyleAppWindow,
       false, true},
      {"app window", true, kVisibleStyle, kExStyleAppWindow, false, true},
      {"one of ours", true, kVisibleStyle, kExStyleAppWindow, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsSnapCandidate(c.visible, c.style, c.exStyle, c.own), c.listed) << c.what;
}

TEST(SnapRect, CutsToTheCaptureAreaInsteadOfShifting) {
  const TRect primary{0, 0, 1920, 1080};
  const TRect both{-1920, 0, 1920, 1080};  // a monitor left of the primary
  const TRect left{-1920, 0, 0, 1080};
  const struct {
    const char* what;
    TRect window, area;
    // Null cuts to `area` alone. A maximised window hangs over its monitor's edges, and between
    // two monitors the area does not cut that off: {-1928, -8, 8, 1088} within `both` would keep 8
    // pixels of the primary, and only the cut to `left` brings the right edge to 0.
    const TRect* monitor;
    // Empty when the cut leaves nothing: the last row ends at x = -10, left of the area's 0.
    std::optional<TRect> snap;
  } cases[] = {
      {"inside", {100, 50, 500, 400}, primary, nullptr, TRect{100, 50, 500, 400}},
      {"partly left of the origin", {-100, 20, 500, 300}, primary, nullptr, TRect{0, 20, 500, 300}},
      {"partly above", {30, -50, 300, 200}, primary, nullptr, TRect{30, 0, 300, 200}},
      {"maximised with an 8-pixel overhang",
       {-8, -8, 1928, 1088},
       primary,
       &primary,
       TRect{0, 0, 1920, 1080}},
      {"on the monitor left of the primary",
       {-1920, 100, -100, 900},
       both,
       nullptr,
       TRect{-1920, 100, -100, 900}},
      {"across both monitors", {-300, 0, 300, 500}, both, nullptr, TRect{-300, 0, 300, 500}},
      {"maximised on the left monitor",
       {-1928, -8, 8, 1088},
       both,
       &left,
       TRect{-1920, 0, 0, 1080}},
      {"outside the area", {-1000, 0, -10, 500}, primary, nullptr, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapRect(c.window, c.area, c.monitor), c.snap) << c.what;
}

TEST(FindWindowAt, TheTopmostWindowHoldingThePointWithItsEdges) {
  // The order of the list is the stacking order, and the result is an index into it. The first
  // rectangle holding the point wins: (160, 160) lies in all three and gives 0.
  TWindowProps list(3);
  list[0].WinRect = {100, 100, 200, 200};  // topmost
  list[1].WinRect = {150, 150, 400, 400};
  list[2].WinRect = {0, 0, 1000, 1000};
  EXPECT_EQ(FindWindowAt(list, {160, 160}), 0);
  EXPECT_EQ(FindWindowAt(list, {200, 200}), 0);  // the right and bottom edges count
  EXPECT_EQ(FindWindowAt(list, {201, 160}), 1);
  EXPECT_EQ(FindWindowAt(list, {50, 50}), 2);
  // -1 stands for no window, since 0 is a valid index; the empty list below gives the same.
  EXPECT_EQ(FindWindowAt(list, {1001, 5}), -1);
  EXPECT_EQ(FindWindowAt({}, {0, 0}), -1);
}

}  // namespace
}  // namespace qv
