#pragma once
// The numbered circle's geometry that needs no window: its square bounds, the
// circle's box inside them and where its number goes so that any count of digits
// sits in the middle.

#include "editor/draw_objects.h"

namespace qv {

inline constexpr int kNumberCircleSize = 57;
inline constexpr int kNumberCircleMinSize = 24;

// The bounds a resize asks for become a square of the smaller side, at least
// kNumberCircleMinSize.
int NumberCircleSide(int width, int height);

// The circle's box: side min(width, height) - 2, 1 pixel in on the shorter side and
// centred on the longer one.
TRectF NumberCircleBox(int width, int height);

struct TPointF {
  float X = 0, Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};
// Where a number whose extent is textWidth x textHeight starts, so that it is
// centred in `box`.
TPointF NumberTextOrigin(const TRectF& box, float textWidth, float textHeight);

}  // namespace qv
