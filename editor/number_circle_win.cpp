/*
 * Draws a gradient circle and then its number as filled and outlined paths, anew on each paint.
 * SetBounds keeps the control square, and Draw derives the circle's box from that size, so a
 * resize needs no stored geometry.
 */
#include "editor/number_circle_win.h"

#include <string>

#include "editor/number_circle.h"

namespace qv {

TNumberCircle::TNumberCircle(TComponent* owner) : TBaseDrawTool(owner) {
  SetBounds(Left(), Top(), kNumberCircleSize, kNumberCircleSize);
  Pen.SetAlignment(Gdiplus::PenAlignmentCenter);
  PaintProc = [this](TObject*) { Draw(); };
}

void TNumberCircle::SetBounds(int left, int top, int width, int height) {
  const int side = NumberCircleSide(width, height);
  TBaseDrawTool::SetBounds(left, top, side, side);
}

void TNumberCircle::SetNumberValue(int value) {
  FNumberValue = value;
  Repaint();
}

void TNumberCircle::Draw() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  const TRectF box = NumberCircleBox(Width(), Height());
  ReCreateLinear();
  // One path serves the circle and then the digits. Without the second Reset the circle would
  // count in the digits' bounds and be filled white.
  GPGraphicsPath.Reset();
  GPGraphicsPath.AddEllipse(Gdiplus::RectF(box.X, box.Y, box.Width, box.Height));
  GPGraphicsPath.CloseFigure();
  g->FillPath(LinearBrush.get(), &GPGraphicsPath);
  g->DrawPath(&Pen, &GPGraphicsPath);

  // The digits' own outline is centred, not their layout box: renderers measure the
  // box with different padding (Wine's is 4 pixels wider than its paths).
  const std::wstring text = std::to_wstring(FNumberValue);
  GPGraphicsPath.Reset();
  GPGraphicsPath.AddString(text.c_str(), -1, &FFamily, Gdiplus::FontStyleBold, 20,
                           Gdiplus::PointF(0, 0), &StrFormat);
  Gdiplus::RectF ink;
  GPGraphicsPath.GetBounds(&ink);
  const TPointF at = NumberTextOrigin(box, ink.Width, ink.Height);
  Gdiplus::Matrix shift;
  // The outline rarely starts at 0, so its own offset is taken off: with ink.X 3, ink.Width 11 and
  // a box of 55 at 1, at.X is 23 and the shift 20.
  shift.Translate(at.X - ink.X, at.Y - ink.Y);
  GPGraphicsPath.Transform(&shift);
  GPGraphicsPath.CloseFigure();
  g->FillPath(&BrushFont, &GPGraphicsPath);
  g->DrawPath(&PenTextBorder, &GPGraphicsPath);
}

}  // namespace qv
