#pragma once
// Where a GIF image draws itself: the platform's canvas (a device context on Windows), seen
// through the few operations drawing needs, and the tiles that fill a rectangle with copies of
// a picture.

#include "platform/graphics/pixel_view.h"
#include "recording/gif/gif_types.h"

namespace qv {

class TGIFSubImage;

class TGIFCanvas {
 public:
  virtual ~TGIFCanvas() = default;

  // What the canvas shows in Rect, scaled to width x height: the picture under an image.
  virtual TPixelSurface CopyRect(const TGIFRect& rect, int width, int height) = 0;
  // Picture stretched into Rect, or in tiles of its own size from Rect's top-left corner.
  virtual void DrawPicture(const TGIFRect& rect, const TPixelSurface& picture, bool tile) = 0;
  // One frame of the image whose place on the canvas is Rect.
  virtual void DrawFrame(TGIFSubImage& frame, const TGIFRect& rect, bool transparent,
                         bool tile) = 0;
  // Still a window's or the screen's device context: a play that checks its canvas ends once
  // this is false.
  virtual bool IsWindowCanvas() const = 0;
};

// Calls tile(x, y) with the top-left corner of each tile of width x height that covers Rect
// from its top-left corner: every tile whose left edge lies left of Rect's right edge and whose
// top edge lies above its bottom edge. Nothing for a tile without area.
template <class F>
void ForEachTileCorner(const TGIFRect& rect, int width, int height, F&& tile) {
  if (width <= 0 || height <= 0) return;
  for (int y = rect.Top; y < rect.Bottom; y += height) {
    for (int x = rect.Left; x < rect.Right; x += width) tile(x, y);
  }
}

}  // namespace qv
