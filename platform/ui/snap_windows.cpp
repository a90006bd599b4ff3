/*
 * Decides from plain style bits and rectangles which windows can be snapped to, how they are cut
 * and which one lies under a point, without calling the system.
 */
#include "platform/ui/snap_windows.h"

#include <algorithm>

namespace qv {

bool IsSnapCandidate(bool visible, uint32_t style, uint32_t exStyle, bool ownWindow) {
  if (!visible || ownWindow) return false;
  if ((exStyle & kExStyleToolWindow) && !(exStyle & kExStyleAppWindow)) return false;
  return (style & kStyleMinimize) == 0;
}

namespace {
TRect Intersect(const TRect& a, const TRect& b) {
  // Disjoint inputs come out inverted: 0..10 with 20..30 gives left 20 and right 10, which
  // SnapRect turns into nothing.
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}
}  // namespace

std::optional<TRect> SnapRect(const TRect& window, const TRect& captureArea,
                              const TRect* maximizedOnMonitor) {
  TRect r = Intersect(window, captureArea);
  if (maximizedOnMonitor) r = Intersect(r, *maximizedOnMonitor);
  if (r.IsEmpty()) return std::nullopt;
  return r;
}

int FindWindowAt(const TWindowProps& windows, TPoint point) {
  // The list is topmost first, so the first hit wins, also on an edge two windows share.
  for (size_t i = 0; i < windows.size(); ++i) {
    const TRect& r = windows[i].WinRect;
    if (r.Left <= point.X && point.X <= r.Right && r.Top <= point.Y && point.Y <= r.Bottom)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qv
