#include "widgets/sizer_comp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qv {

TPoint NodeCentre(int index, const TRect& o) {
  const int l = o.Left, t = o.Top, w = o.Width(), h = o.Height();
  switch (index) {
    case 0:
      return {l, t};
    case 1:
      return {l + w / 2, t};
    case 2:
      return {l + w, t};
    case 3:
      return {l, t + h / 2};
    case 4:
      return {l + w, t + h / 2};
    case 5:
      return {l, t + h};
    case 6:
      return {l + w / 2, t + h};
    default:
      return {l + w, t + h};
  }
}

TPoint NodeTopLeft(int index, const TRect& owner, int w, int h) {
  const TPoint c = NodeCentre(index, owner);
  return {c.X - w / 2, c.Y - h / 2};
}

std::string NodeCross(int index) {
  return "P" + std::to_string(kNodeCount - 1 - index);
}

TPoint NodeAnchor(int index, const TRect& o) {
  switch (index) {
    case 0:
      return {o.Right, o.Bottom};
    case 1:
      return {o.Left, o.Bottom};
    case 2:
      return {o.Left, o.Bottom};
    case 3:
      return {o.Right, o.Bottom};
    case 4:
      return {o.Left, o.Top};
    case 5:
      return {o.Right, o.Top};
    case 6:
      return {o.Right, o.Top};
    default:
      return {o.Left, o.Top};
  }
}

TRect NodeResize(int index, TPoint a, TPoint c, const TRect& o) {
  const int x = std::min(a.X, c.X), w = std::abs(a.X - c.X);
  const int y = std::min(a.Y, c.Y), h = std::abs(a.Y - c.Y);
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

TRect RectFromPoints(int x1, int y1, int x2, int y2) {
  return TRect::Bounds(std::min(x1, x2), std::min(y1, y2), std::abs(x1 - x2), std::abs(y1 - y2));
}

TPoint BodyMoveStep(TPoint p, TPoint first, TPoint last) {
  const auto s16 = [](int v) { return static_cast<int>(static_cast<int16_t>(v)); };
  return {s16(p.X + (last.X - first.X)), s16(p.Y + (last.Y - first.Y))};
}

}  // namespace qv
