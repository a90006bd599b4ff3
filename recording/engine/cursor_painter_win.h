#pragma once
// Draws the current mouse cursor into a frame bitmap held in plain memory: only the patch
// under the cursor goes through a small DIB section for GDI to draw on.

#include <windows.h>

#include "platform/graphics/dib_section_win.h"
#include "platform/graphics/shown_cursor_win.h"
#include "platform/ui/geometry.h"
#include "recording/engine/frame_bitmap.h"

namespace qv {

class TCursorPainter {
 public:
  // `origin`: the virtual-screen position of the target's top-left pixel. A 32-bit target
  // only; a hidden or unreadable cursor is not drawn.
  void Draw(TFrameBitmap& target, TPoint origin);

 private:
  TShownCursor FCursor;
  TDibSection FPatch;
};

}  // namespace qv
