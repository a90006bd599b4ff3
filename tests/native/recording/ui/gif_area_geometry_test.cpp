/*
 * Runs the rectangle arithmetic behind choosing a recording area on plain numbers, with no window
 * needed. A released drag is sorted into an outcome, two points become a rectangle, a window or an
 * area is cut to its surroundings, and the button strip gets its place. In braces a TRect lists
 * left, top, right and bottom, while TRect::Bounds takes left, top, width and height. The what
 * text of a case is printed on failure, since the loops go on through the whole table.
 */
#include "recording/ui/gif_area_geometry.h"

#include <gtest/gtest.h>

#include "widgets/sizer_comp.h"

namespace qv {
namespace {

// An area counts as drawn when its width and height are both above zero. A flatter one is taken as
// a click, and the old size then decides: 40 x 0 with an old 300 x 200 restores it, 0 x 40 with
// none hides.
TEST(GIFAreaRelease, ADragIsRememberedAClickRestoresOrHides) {
  const TRect none{};
  const TRect old = TRect::Bounds(10, 20, 300, 200);
  const struct {
    const char* what;
    TRect area, oldSize;
    TAreaRelease outcome;
  } cases[] = {
      {"drawn", TRect::Bounds(5, 5, 40, 30), none, TAreaRelease::arRemember},
      {"drawn over an old one", TRect::Bounds(5, 5, 40, 30), old, TAreaRelease::arRemember},
      {"click, nothing remembered", TRect::Bounds(5, 5, 0, 0), none, TAreaRelease::arHide},
      {"click after a drawn area", TRect::Bounds(5, 5, 0, 0), old, TAreaRelease::arRestore},
      {"a line is no area", TRect::Bounds(5, 5, 40, 0), old, TAreaRelease::arRestore},
      {"a line with nothing remembered", TRect::Bounds(5, 5, 0, 40), none, TAreaRelease::arHide},
  };
  for (const auto& c : cases) EXPECT_EQ(AreaAfterRelease(c.area, c.oldSize), c.outcome) << c.what;
}

TEST(GIFAreaRelease, ADragEitherWaySpansTheSameArea) {
  EXPECT_EQ(RectFromPoints(400, 300, 100, 50), RectFromPoints(100, 50, 400, 300));
  EXPECT_EQ(RectFromPoints(400, 300, 100, 50), TRect::Bounds(100, 50, 300, 250));
}

// The result is the overlap of both rectangles, counted from the container's own corner. On the
// left monitor a window from x -100 to 200 keeps -100 to 0, so x becomes -100 + 1280 = 1180, y 0 +
// 200 = 200 and the width 100. Without an overlap the result is the empty TRect.
TEST(GIFSnapRect, KeepsTheVisiblePartOfAWindowInContainerCoordinates) {
  const TRect primary{0, 0, 1920, 1080};
  const TRect left{-1280, -200, 0, 824};  // a monitor left of and above the primary
  const struct {
    const char* what;
    TRect window, container, snap;
  } cases[] = {
      {"inside", TRect::Bounds(100, 50, 640, 480), primary, TRect::Bounds(100, 50, 640, 480)},
      // Its visible part 0..300, not a shifted 0..100.
      {"past the left edge", TRect::Bounds(-200, 100, 500, 400), primary,
       TRect::Bounds(0, 100, 300, 400)},
      {"past the top edge", TRect::Bounds(100, -150, 400, 350), primary,
       TRect::Bounds(100, 0, 400, 200)},
      {"past the right and bottom", TRect::Bounds(1800, 1000, 400, 300), primary,
       TRect::Bounds(1800, 1000, 120, 80)},
      // A maximised window's 8-pixel invisible frame overhangs on every side.
      {"maximised", TRect{-8, -8, 1928, 1088}, primary, TRect::Bounds(0, 0, 1920, 1080)},
      {"on a monitor left of and above the primary", TRect::Bounds(-1000, -100, 300, 200), left,
       TRect::Bounds(280, 100, 300, 200)},
      {"overhanging onto the next monitor", TRect::Bounds(-100, 0, 300, 200), left,
       TRect::Bounds(1180, 200, 100, 200)},
      {"elsewhere", TRect::Bounds(2000, 0, 300, 200), primary, TRect{}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContainerWindowRect(c.window, c.container), c.snap) << c.what;
}

// The area is already relative to its monitor, so only a size is passed. Edges outside are cut
// rather than the area moved: -40..260 becomes 0..260, and 1200..1400 becomes 1200..1280.
TEST(GIFAreaClamp, TheRecordedAreaStaysOnItsMonitor) {
  const struct {
    const char* what;
    TRect area, clamped;
  } cases[] = {
      {"inside", TRect::Bounds(100, 50, 640, 480), TRect::Bounds(100, 50, 640, 480)},
      {"dragged past the left edge", TRect::Bounds(-40, 10, 300, 200),
       TRect::Bounds(0, 10, 260, 200)},
      {"past the top", TRect::Bounds(10, -30, 300, 200), TRect::Bounds(10, 0, 300, 170)},
      {"past the right and bottom", TRect::Bounds(1200, 900, 200, 300),
       TRect::Bounds(1200, 900, 80, 124)},
      {"the whole monitor", TRect::Bounds(0, 0, 1280, 1024), TRect::Bounds(0, 0, 1280, 1024)},
      {"off it", TRect::Bounds(-400, 0, 300, 200), TRect{}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampAreaToMonitor(c.area, 1280, 1024), c.clamped) << c.what;
}

// The strip keeps 7 pixels from the area: 100 + 300 + 7 = 407 on the right, or 1000 - 32 - 7 = 961
// on the left. With room on neither side it goes inside the right edge, 1280 - 32 - 7 = 1241. Its
// top follows the area's, held between 0 and 800 - 143 = 657.
TEST(GIFButtonStrip, StandsBesideTheAreaWholeOnTheMonitor) {
  const TSize monitor{1280, 800}, strip{32, 143};
  const struct {
    const char* what;
    TRect area;
    TPoint at;
    bool overArea;
  } cases[] = {
      {"room on the right", TRect::Bounds(100, 100, 300, 200), {407, 100}, false},
      {"at the right edge: on the left", TRect::Bounds(1000, 100, 280, 200), {961, 100}, false},
      {"beyond the right edge", TRect::Bounds(1100, 100, 400, 200), {1061, 100}, false},
      {"the whole monitor: over the area", TRect::Bounds(0, 0, 1280, 800), {1241, 0}, true},
      {"near the bottom: lifted", TRect::Bounds(100, 700, 300, 100), {407, 657}, false},
      {"above the top", TRect::Bounds(100, -30, 300, 200), {407, 0}, false},
      {"beyond the left edge", TRect::Bounds(-40, 50, 300, 100), {267, 50}, false},
  };
  for (const auto& c : cases) {
    const TStripPlace p = PlaceButtonStrip(c.area, monitor, strip);
    EXPECT_EQ(p.At.X, c.at.X) << c.what;
    EXPECT_EQ(p.At.Y, c.at.Y) << c.what;
    EXPECT_EQ(p.OverArea, c.overArea) << c.what;
    EXPECT_GE(p.At.X, 0) << c.what;
    EXPECT_LE(p.At.X + strip.cx, monitor.cx) << c.what;
    EXPECT_LE(p.At.Y + strip.cy, monitor.cy) << c.what;
  }
}

}  // namespace
}  // namespace qv
