#include "widgets/loading_animation_win.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/gdi_objects_win.h"

namespace qv {

TLoadingAnimation::TLoadingAnimation(TComponent* owner) : TControl(owner) {
  FWidth = FHeight = 96;
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(100);
  FTimer->SetOnTimer([this](TObject*) {
    FStep = (FStep + 1) % 8;
    Invalidate();
  });
}

void TLoadingAnimation::SetAnimate(bool animate) {
  FTimer->SetEnabled(animate);
}

void TLoadingAnimation::PaintControl(HDC dc) {
  // Eight dots; the leading one darkest, the three behind it fading. At 96 pixels the
  // ring is 30 and a dot 7 pixels in radius; small pictures keep their dots visible.
  static constexpr COLORREF kShades[4] = {RGB(0, 102, 204), RGB(90, 150, 215), RGB(160, 195, 230),
                                          RGB(215, 225, 235)};
  const int size = std::min(FWidth, FHeight);
  const double dot = std::max(size * 7 / 96.0, 2.0);
  const double ring = std::min(size * 30 / 96.0, size / 2.0 - dot - 1);
  const double cx = FWidth / 2.0, cy = FHeight / 2.0;
  TPenHandle pen(CreatePen(PS_NULL, 0, 0));
  TSelectObject selectPen(dc, pen.Get());
  for (int i = 0; i < 8; ++i) {
    const int behind = (FStep - i + 8) % 8;
    TBrushHandle brush(CreateSolidBrush(kShades[behind < 4 ? behind : 3]));
    TSelectObject selectBrush(dc, brush.Get());
    const double angle = i * 3.14159265358979 / 4;  // clockwise from the top
    const double x = cx + ring * std::sin(angle), y = cy - ring * std::cos(angle);
    Ellipse(dc, int(std::lround(x - dot)), int(std::lround(y - dot)), int(std::lround(x + dot)),
            int(std::lround(y + dot)));
  }
}

}  // namespace qv
