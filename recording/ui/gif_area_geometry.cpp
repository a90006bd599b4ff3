#include "recording/ui/gif_area_geometry.h"

#include <algorithm>

namespace qv {

namespace {
TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}
}  // namespace

TAreaRelease AreaAfterRelease(const TRect& area, const TRect& oldSize) {
  if (area.Width() > 0 && area.Height() > 0) return TAreaRelease::arRemember;
  if (oldSize.Width() > 0 && oldSize.Height() > 0) return TAreaRelease::arRestore;
  return TAreaRelease::arHide;
}

TRect ContainerWindowRect(const TRect& window, const TRect& container) {
  const TRect r = Intersect(window, container);
  if (r.IsEmpty()) return {};
  return {r.Left - container.Left, r.Top - container.Top, r.Right - container.Left,
          r.Bottom - container.Top};
}

TRect ClampAreaToMonitor(const TRect& area, int monitorWidth, int monitorHeight) {
  return Intersect(area, {0, 0, monitorWidth, monitorHeight});
}

}  // namespace qv
