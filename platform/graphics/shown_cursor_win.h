#pragma once
// The mouse cursor as it is shown now, read for drawing into a capture: a copy of its icon,
// where that icon's top-left pixel lies on the screen, and its size.

#include <windows.h>

#include "platform/ui/geometry.h"

namespace qv {

class TShownCursor {
 public:
  TShownCursor() = default;
  TShownCursor(const TShownCursor&) = delete;
  TShownCursor& operator=(const TShownCursor&) = delete;
  ~TShownCursor();

  // False when no cursor shows or it cannot be copied or described. The copy of the icon
  // stays this object's until the next read.
  bool Read();

  HICON Icon() const { return FIcon; }
  // The pointer's screen position less the icon's hot spot.
  TPoint TopLeft() const { return FTopLeft; }
  // 0 x 0 when the system cannot tell the size of the icon's bitmaps.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

 private:
  HICON FIcon = nullptr;
  TPoint FTopLeft;
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace qv
