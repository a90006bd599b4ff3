/*
 * Clips and limits selection rectangles against the capture, whose top-left is (0, 0).
 */
#include "editor/selective.h"

#include <algorithm>

namespace qv {

TCopyRect SelectionCopyRect(const TRect& s, int captureWidth, int captureHeight) {
  TCopyRect c;
  c.X = std::max(s.Left, 0);
  c.Y = std::max(s.Top, 0);
  // A selection with Left at -10 gets X 0 and Dx 10: its first ten columns have no pixels.
  c.Dx = c.X - s.Left;
  c.Dy = c.Y - s.Top;
  c.W = std::max(0, std::min(s.Right, captureWidth) - c.X);
  c.H = std::max(0, std::min(s.Bottom, captureHeight) - c.Y);
  if (c.W == 0 || c.H == 0) c.W = c.H = 0;
  return c;
}

TPoint KeepSelectionInArea(TPoint to, TSize size, int captureWidth, int captureHeight) {
  return KeepInside(to, size, {captureWidth, captureHeight});
}

}  // namespace qv
