#pragma once
// Frame conversion helpers beside the members of TGIFSubImage (frame_conversion.cpp).

#include "recording/gif/gif_image.h"

namespace qv {

// The frame's own part of Rect, when Rect is the place of the whole image (its logical
// screen): each edge scaled by Rect's size over the image's, rounded. Rect itself for an
// image without a size.
TGIFRect ScaleToImageRect(const TGIFSubImage& frame, const TGIFRect& rect);

}  // namespace qv
