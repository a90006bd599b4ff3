#pragma once
// The annotation objects' geometry that needs no window: which presses leave an
// object, where a line's end handles sit and which end a drag keeps, the ellipse's
// stroke box, the arrow head's size, the wheel's opacity step and the surface a
// stroke is drawn on while the button is held.

#include <cstdint>

#include "editor/attach_control.h"
#include "platform/ui/colors.h"
#include "platform/ui/geometry.h"

namespace qv {

enum class TDrawMode { dmDraw, dmFill, dmArrow, dmMarker };
inline constexpr int kPenMin = 1;
inline constexpr int kPenMax = 25;

// A line or arrow is dropped only when both ends coincide: an exactly horizontal or
// vertical one is kept. Shapes need both a width and a height, whichever way the
// drag went.
bool KeepsLine(TPoint press, TPoint release);
bool KeepsShape(TPoint press, TPoint release);

// The two ends in handle order: First is the end with the smaller Y, on equal Y the
// one with the smaller X.
struct TLineEnds {
  TPoint First, Last;
  friend bool operator==(const TLineEnds&, const TLineEnds&) = default;
};
TLineEnds OrderLineEnds(TPoint a, TPoint b);
// The top-left of a w x h end handle centred on `end`.
TPoint EndNodeTopLeft(TPoint end, int w, int h);

// The state an end drag starts from: the end that stays, and whether it is the
// arrow's head (Pts[1]). The line is always drawn from the tail to the head, so the
// head keeps its end whichever end is dragged.
struct TEndDrag {
  TPoint ContinuePoint;
  bool HeadFixed = false;
};
// `pts` in parent coordinates, the head at pts[1]; `firstPressed`: the handle on
// the First end was taken.
TEndDrag BeginEndDrag(const TPoint (&pts)[2], bool firstPressed);

// The end points after the line moved to (left, top), from where they were at the
// last crop.
TPoint MovedEnd(TPoint cropped, int cropLeft, int cropTop, int left, int top);

struct TRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TRectF&, const TRectF&) = default;
};
// The outline's box for a centred pen of `penWidth` without anti-aliasing, so that
// the stroke covers the outermost penWidth pixels of the object and no more.
TRectF RectangleStrokeBox(int width, int height, int penWidth);
// The ellipse's box for a centred pen of `penWidth`: the whole stroke stays inside.
TRectF EllipseBox(int width, int height, int penWidth);
// The dot a stroke shows before the cursor moved: diameter penWidth.
TRect DotRect(TPoint at, int penWidth);

// A text's surface must stay allocatable: at most 8192 pixels a side and 16 M
// pixels (64 MB) in all. A larger text is refused, and the text it was to
// replace stays.
inline constexpr int kMaxTextSurfaceSide = 8192;
inline constexpr int64_t kMaxTextSurfacePixels = int64_t{1} << 24;
inline bool TextSurfaceFits(int width, int height) {
  return width >= 0 && height >= 0 && width <= kMaxTextSurfaceSide &&
         height <= kMaxTextSurfaceSide && int64_t{width} * height <= kMaxTextSurfacePixels;
}
// The characters the text dialog takes typed or pasted; even so, a large font can
// make a shorter text too large for its surface.
inline constexpr int kMaxTextLength = 10000;

// The arrow head's width and height in pen widths.
inline int ArrowCapSize(TDrawMode mode) {
  return mode == TDrawMode::dmArrow ? 5 : 1;
}
// An object's ARGB colour as a form colour: red, green and blue kept, alpha dropped.
constexpr TColor ColorFromArgb(uint32_t argb) {
  return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
}

// One wheel notch: towards the user (negative delta) 5 less, else 5 more, clamped.
uint8_t WheelOpacity(uint8_t opacity, int wheelDelta);

// Where a stroke is drawn while the button is held: the overlay's whole client
// area, which is the capture area over every selected monitor.
inline TRect DrawingSurfaceBounds(int overlayWidth, int overlayHeight) {
  return {0, 0, overlayWidth, overlayHeight};
}

}  // namespace qv
