#include "platform/ui/paint_areas.h"

#include <algorithm>
#include <cstddef>

namespace qv {

namespace {

int64_t Area(const TRect& r) {
  return int64_t{r.Width()} * r.Height();
}

TRect Union(const TRect& a, const TRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

}  // namespace

std::vector<TRect> PaintAreas(std::vector<TRect> parts, int64_t areaCost) {
  std::erase_if(parts, [](const TRect& r) { return r.IsEmpty(); });
  // Merges the cheapest pair while that costs less than painting it as two areas. Update
  // regions come with a few dozen rectangles, so the plain search is quick enough.
  for (;;) {
    size_t bestA = 0, bestB = 0;
    int64_t bestExtra = areaCost;
    for (size_t a = 0; a < parts.size(); ++a) {
      for (size_t b = a + 1; b < parts.size(); ++b) {
        const int64_t extra = Area(Union(parts[a], parts[b])) - Area(parts[a]) - Area(parts[b]);
        if (extra < bestExtra) {
          bestExtra = extra;
          bestA = a;
          bestB = b;
        }
      }
    }
    if (bestExtra >= areaCost) return parts;
    parts[bestA] = Union(parts[bestA], parts[bestB]);
    parts.erase(parts.begin() + static_cast<ptrdiff_t>(bestB));
  }
}

}  // namespace qv
