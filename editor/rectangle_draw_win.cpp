#include "editor/rectangle_draw_win.h"

namespace qv {

TRectangleDraw::TRectangleDraw(TComponent* owner) : TBaseDrawTool(owner) {
  PaintProc = [this](TObject*) { Draw(); };
}

void TRectangleDraw::Draw() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  if (DrawMode() == TDrawMode::dmDraw) {
    // The stroke lies inside the object; the box puts it there for any pen
    // alignment the system honours.
    const TRectF box = RectangleStrokeBox(Width(), Height(), PenWidth);
    g->DrawRectangle(&Pen, Gdiplus::RectF(box.X, box.Y, box.Width, box.Height));
  } else if (DrawMode() == TDrawMode::dmFill) {
    g->FillRectangle(&Brush, Gdiplus::Rect(0, 0, Width() - 1, Height() - 1));
  }
}

}  // namespace qv
