#include "editor/ellipse_draw_win.h"

namespace qv {

TEllipseDraw::TEllipseDraw(TComponent* owner) : TBaseDrawTool(owner) {
  PaintProc = [this](TObject*) { Draw(); };
}

void TEllipseDraw::Draw() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  if (DrawMode() == TDrawMode::dmDraw) {
    const TRectF box = EllipseBox(Width(), Height(), PenWidth);
    g->DrawEllipse(&Pen, Gdiplus::RectF(box.X, box.Y, box.Width, box.Height));
  } else if (DrawMode() == TDrawMode::dmFill) {
    // The whole bounds, as the filled rectangle's: no pen to keep inside them. A little
    // more than half a pixel past them (the control clips it), so that the first and last
    // columns and rows are reached whichever pixel centres the renderer takes and however
    // it rounds (Wine's rounds to whole pixels).
    constexpr Gdiplus::REAL kOver = 0.6f;
    g->FillEllipse(&Brush,
                   Gdiplus::RectF(-kOver, -kOver, Width() + 2 * kOver, Height() + 2 * kOver));
  }
}

}  // namespace qv
