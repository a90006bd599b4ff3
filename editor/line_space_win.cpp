/*
 * Keeps a dashed black and white pattern in a bitmap of the control's size and redraws it when the
 * size or one of the two flags changes.
 */
#include "editor/line_space_win.h"

#include "widgets/drawing_routines.h"

namespace qv {

TLineSpace::TLineSpace(TComponent* owner) : TBaseGraphicControl(owner) {}

void TLineSpace::SetTopDraw(bool value) {
  FTopDraw = value;
  DrawDashes();
}

void TLineSpace::SetLeftDraw(bool value) {
  FLeftDraw = value;
  DrawDashes();
}

void TLineSpace::SetBounds(int left, int top, int width, int height) {
  // Taken before the base call, while Width() and Height() still hold the old size.
  const bool resized = width != Width() || height != Height() || Picture().Empty();
  TBaseGraphicControl::SetBounds(left, top, width, height);
  if (resized) DrawDashes();
}

void TLineSpace::DrawDashes() {
  if (Picture().Width() != Width() || Picture().Height() != Height())
    Picture() = TDibSection(Width(), Height());
  // An empty picture counts as resized in SetBounds, so the next call there tries again.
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
