/*
 * Turns an outline function into a premultiplied white bitmap by evaluating it once for each
 * pixel, and builds flat buttons that carry such a picture. The two functions share no state: the
 * picture is made first, and the button takes the same one for its normal and hover image.
 */
#include "recording/ui/icon_button_win.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/dib_section_win.h"

namespace qv {

TPicture IconPicture(int size, const TIconOutline& outline) {
  TDibSection pixels(size, size);
  const TPixelView& v = pixels.View();
  const double c = size / 2.0, r = size * 0.3;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampling at the pixel's centre and adding 0.5 spreads the edge over one pixel: a distance
      // of 0 gives 0.5 and alpha 128, -0.5 or less gives 0.
      const double a = std::clamp(outline(x + 0.5 - c, y + 0.5 - c, r) + 0.5, 0.0, 1.0);
      const auto alpha = static_cast<uint32_t>(std::lround(a * 255));
      v.Row(y)[x] = alpha << 24 | alpha << 16 | alpha << 8 | alpha;
    }
  TPicture picture;
  picture.Assign(std::move(pixels));
  return picture;
}

TExAlphaControls* IconButton(TComponent* owner, TWinControl* parent, const char* name,
                             const TRect& bounds, TColor leave, TColor hover,
                             const TPicture& picture) {
  auto* b = new TExAlphaControls(owner);
  b->SetName(name);
  b->SetParent(parent);
  b->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  b->SetLeaveColor(leave);
  b->SetEndLeaveColor(leave);
  b->SetEnterColor(hover);
  b->SetEndEnterColor(hover);
  b->SetDownColor(hover);
  b->SetActiveMouseOver(true);
  b->SetImage(picture);
  b->SetImageOver(picture);
  b->SetShowImageOver(true);
  b->SetOpacityImageOver(255);
  b->SetImageAlign(TImageAlign::iaCenterCenter);
  b->SetCursor(TCursor::crHandPoint);
  return b;
}

}  // namespace qv
