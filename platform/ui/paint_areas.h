#pragma once
// Which areas to paint for an update region of many small rectangles: each area painted
// costs a fixed price (a buffer, every child control asked, a copy to the screen), so parts
// close together are painted as one, as long as that paints fewer extra pixels than the
// price of another area.

#include <cstdint>
#include <vector>

#include "platform/ui/geometry.h"

namespace qv {

// The fixed price of one area, in pixels painted.
constexpr int64_t PaintAreaCost = int64_t{1} << 16;

// Areas that together cover every part.
std::vector<TRect> PaintAreas(std::vector<TRect> parts, int64_t areaCost = PaintAreaCost);

}  // namespace qv
