/*
 * Clips a rectangle to a top-down picture and copies the remaining rows, in reverse order, to
 * their places in a bottom-up buffer sized for the unclipped rectangle.
 */
#include "dxgcapture/frame_copy.h"

#include <algorithm>
#include <cstring>

namespace qv::dxgcapture {

bool CopyRectBottomUp(const uint8_t* source, ptrdiff_t sourcePitch, int32_t sourceWidth,
                      int32_t sourceHeight, const TCopyRect& rect, uint8_t* buffer) {
  if (!source || !buffer || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return false;
  // Widened before subtracting, since the distance between two 32-bit edges may not fit in 32
  // bits.
  const int64_t width = int64_t{rect.Right} - rect.Left;
  const int64_t height = int64_t{rect.Bottom} - rect.Top;
  const int32_t left = std::max<int32_t>(rect.Left, 0), top = std::max<int32_t>(rect.Top, 0);
  const int32_t right = std::min(rect.Right, sourceWidth);
  const int32_t bottom = std::min(rect.Bottom, sourceHeight);
  if (right <= left || bottom <= top) return false;
  const size_t rowBytes = static_cast<size_t>(right - left) * 4;
  const int64_t bufferPitch = width * 4;
  for (int32_t y = top; y < bottom; ++y) {
    // With Top -10 and Bottom 90 the height is 100, so picture row 0 lands in buffer row 89 and
    // rows 90 to 99 stay untouched.
    const int64_t bufferRow = height - 1 - (int64_t{y} - rect.Top);
    uint8_t* target = buffer + bufferRow * bufferPitch + (int64_t{left} - rect.Left) * 4;
    std::memcpy(target, source + static_cast<ptrdiff_t>(y) * sourcePitch + ptrdiff_t{left} * 4,
                rowBytes);
  }
  return true;
}

}  // namespace qv::dxgcapture
