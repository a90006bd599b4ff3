#include "editor/random_draw_line_win.h"

namespace qv {

TRandomDrawLine::TRandomDrawLine(TComponent* owner) : TBaseDrawTool(owner) {
  FullScreenDraw_ = 1;
  UsePoints = false;
  SetEnabled(false);
  Pen.SetLineJoin(Gdiplus::LineJoinRound);
  SizerObj->EnableSize = false;
  SetWidthDraw(2);
  PaintProc = [this](TObject*) { Draw(); };
}

void TRandomDrawLine::StartFreeHand(TPoint at) {
  TBaseDrawTool::StartFreeHand(at);
  DrawToPoints(at.X, at.Y, at.X, at.Y, FullScreenDraw_);
}

void TRandomDrawLine::AddPoint(TPoint at) {
  if (!FreeHand) return;
  // Every move adds its segment, so points are kept even when paints coalesce.
  if (at != StartPoint) {
    path.AddLine(StartPoint.X, StartPoint.Y, at.X, at.Y);
    DrawCustom = true;
    StartPoint = at;
  }
  DrawToPoints(static_cast<int>(fx1), static_cast<int>(fy1), at.X, at.Y, FullScreenDraw_);
}

void TRandomDrawLine::Draw() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  if (RestoreGraph) {
    DrawCroppedBitmap();
    return;
  }
  if (!FreeHand && !IsFulledSize) return;
  if (DrawCustom) {
    g->DrawPath(&Pen, &path);
  } else {
    const TRect dot = DotRect(StartPoint, PenWidth);
    g->FillEllipse(&Brush, dot.Left, dot.Top, dot.Width(), dot.Height());
  }
}

void TRandomDrawLine::EndFreeHand() {
  if (!FreeHand) return;
  // A click without a move leaves the dot, as the press showed it. The stroke stays
  // disabled while its tool is chosen, so that a press on it starts the next one.
  CropToDrawnPixels();
  FreeHand = false;
}

}  // namespace qv
