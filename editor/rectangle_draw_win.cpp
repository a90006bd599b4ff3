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
    // Every pixel of the bounds, as the outline's: the drag that made them holds the
    // pixel under the pointer.
    g->FillRectangle(&Brush, Gdiplus::Rect(0, 0, Width(), Height()));
  }
}

}  // namespace qv
