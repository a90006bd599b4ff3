#pragma once
// The picture of an animation after each frame, on the image's logical screen: frames are
// drawn in place (clipped to the screen) with their transparency, and each frame's disposal
// is applied before the next one is drawn. When the image asks for dithering, frames show their
// dithered rendering. Portable: the painter puts the result on a window.

#include <cstdint>

#include "platform/graphics/pixel_view.h"
#include "recording/gif/gif_types.h"

namespace qv {

class TGIFImage;
class TGIFSubImage;

// $00BBGGRR as an opaque pixel.
uint32_t ColorToPixel(TColor color);

class TGIFCompositor {
 public:
  // A screen of the image's size, cleared to the background. Without transparency, a frame's
  // transparent pixels are drawn in their own colour.
  TGIFCompositor(TGIFImage& image, TColor backgroundColor, bool transparent);

  // What lies under the image (a screen-sized view): the picture starts with it, and with
  // transparency restoring to the background shows it too.
  void SetUnderlay(const TPixelView& under);
  // The picture before the first frame again.
  void Reset();
  // Disposes of the last frame drawn, then draws this one. An index outside the frames, or an
  // empty frame, only disposes.
  void Render(int frameIndex);
  // Clears a frame's area to the background (the painter's clear before a new pass).
  void RestoreArea(const TGIFSubImage& frame);

  const TPixelSurface& Screen() const { return FScreen; }
  int LastFrame() const { return FLast; }

 private:
  void Dispose();
  void RestoreRect(const TGIFRect& bounds);
  void Draw(TGIFSubImage& frame);

  TGIFImage& FImage;
  bool FTransparent;
  bool FDither;
  TPixelSurface FScreen;
  TPixelSurface FBackground;  // what a cleared area shows
  TPixelSurface FUnder;       // the picture before the first frame, when not the background
  TPixelSurface FSaved;       // the screen under the last frame, for restoring to previous
  bool FHaveSaved = false;
  int FLast = -1;
  TDisposalMethod FLastDisposal = dmNone;
  TGIFRect FLastBounds;
};

}  // namespace qv
