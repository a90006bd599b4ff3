#pragma once
// The overlay's capture decisions that need no window: which top-level windows are
// offered for snapping and with what rectangle, where the cursor is drawn into a
// capture, and the dimming of the picture the overlay shows.

#include <cstdint>
#include <optional>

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

// The window style bits the filter looks at (the values of the Win32 constants).
inline constexpr uint32_t kStyleMinimize = 0x20000000;  // WS_MINIMIZE
inline constexpr uint32_t kStyleMaximize = 0x01000000;  // WS_MAXIMIZE
inline constexpr uint32_t kExStyleToolWindow = 0x80;    // WS_EX_TOOLWINDOW
inline constexpr uint32_t kExStyleAppWindow = 0x40000;  // WS_EX_APPWINDOW
inline constexpr int kWindowTextLimit = 254;
inline constexpr int kWindowClassLimit = 24;

// A visible window that is neither minimised nor a tool window without the
// app-window style, and not one of ours (the program never snaps to itself).
bool IsSnapCandidate(bool visible, uint32_t style, uint32_t exStyle, bool ownWindow);

// The part of a window that a selection can take: its rectangle cut to the capture
// area, and a maximised window's also to its monitor (its frame overhangs onto the
// neighbours). Nothing when no part of it lies in the area.
std::optional<TRect> SnapRect(const TRect& window, const TRect& captureArea,
                              const TRect* maximizedOnMonitor);

// The first listed window whose rectangle holds the point, edges included; -1 for none.
int FindWindowAt(const TWindowProps& windows, TPoint point);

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
// The whole capture dimmed in bands of rows on up to `threads` threads: the user waits for
// it between the key and the overlay.
void DimPixelsConcurrently(const TPixelView& source, const TPixelView& dest, int threads);

}  // namespace qv
