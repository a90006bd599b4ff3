/*
 * A line or arrow is drawn live across the whole surface, then cropped to its pixels by Finish,
 * which records its two ends. Dragging an end handle goes back to live drawing and comes out
 * through Finish again, as does a change of pen. FreeHand marks the first stroke, and HandDraw is
 * false while an end is dragged. DoChangePts decides whether a change of bounds carries the
 * recorded ends along, so it is off whenever the bounds change for drawing or cropping.
 */
#include "editor/line_draw_win.h"

#include <windows.h>

#include "editor/attach_control_win.h"
#include "platform/ui/message_handlers.h"

namespace qv {

TLineDraw::TLineDraw(TComponent* owner) : TBaseDrawTool(owner) {
  UsePoints = false;
  SetEnabled(false);
  FullScreenDraw_ = 1;
  OnChangedDrawMode = [this](TDrawMode value) { ChangedDrawMode(value); };
  SizerObj->EnableSize = false;
  NodeFirst = SizerObj->GetFNode(0);
  NodeLast = SizerObj->GetFNode(kNodeCount - 1);
  SetWidthDraw(2);
  PaintProc = [this](TObject*) { Draw(); };
  // Keyed apart from the base's own handler, which its destructor removes.
  AddMessageHandlers({{&Path, [this](TMsg& msg, bool& handled) { OnMessage(msg, handled); }}});
}

TLineDraw::~TLineDraw() {
  // The handler captures this, so it must be gone before the object is; the key is the same &Path
  // it was added under.
  RemoveMessageHandler(TMessageEvent{&Path, {}});
}

void TLineDraw::ChangedDrawMode(TDrawMode value) {
  // The cap sits on the path's last point, so each AddLine in Draw has to run from tail to head.
  if (value == TDrawMode::dmArrow)
    Pen.SetCustomEndCap(&Cap);
  else if (value == TDrawMode::dmDraw)
    Pen.SetEndCap(Gdiplus::LineCapFlat);
  Pen.SetAlignment(Gdiplus::PenAlignmentInset);
}

void TLineDraw::FullSize() {
  IsFulledSize = false;
  // Makes Draw build the path anew instead of showing the cropped bitmap.
  RestoreGraph = false;
  DrawToPoints(static_cast<int>(fx1), static_cast<int>(fy1), static_cast<int>(fx2),
               static_cast<int>(fy2), FullScreenDraw_);
}

void TLineDraw::StartFreeHand(TPoint at) {
  TBaseDrawTool::StartFreeHand(at);
  FullSize();
}

void TLineDraw::AddPoint(TPoint at) {
  if (!FreeHand) return;
  DrawToPoints(static_cast<int>(fx1), static_cast<int>(fy1), at.X, at.Y, FullScreenDraw_);
}

void TLineDraw::Draw() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  // A finished line is shown from its bitmap; the path below serves the live states.
  if (RestoreGraph && HandDraw) {
    DrawCroppedBitmap();
    return;
  }
  Path.Reset();
  if (FreeHand)
    Path.AddLine(fx1, fy1, fx2, fy2);
  else if (!HandDraw && HeadFixed)
    Path.AddLine(LastP.X, LastP.Y, ContinuePoint.X, ContinuePoint.Y);
  else if (!HandDraw)
    Path.AddLine(ContinuePoint.X, ContinuePoint.Y, LastP.X, LastP.Y);
  else if (Redrawing)
    Path.AddLine(Pts[0].X, Pts[0].Y, Pts[1].X, Pts[1].Y);
  else
    return;
  g->DrawPath(&Pen, &Path);
}

void TLineDraw::EndFreeHand() {
  if (!FreeHand) return;
  const TPoint from{static_cast<int>(fx1), static_cast<int>(fy1)};
  const TPoint to{static_cast<int>(fx2), static_cast<int>(fy2)};
  if (!KeepsLine(from, to)) {
    FreeHand = false;
    Hide();
    Release();
    return;
  }
  // Disabled while its tool is chosen: a press on it starts the next line.
  Finish(from, to);
  // Cleared after Finish, so that a paint during the crop still takes the FreeHand branch of Draw.
  FreeHand = false;
}

void TLineDraw::Finish(TPoint from, TPoint to) {
  // Cropping changes the bounds, and SetBounds must not take that for a move of the ends.
  DoChangePts = false;
  // After a failed crop DoChangePts stays off and the old ends are left as they were.
  if (!CropToDrawnPixels()) return;
  // PtsC with CLeft and CTop is the fixed reference for later moves; Pts holds the current ends.
  Pts[0] = PtsC[0] = from;
  Pts[1] = PtsC[1] = to;
  CLeft = Left();
  CTop = Top();
  DoChangePts = true;
  PlaceNodes();
}

void TLineDraw::SetBounds(int left, int top, int width, int height) {
  if (DoChangePts) {
    // Worked out from the reference and not from the previous Pts, so rounding cannot build up
    // over a long drag.
    for (int i = 0; i < 2; ++i) Pts[i] = MovedEnd(PtsC[i], CLeft, CTop, left, top);
    PlaceNodes();
  }
  TBaseDrawTool::SetBounds(left, top, width, height);
}

void TLineDraw::PlaceNodes() {
  if (Pts[0] == Pts[1]) return;
  // The handles follow the order OrderLineEnds gives, not tail and head, so NodeFirst may sit on
  // the arrow's head.
  const TLineEnds ends = OrderLineEnds(Pts[0], Pts[1]);
  const TPoint first = EndNodeTopLeft(ends.First, NodeFirst->Width(), NodeFirst->Height());
  const TPoint last = EndNodeTopLeft(ends.Last, NodeLast->Width(), NodeLast->Height());
  NodeFirst->SetBounds(first.X, first.Y, NodeFirst->Width(), NodeFirst->Height());
  NodeLast->SetBounds(last.X, last.Y, NodeLast->Width(), NodeLast->Height());
}

void TLineDraw::ShowEndNodes(bool show) {
  NodeFirst->SetVisible(show);
  NodeLast->SetVisible(show);
  if (show) {
    NodeFirst->BringToFront();
    NodeLast->BringToFront();
  }
}

void TLineDraw::MouseEnter() {
  TBaseDrawTool::MouseEnter();
  if (HandDraw && !StartMove) ShowEndNodes(true);
}

void TLineDraw::MouseLeave() {
  TBaseDrawTool::MouseLeave();
  if (!PointerOnObject()) ShowEndNodes(false);
}

void TLineDraw::DoPointLeave(TSizerElement* node) {
  TBaseDrawTool::DoPointLeave(node);
  if (!PointerOnObject()) ShowEndNodes(false);
}

void TLineDraw::MouseMove(TShiftState shift, int x, int y) {
  TBaseDrawTool::MouseMove(shift, x, y);
  // The bounds of a slanted line are mostly empty, so the handles show over its opaque pixels and
  // not over the whole rectangle.
  if (HandDraw && !FreeHand) ShowEndNodes(!StartMove && IsOpaquePixel(*this, x, y));
}

void TLineDraw::DoStartMoving() {
  TBaseDrawTool::DoStartMoving();
  StartMove = true;
  ShowEndNodes(false);
}

void TLineDraw::DoEndMoving() {
  TBaseDrawTool::DoEndMoving();
  StartMove = false;
}

void TLineDraw::DoPointDown(TSizerElement* node, TMouseButton button, TShiftState, int, int) {
  if (button != TMouseButton::mbLeft) return;
  if (node == NodeFirst) BeginEndDrag(0);
  if (node == NodeLast) BeginEndDrag(kNodeCount - 1);
}

void TLineDraw::BeginEndDrag(int nodeIndex) {
  // HandDraw is already false during an end drag, so a second press cannot restart it.
  if (!HandDraw || FreeHand) return;
  ShowEndNodes(false);
  DoChangePts = false;
  VirtualEnable = false;
  HandDraw = false;
  // The qualifier is needed because the member of the same name hides the free function.
  const TEndDrag drag = qv::BeginEndDrag(Pts, nodeIndex == 0);
  ContinuePoint = drag.ContinuePoint;
  HeadFixed = drag.HeadFixed;
  // LastP is the end that moves; it starts where it was, so the line does not jump before the
  // first mouse move.
  LastP = ContinuePoint == Pts[0] ? Pts[1] : Pts[0];
  FullSize();
  Repaint();
}

void TLineDraw::DragEndTo(TPoint at) {
  if (HandDraw) return;
  LastP = at;
  Invalidate();
}

void TLineDraw::EndEndDrag() {
  if (HandDraw) return;
  // The tail comes first, so the head keeps its end.
  if (HeadFixed)
    Finish(LastP, ContinuePoint);
  else
    Finish(ContinuePoint, LastP);
  // Set after Finish, so that until then Draw still uses ContinuePoint and LastP.
  HandDraw = true;
  VirtualEnable = true;
}

void TLineDraw::PenChanged() {
  // An unfinished line needs a repaint and no more, as its path is drawn with the current pen.
  if (!RestoreGraph || !HandDraw || FreeHand) {
    Repaint();
    return;
  }
  const TPoint from = Pts[0], to = Pts[1];
  // Without this Draw would find no live state once FullSize clears RestoreGraph, and would return
  // with nothing drawn to crop.
  Redrawing = true;
  // The whole-surface bounds are no move: the ends stay where they are.
  DoChangePts = false;
  FullSize();
  Finish(from, to);
  Redrawing = false;
}

void TLineDraw::OnMessage(TMsg& msg, bool&) {
  // Messages are ignored unless an end is being dragged; handled is left alone, so they go on to
  // their usual receivers.
  if (HandDraw || !OwnerAttachControl) return;
  // The handle that was pressed hides, so the end follows the pointer itself.
  if (msg.Message == WM_MOUSEMOVE)
    DragEndTo(OwnerAttachControl->ScreenToClient(MessageCursorPos()));
  else if (msg.Message == WM_LBUTTONUP)
    EndEndDrag();
}

}  // namespace qv
