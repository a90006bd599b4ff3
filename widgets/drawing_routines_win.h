#pragma once
// The drawing routines on GDI+ bitmaps and graphics.

#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <memory>
#include <string>

#include "platform/graphics/picture_win.h"
#include "widgets/drawing_routines.h"

namespace qv {

// The box of the pixels whose alpha is not 0 (false and w = h = 0 when none).
bool GetOpaqueBounds(Gdiplus::Bitmap& bitmap, TRealSize& bounds);

// A new premultiplied bitmap holding only that box; null when the image has no
// opaque pixel, so that the caller places nothing.
std::unique_ptr<Gdiplus::Bitmap> CropToOpaqueBounds(Gdiplus::Bitmap& bitmap, TRealSize& bounds);

// The text at the graphics' origin as a path: filled, then outlined.
void DrawTextPath(Gdiplus::Graphics& graphics, const std::string& text,
                  const std::string& fontFamilyName, int emSize, float outlineWidth,
                  Gdiplus::ARGB outlineColor, Gdiplus::ARGB fillColor);

// `base` scaled to width × height with `overlay` at `position` over it, into
// `target`. Failure: "Monitor overlay drawing failed", CR LF and the system's text.
void DrawMonitorOverlay(int width, int height, Gdiplus::Image& base, Gdiplus::Image& overlay,
                        Gdiplus::PointF position, TPicture& target);

}  // namespace qv
