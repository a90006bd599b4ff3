#include "editor/ellipse_draw_win.h"

namespace qv {

TEllipseDraw::TEllipseDraw(TComponent* owner) : TBaseDrawTool(owner) {
  PaintProc = [this](TObject*) { Draw(); };
}

void TEllipseDraw::Draw() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  const TRectF box = EllipseBox(Width(), Height(), PenWidth);
  const Gdiplus::RectF r(box.X, box.Y, box.Width, box.Height);
  if (DrawMode() == TDrawMode::dmDraw)
    g->DrawEllipse(&Pen, r);
  else if (DrawMode() == TDrawMode::dmFill)
    g->FillEllipse(&Brush, r);
}

}  // namespace qv
