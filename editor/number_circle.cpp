/*
 * Plain size and position arithmetic for the numbered circle, without any drawing.
 */
#include "editor/number_circle.h"

#include <algorithm>

namespace qv {

int NumberCircleSide(int width, int height) {
  // 100 x 40 gives 40; 10 x 50 gives 24, as the width is raised first.
  return std::min(std::max(width, kNumberCircleMinSize), std::max(height, kNumberCircleMinSize));
}

TRectF NumberCircleBox(int width, int height) {
  // For 60 x 40, d is 38, left 11 and top 1.
  const int d = std::min(width, height) - 2;
  const float left = width <= height ? 1.0f : (width - d) / 2.0f;
  const float top = height <= width ? 1.0f : (height - d) / 2.0f;
  return {left, top, static_cast<float>(d), static_cast<float>(d)};
}

TPointF NumberTextOrigin(const TRectF& box, float textWidth, float textHeight) {
  return {(box.Width - textWidth) / 2 + box.X, (box.Height - textHeight) / 2 + box.Y};
}

}  // namespace qv
