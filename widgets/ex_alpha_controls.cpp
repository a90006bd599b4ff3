/*
 * Works out what an image button paints and where, using plain numbers and no graphics calls. One
 * function turns the button's flags and mouse state into a set of layers; the others turn sizes
 * and alignments into coordinates. They keep no state, so equal input gives equal results.
 */
#include "widgets/ex_alpha_controls.h"

namespace qv {

TButtonLayers ButtonLayers(const TButtonLook& look) {
  const bool entered = look.State == TMouseStatus::msEntered;
  TButtonLayers layers;
  layers.Checkerboard = look.ShowTransparentBase;
  // Without ActiveMouseOver a hovered button keeps following TransparentNormal; with it,
  // TransparentOver decides while hovered.
  const bool normalBox = !look.TransparentNormal && (!entered || !look.ActiveMouseOver);
  const bool hoverBox = !look.TransparentOver && look.ActiveMouseOver && entered;
  layers.Box = normalBox || hoverBox;
  // The normal image is no fallback while hovered: without ShowImageOver or an over image the
  // choice is None.
  if (!entered)
    layers.Image = look.HasImage ? TImageChoice::Normal : TImageChoice::None;
  else
    layers.Image =
        look.ShowImageOver && look.HasImageOver ? TImageChoice::Over : TImageChoice::None;
  switch (look.CaptionShowMode) {
    case TCaptionShowMode::csmNormal:
      layers.Caption = !entered;
      break;
    case TCaptionShowMode::csmOver:
      layers.Caption = entered;
      break;
    case TCaptionShowMode::csmAlways:
      layers.Caption = true;
      break;
  }
  return layers;
}

TCircleBox CircleBox(int width, int height, float borderWidth, bool activeBorder) {
  // Width 40, height 60 and an active border of 2 give a diameter of 36 at (2, 13). The border is
  // centred on the circle and reaches 1 further out, which leaves one pixel free at the left and
  // right.
  const float b = activeBorder ? borderWidth : 0.0f;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (width < height) {
    const float d = w - 2 - b;
    return {b / 2 + 1, (h - d) / 2 + 1, d};
  }
  if (height < width) {
    const float d = h - 2 - b;
    return {(w - d) / 2 + 1, b / 2 + 1, d};
  }
  return {b / 2 + 1, b / 2 + 1, w - 2 - b};
}

// The radius is the side of the arc's bounding box, so 20 rounds a corner with a true radius of
// 10. Angles run clockwise from the right, and each arc starts on the side where the previous one
// leads.
std::array<TArc, 4> BoxArcs(int width, int height, int radius, bool topLeft, bool topRight,
                            bool bottomRight, bool bottomLeft) {
  const float cw = static_cast<float>(width), ch = static_cast<float>(height);
  const float r = static_cast<float>(radius);
  constexpr float q = 0.1f;
  return {{
      topLeft ? TArc{0, 0, r, r, 180, 90} : TArc{0, 0, q, q, 180, 90},
      topRight ? TArc{cw - r - 1, 0, r, r, 270, 90} : TArc{cw, 0, q, q, 270, 90},
      bottomRight ? TArc{cw - r - 1, ch - r - 1, r, r, 0, 90} : TArc{cw, ch, q, q, 0, 90},
      bottomLeft ? TArc{0, ch - r - 1, r, r, 90, 90} : TArc{0, ch, q, q, 90, 90},
  }};
}

TImagePlacement PlaceImage(TImageAlign align, int width, int height, int imageWidth,
                           int imageHeight, bool stretch, TXy drawSize) {
  float iw = static_cast<float>(imageWidth), ih = static_cast<float>(imageHeight);
  if (stretch) {
    iw = static_cast<float>(width);
    ih = static_cast<float>(height);
  }
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // This relies on the enum's order, three columns per row: iaCenterRight is 5, giving column 2
  // and row 1.
  const int column = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
  TImagePlacement p;
  p.X = column == 0 ? 0 : column == 1 ? (w - iw) / 2 : w - iw;
  p.Y = row == 0 ? 0 : row == 1 ? (h - ih) / 2 : h - ih;
  // Stretching overrides the size record. Width and height are tested separately, so one may be
  // set while the other stays natural.
  p.Width = drawSize.X < 0 || stretch ? iw : drawSize.X;
  p.Height = drawSize.Y < 0 || stretch ? ih : drawSize.Y;
  return p;
}

// In a control 100 wide, a box of 40 starts at 2, 30 or 58. A box taller than the control gets a
// negative y and overhangs equally above and below.
TXy PlaceCaption(TCaptionAlign align, int width, int height, float boxWidth, float boxHeight) {
  const float w = static_cast<float>(width);
  float x = 2;
  if (align == TCaptionAlign::caCenter) x = (w - boxWidth) / 2;
  if (align == TCaptionAlign::caRight) x = w - boxWidth - 2;
  return {x, (static_cast<float>(height) - boxHeight) / 2};
}

}  // namespace qv
