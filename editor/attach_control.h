#pragma once
// The overlay's capture decisions that need no window: where the cursor is drawn
// into a capture, and the dimming of the picture the overlay shows.

#include <cstdint>

#include "app/window_props.h"
#include "platform/graphics/pixel_view.h"
#include "platform/ui/geometry.h"

namespace qv {

enum class TGetScreenType { gstScreen, gstActive };
// What the arrow keys may do to the control selected for keyboard editing.
enum class TBaseMode { bmMove, bmSize, bmAll };
enum class TEnumDrawingControl {
  edcSelective,
  edcLine,
  edcArrowLine,
  edcRectangle,
  edcFillRectangle,
  edcEllipse,
  edcFillEllipse,
  edcMarker,
  edcRandomLine,
  edcText,
  edcNumbers
};

// Where a cursor image goes in a capture of the area whose top-left is `areaTopLeft`.
inline TPoint CursorDrawPoint(TPoint cursor, TPoint hotSpot, TPoint areaTopLeft) {
  return {cursor.X - hotSpot.X - areaTopLeft.X, cursor.Y - hotSpot.Y - areaTopLeft.Y};
}

// The overlay's dimming: red, green and blue to 65 % (rounded), opaque.
uint8_t DimChannel(uint8_t value);
uint32_t DimPixel(uint32_t pixel);
// The dimmed copy of a capture into `dest` (the size of `source`), rows [firstRow,
// lastRow) only so that the work can be split. The capture itself is made opaque on
// the way: a screen copy leaves its alpha bytes 0, and its encoders read them.
void DimPixels(const TPixelView& source, const TPixelView& dest, int firstRow, int lastRow);

}  // namespace qv
