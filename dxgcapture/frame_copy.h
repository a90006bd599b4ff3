#pragma once
// Copies a rectangle of a top-down 32-bit desktop picture into a caller's buffer laid out
// as a bottom-up 32-bit DIB of the rectangle's requested size. The rectangle is clipped to
// the picture; the part of the buffer outside the picture is left as it was.

#include <cstddef>
#include <cstdint>

namespace qv::dxgcapture {

struct TCopyRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// False, with nothing written, for an empty or inverted rectangle, a null pointer or a
// rectangle that lies wholly outside the picture.
bool CopyRectBottomUp(const uint8_t* source, ptrdiff_t sourcePitch, int32_t sourceWidth,
                      int32_t sourceHeight, const TCopyRect& rect, uint8_t* buffer);

}  // namespace qv::dxgcapture
