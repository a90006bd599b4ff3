/*
 * Copies the picture at its own size, whatever the control's bounds, without blending; Drawing()
 * is true during the copy, and an empty picture paints nothing.
 */
#include "widgets/base_graphic_control_win.h"

namespace qv {

TBaseGraphicControl::TBaseGraphicControl(TComponent* owner) : TControl(owner) {
  FWidth = 105;
  FHeight = 105;
}

void TBaseGraphicControl::PaintControl(HDC dc) {
  if (FPicture.Empty()) return;
  FDrawing = true;
  TMemoryDC source(dc);
  TSelectObject select(source.Get(), FPicture.Handle());
  BitBlt(dc, 0, 0, FPicture.Width(), FPicture.Height(), source.Get(), 0, 0, SRCCOPY);
  FDrawing = false;
}

}  // namespace qv
