/*
 * Keeps a bitmap of dashes as large as the control and redraws it when the size or a side flag
 * changes. The setters and SetBounds meet in DrawDashes for this. PlaceEdges relies on its four
 * edges coming in the order FrameEdges returns: left, right, top, bottom.
 */
#include "widgets/line_space_win.h"

#include "widgets/drawing_routines.h"
#include "widgets/sizer_comp.h"

namespace qv {

TLineSpace::TLineSpace(TComponent* owner) : TBaseGraphicControl(owner) {}

TLineSpace* MakeEdge(TComponent* owner, const char* name, bool vertical) {
  auto* e = new TLineSpace(owner);
  e->SetName(name);
  e->SetVisible(false);
  if (vertical) {
    e->SetLeftDraw(true);
    e->SetBounds(0, 0, 1, 105);
  } else {
    e->SetTopDraw(true);
    e->SetBounds(0, 0, 105, 1);
  }
  return e;
}

void PlaceEdges(const std::array<TLineSpace*, 4>& edges, const TRect& area,
                const TWinControl* parent) {
  constexpr int kAll = 1 << 30;
  // Without a parent the limits are so wide that no side is pulled inward.
  const TRect shown = parent ? parent->ClientRect() : TRect{-kAll, -kAll, kAll, kAll};
  const std::array<TRect, 4> at = FrameEdges(area, shown);
  for (size_t i = 0; i < edges.size(); ++i)
    edges[i]->SetBounds(at[i].Left, at[i].Top, at[i].Width(), at[i].Height());
}

void TLineSpace::SetTopDraw(bool value) {
  FTopDraw = value;
  DrawDashes();
}

void TLineSpace::SetLeftDraw(bool value) {
  FLeftDraw = value;
  DrawDashes();
}

void TLineSpace::SetBounds(int left, int top, int width, int height) {
  // Must be worked out before the base call changes the size. A pure move keeps the bitmap, as the
  // dashes do not depend on the position.
  const bool resized = width != Width() || height != Height() || Picture().Empty();
  TBaseGraphicControl::SetBounds(left, top, width, height);
  if (resized) DrawDashes();
}

void TLineSpace::DrawDashes() {
  if (Picture().Width() != Width() || Picture().Height() != Height())
    Picture() = TDibSection(Width(), Height());
  if (Picture().Empty()) return;
  TDrawRectangleRef ref;
  ref.w = Width();
  ref.h = Height();
  ref.w_dash = 4;
  ref.FirstColor = clBlack;
  ref.SecondColor = clWhite;
  TDrawClass().DrawLineDash(Picture().View(), ref, FTopDraw, FLeftDraw);
  Invalidate();
}

}  // namespace qv
