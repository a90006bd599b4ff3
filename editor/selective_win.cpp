/*
 * Shows the capture's own pixels inside a movable rectangle and keeps its four edge lines and the
 * nodes of FSizer in step with it. Bounds, visibility and parent each go through an override that
 * passes the change to the base, the edges and the sizer, so a change must not go round these.
 * Mouse events are handed to FSizer, whose moves are limited to the capture area and whose start
 * and end events are forwarded to this control's handlers. The source bitmap is borrowed and read
 * at each paint.
 */
#include "editor/selective_win.h"

#include <algorithm>

#include "app/monitor_layout.h"
#include "editor/attach_control_win.h"
#include "editor/selective.h"

namespace qv {

TSelective::TSelective(TComponent* owner) : TBaseGraphicControl(owner) {
  // Written to the field itself: SetVisible would reach for the edges and FSizer, which are not
  // made yet.
  FVisible = false;
  SetCursor(TCursor::crSizeAll);
  LB = MakeEdge(this, "LB", true);
  RB = MakeEdge(this, "RB", true);
  TB = MakeEdge(this, "TB", false);
  BB = MakeEdge(this, "BB", false);
  FSizer = std::make_unique<TSizerComp>(this);
  FSizer->HideNodes();
  FSizer->OnStartSizing = [this](TObject*) {
    FSizer->HideNodes();
    if (OnStartSizing) OnStartSizing(this);
  };
  FSizer->OnEndSizing = [this](TObject*) {
    // The nodes hidden at the start come back only if the selection is still visible when the drag
    // ends.
    if (Visible()) FSizer->ShowNodes();
    if (OnEndSizing) OnEndSizing(this);
  };
  FSizer->OnStartMoving = [this](TObject*) {
    FSizer->HideNodes();
    if (OnStartMoving) OnStartMoving(this);
  };
  FSizer->OnEndMoving = [this](TObject*) {
    if (Visible()) FSizer->ShowNodes();
    if (OnEndMoving) OnEndMoving(this);
  };
  FSizer->OnLimitMove = [this](TPoint to) {
    return KeepSelectionInArea(to, {Width(), Height()}, CaptureAreaWidth, CaptureAreaHeight);
  };
  FSizer->OnVisible = [this](TObject*, bool visible) {
    if (OnVisible) OnVisible(this, visible);
  };
}

TSelective::~TSelective() = default;

void TSelective::SetBitmap(const TDibSection* source) {
  FSourceBmp = source;
  Invalidate();
}

void TSelective::SetBounds(int left, int top, int width, int height) {
  PlaceEdges({LB, RB, TB, BB}, TRect::Bounds(left, top, width, height), Parent());
  TBaseGraphicControl::SetBounds(left, top, width, height);
  FSizer->SetPointsXY();
  // Reported last: Width() and Left() give the new bounds only after the base call above.
  if (OnSizePosChanged) OnSizePosChanged({Width(), Height()}, {Left(), Top()});
}

void TSelective::SetVisible(bool visible) {
  // Setting the same state again ends here, so the sizer hears of real changes only.
  if (visible == Visible()) return;
  TBaseGraphicControl::SetVisible(visible);
  for (TLineSpace* e : {LB, RB, TB, BB}) e->SetVisible(visible);
  FSizer->VisibleChanged(visible);
}

void TSelective::SetParent(TWinControl* parent) {
  TBaseGraphicControl::SetParent(parent);
  for (TLineSpace* e : {LB, RB, TB, BB}) e->SetParent(parent);
  FSizer->SetPointsParent();
}

void TSelective::MouseDraw(int x1, int y1, int x2, int y2) {
  const TRect r = RectFromPoints(x1, y1, x2, y2);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TSelective::CornerBringToFront() {
  for (TLineSpace* e : {LB, RB, TB, BB}) e->BringToFront();
}

void TSelective::SendSelectionToBack() {
  SendToBack();
  // The selection goes to the back, but its edges and nodes return to the top to stay visible and
  // within reach.
  CornerBringToFront();
  FSizer->NodeBringToFront();
}

void TSelective::BringSelectionToFront() {
  BringToFront();
  FSizer->NodeBringToFront();
}

void TSelective::UpdateSettingControlPoint() {
  if (OwnerAttachControl) OwnerAttachControl->UpdatedSettingControlPoint(this);
}

void TSelective::UpdateSettingControlSize() {
  if (OwnerAttachControl) OwnerAttachControl->UpdatedSettingControlSize(this);
}

void TSelective::ChangeColorNodes(TNodeColorMode mode) {
  FSizer->ChangeColorNodes(mode);
}

void TSelective::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TBaseGraphicControl::MouseDown(button, shift, x, y);
  // The second press of a double click starts no move; DblClick handles that one.
  if (button != TMouseButton::mbLeft || (shift & ssDouble)) return;
  FSizer->NodeBringToFront();
  FSizer->StartMove();
}

void TSelective::MouseMove(TShiftState shift, int x, int y) {
  TBaseGraphicControl::MouseMove(shift, x, y);
  FSizer->RunMove();
}

void TSelective::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TBaseGraphicControl::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft) FSizer->EndMove();
}

void TSelective::DblClick() {
  TBaseGraphicControl::DblClick();
  if (!KeyFollow) return;
  ChangeColorNodes(TNodeColorMode::ncmSelected);
  if (OwnerAttachControl) OwnerAttachControl->SelectControl(this, TBaseMode::bmAll);
}

void TSelective::PaintControl(HDC dc) {
  if (!FSourceBmp || FSourceBmp->Empty()) return;
  const TCopyRect c = SelectionCopyRect(BoundsRect(), FSourceBmp->Width(), FSourceBmp->Height());
  if (c.W == 0) return;
  // Only what the paint needs: a drag step paints thin strips of a large selection.
  RECT clip;
  if (GetClipBox(dc, &clip) == NULLREGION) return;
  const int left = std::max<int>(clip.left, c.Dx), top = std::max<int>(clip.top, c.Dy);
  const int right = std::min<int>(clip.right, c.Dx + c.W);
  const int bottom = std::min<int>(clip.bottom, c.Dy + c.H);
  if (right <= left || bottom <= top) return;
  TMemoryDC source(dc);
  TSelectObject select(source.Get(), FSourceBmp->Handle());
  // The source is shifted with the clip: for Left -10, X is 0 and Dx 10, so a clip starting at 30
  // reads capture column 0 + 30 - 10 = 20.
  BitBlt(dc, left, top, right - left, bottom - top, source.Get(), c.X + left - c.Dx,
         c.Y + top - c.Dy, SRCCOPY);
}

void TSelective::InvalidateBoundsChange(const TRect& oldBounds) {
  HWND window = HostWindow();
  if (!window || !Visible()) return;
  const TRect now = BoundsRect();
  // XOR keeps what only one rectangle covers: a selection over columns 0 to 100 moved right by 5
  // repaints only columns 0 to 5 and 100 to 105.
  TRegionHandle before(
      CreateRectRgn(oldBounds.Left, oldBounds.Top, oldBounds.Right, oldBounds.Bottom));
  TRegionHandle after(CreateRectRgn(now.Left, now.Top, now.Right, now.Bottom));
  TRegionHandle changed(CreateRectRgn(0, 0, 0, 0));
  CombineRgn(changed.Get(), before.Get(), after.Get(), RGN_XOR);
  InvalidateRgn(window, changed.Get(), FALSE);
}

}  // namespace qv
