#include "editor/draw_objects.h"

#include <algorithm>

namespace qv {

bool KeepsLine(TPoint press, TPoint release) {
  return press != release;
}

bool KeepsShape(TPoint press, TPoint release) {
  return press.X != release.X && press.Y != release.Y;
}

TLineEnds OrderLineEnds(TPoint a, TPoint b) {
  if (a.Y < b.Y || (a.Y == b.Y && a.X <= b.X)) return {a, b};
  return {b, a};
}

TPoint EndNodeTopLeft(TPoint end, int w, int h) {
  return {end.X - (w + 1) / 2, end.Y - (h + 1) / 2};
}

TEndDrag BeginEndDrag(const TPoint (&pts)[2], bool firstPressed) {
  const TLineEnds ends = OrderLineEnds(pts[0], pts[1]);
  TEndDrag drag;
  drag.ContinuePoint = firstPressed ? ends.Last : ends.First;
  drag.HeadFixed = pts[1] == drag.ContinuePoint;
  return drag;
}

TPoint MovedEnd(TPoint cropped, int cropLeft, int cropTop, int left, int top) {
  return {left + cropped.X - cropLeft, top + cropped.Y - cropTop};
}

TRectF RectangleStrokeBox(int width, int height, int penWidth) {
  const float offset = (penWidth - 1) / 2.0f;
  return {offset, offset, static_cast<float>(width - penWidth),
          static_cast<float>(height - penWidth)};
}

TRectF EllipseBox(int width, int height, int penWidth) {
  const float half = penWidth / 2.0f;
  return {half, half, static_cast<float>(width - penWidth), static_cast<float>(height - penWidth)};
}

TRect DotRect(TPoint at, int penWidth) {
  return TRect::Bounds(at.X - penWidth / 2, at.Y - penWidth / 2, penWidth, penWidth);
}

uint8_t WheelOpacity(uint8_t opacity, int wheelDelta) {
  const int next = wheelDelta < 0 ? opacity - 5 : opacity + 5;
  return static_cast<uint8_t>(std::clamp(next, 0, 255));
}

}  // namespace qv
