/*
 * Works out where the frame and the sizing nodes of a rectangle lie and what a drag makes of it,
 * by arithmetic on its arguments alone. NodeDragBounds leads a node drag: it takes the held pixel
 * from NodeCentre and the fixed one from NodeAnchor, and NodeResize spans the two through
 * DragCorners. Right and Bottom lie one past the last pixel, hence the many steps of one.
 */
#include "widgets/sizer_comp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qv {

std::pair<TPoint, TPoint> DragCorners(TPoint press, TPoint cursor) {
  // The larger end moves one past its pixel: 10 to 12 becomes 10 and 13, and 12 to 10 becomes 13
  // and 10, three columns either way.
  const auto span = [](int& from, int& to) {
    if (to > from)
      ++to;
    else if (to < from)
      ++from;
  };
  span(press.X, cursor.X);
  span(press.Y, cursor.Y);
  return {press, cursor};
}

std::array<TRect, 4> FrameEdges(const TRect& a, const TRect& shown) {
  // The columns and rows of the four lines.
  const int l = a.Left - 1 >= shown.Left ? a.Left - 1 : a.Left;
  const int t = a.Top - 1 >= shown.Top ? a.Top - 1 : a.Top;
  const int r = a.Right < shown.Right ? a.Right : a.Right - 1;
  const int b = a.Bottom < shown.Bottom ? a.Bottom : a.Bottom - 1;
  const int h = std::max(b - t + 1, 1), w = std::max(r - l - 1, 0);
  return {TRect::Bounds(l, t, 1, h), TRect::Bounds(r, t, 1, h), TRect::Bounds(l + 1, t, w, 1),
          TRect::Bounds(l + 1, b, w, 1)};
}

TPoint NodeCentre(int index, const TRect& o) {
  // The outermost pixels, so that the pixel a node's centre shows is the one its
  // drag holds (an empty owner's right and bottom fall on its left and top).
  const int l = o.Left, t = o.Top, w = o.Width(), h = o.Height();
  const int r = l + std::max(w - 1, 0), b = t + std::max(h - 1, 0);
  switch (index) {
    case 0:
      return {l, t};
    case 1:
      return {l + w / 2, t};
    case 2:
      return {r, t};
    case 3:
      return {l, t + h / 2};
    case 4:
      return {r, t + h / 2};
    case 5:
      return {l, b};
    case 6:
      return {l + w / 2, b};
    default:
      return {r, b};
  }
}

TPoint NodeTopLeft(int index, const TRect& owner, int w, int h) {
  const TPoint c = NodeCentre(index, owner);
  return {c.X - w / 2, c.Y - h / 2};
}

std::string NodeCross(int index) {
  // Opposite nodes' numbers add up to 7, so node 2 gives P5.
  return "P" + std::to_string(kNodeCount - 1 - index);
}

TPoint NodeAnchor(int index, const TRect& o) {
  const int right = o.Right - 1, bottom = o.Bottom - 1;
  switch (index) {
    case 0:
      return {right, bottom};
    // For a middle node only one coordinate counts, here the bottom row; NodeResize ignores the
    // other.
    case 1:
    case 2:
      return {o.Left, bottom};
    case 3:
      return {right, bottom};
    case 4:
      return {o.Left, o.Top};
    case 5:
    case 6:
      return {right, o.Top};
    default:
      return {o.Left, o.Top};
  }
}

TRect NodeResize(int index, TPoint anchor, TPoint cursor, const TRect& o) {
  const auto [a, c] = DragCorners(anchor, cursor);
  const TRect r = RectFromPoints(a.X, a.Y, c.X, c.Y);
  const int x = r.Left, w = r.Width(), y = r.Top, h = r.Height();
  switch (index) {
    case 1:
    case 6:
      return TRect::Bounds(o.Left, y, o.Width(), h);
    case 3:
    case 4:
      return TRect::Bounds(x, o.Top, w, o.Height());
    default:
      return TRect::Bounds(x, y, w, h);
  }
}

TRect NodeDragBounds(int index, const TRect& atPress, TPoint press, TPoint cursor) {
  // An empty owner has no outermost pixel to hold.
  if (cursor == press) return atPress;
  const TPoint held = NodeCentre(index, atPress);
  // Adding the movement, not taking the pointer's own position, avoids a jump when the node is
  // pressed off its centre. For node 7 of a 10 to 20 square, a move of 5 takes the held pixel from
  // 19 to 24, and the new right side is 25.
  const TPoint to{held.X + (cursor.X - press.X), held.Y + (cursor.Y - press.Y)};
  return NodeResize(index, NodeAnchor(index, atPress), to, atPress);
}

TRect RectFromPoints(int x1, int y1, int x2, int y2) {
  return TRect::Bounds(std::min(x1, x2), std::min(y1, y2), std::abs(x1 - x2), std::abs(y1 - y2));
}

TPoint BodyMoveStep(TPoint p, TPoint first, TPoint last) {
  // Wraps beyond the 16-bit range: 32768 becomes -32768.
  const auto s16 = [](int v) { return static_cast<int>(static_cast<int16_t>(v)); };
  return {s16(p.X + (last.X - first.X)), s16(p.Y + (last.Y - first.Y))};
}

}  // namespace qv
