/*
 * Works out rectangles for the capture screen with plain arithmetic and no state. Clamping and
 * window snapping share one intersection, and the strip's placement starts from the clamped area.
 */
#include "recording/ui/gif_area_geometry.h"

#include <algorithm>

namespace qv {

namespace {
TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Rectangles that do not meet would give negative sizes; they become all zeros instead.
  if (r.IsEmpty()) return {};
  return r;
}
}  // namespace

// The drawn area is looked at first, so the remembered one counts only when the release left no
// width or no height.
TAreaRelease AreaAfterRelease(const TRect& area, const TRect& oldSize) {
  if (area.Width() > 0 && area.Height() > 0) return TAreaRelease::arRemember;
  if (oldSize.Width() > 0 && oldSize.Height() > 0) return TAreaRelease::arRestore;
  return TAreaRelease::arHide;
}

TRect ContainerWindowRect(const TRect& window, const TRect& container) {
  const TRect r = Intersect(window, container);
  if (r.IsEmpty()) return {};
  // With a container starting at 1920, a window from 1900 to 2500 becomes 0 to 580.
  return {r.Left - container.Left, r.Top - container.Top, r.Right - container.Left,
          r.Bottom - container.Top};
}

TRect ClampAreaToMonitor(const TRect& area, int monitorWidth, int monitorHeight) {
  return Intersect(area, {0, 0, monitorWidth, monitorHeight});
}

TStripPlace PlaceButtonStrip(const TRect& area, TSize monitor, TSize strip) {
  constexpr int kGap = 7;
  const TRect visible = ClampAreaToMonitor(area, monitor.cx, monitor.cy);
  TStripPlace place;
  // On a monitor 1000 wide, a strip of 200 beside an area from 50 to 900 fits neither right (1107)
  // nor left (-157), so it goes over the area at 693.
  if (visible.Right + kGap + strip.cx <= monitor.cx)
    place.At.X = visible.Right + kGap;
  else if (visible.Left - kGap - strip.cx >= 0)
    place.At.X = visible.Left - kGap - strip.cx;
  else
    place.At.X = std::max(0, std::min(visible.Right, monitor.cx) - kGap - strip.cx);
  // Level with the area's top, moved up if the strip would pass the bottom edge.
  place.At.Y = std::max(0, std::min(area.Top, monitor.cy - strip.cy));
  const TRect at = TRect::Bounds(place.At.X, place.At.Y, strip.cx, strip.cy);
  // Strict comparisons: a strip that only touches the area's edge does not cover it.
  place.OverArea = at.Left < visible.Right && visible.Left < at.Right && at.Top < visible.Bottom &&
                   visible.Top < at.Bottom;
  return place;
}

}  // namespace qv
