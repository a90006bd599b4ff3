/*
 * Lets the user draw, move, size and snap the area to record. The background turns a drag into
 * corner points and, while Shift is held, a timer into window rectangles; both reach the selector
 * through IGIFAreaSelector. In the selector each change of place goes through SetBounds, which
 * keeps the edges, the sizing handles and the listener together. The remembered area, held by the
 * selector, decides on release whether a mere click restores it or hides the selection.
 */
#include "recording/ui/gif_area_selector_win.h"

#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/snap_windows_win.h"
#include "recording/ui/gif_area_geometry.h"

namespace qv {

TGIFAreaSelector::TGIFAreaSelector(TComponent* owner) : TControl(owner) {
  FVisible = false;
  LB = MakeEdge(owner, "LB", true);
  RB = MakeEdge(owner, "RB", true);
  TB = MakeEdge(owner, "TB", false);
  BB = MakeEdge(owner, "BB", false);
  // Made after the edges, since SetBounds, SetParent and SetVisible use both.
  FSizerObj = std::make_unique<TSizerComp>(this);
  FSizerObj->HideNodes();
  FSizerObj->OnStartSizing = [this](TObject*) { FSizerObj->HideNodes(); };
  FSizerObj->OnStartMoving = [this](TObject*) { FSizerObj->HideNodes(); };
  FSizerObj->OnEndSizing = [this](TObject*) {
    // The area may have been hidden during the drag; its handles must then stay hidden.
    if (Visible()) FSizerObj->ShowNodes();
  };
  FSizerObj->OnEndMoving = [this](TObject*) {
    if (Visible()) FSizerObj->ShowNodes();
  };
  FSizerObj->EnableMove = true;
  FSizerObj->EnableSize = true;
  // Dragged, the area stays whole on its monitor (the capture screen covers it), as the
  // screenshot's selection does: its badge shows the size of what is recorded.
  FSizerObj->OnLimitMove = [this](TPoint to) {
    const TWinControl* screen = Parent();
    // Without a parent there are no limits to keep to.
    if (!screen) return to;
    const TRect room = screen->ClientRect();
    return KeepInside(to, {Width(), Height()}, {room.Width(), room.Height()});
  };
}

// The edges belong to the owner, which may free them first: the sizer's handles
// are the selector's own.
TGIFAreaSelector::~TGIFAreaSelector() = default;

void TGIFAreaSelector::SetAreaFromPoints(int x1, int y1, int x2, int y2) {
  if (!Visible()) ShowArea();
  const TRect r = RectFromPoints(x1, y1, x2, y2);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TGIFAreaSelector::SetBounds(int left, int top, int width, int height) {
  PlaceEdges({LB, RB, TB, BB}, TRect::Bounds(left, top, width, height), Parent());
  // The edges are raised first and the handles after them, so that the handles end up on top and
  // can be grabbed.
  for (TLineSpace* e : {LB, RB, TB, BB}) e->BringToFront();
  FSizerObj->NodeBringToFront();
  TControl::SetBounds(left, top, width, height);
  // The handles are set once the control has its new bounds, and the listener is told last, when
  // all parts are in place.
  FSizerObj->SetPointsXY();
  if (OnSizePosChanged) OnSizePosChanged({width, height}, {left, top});
}

void TGIFAreaSelector::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  // The edges are not children of the selector but lie beside it on the same parent, so each
  // change of parent must be passed on to them.
  for (TLineSpace* e : {LB, RB, TB, BB}) e->SetParent(parent);
  FSizerObj->SetPointsParent();
}

void TGIFAreaSelector::SetVisible(bool visible) {
  // Showing a visible area again does nothing, so callers may call ShowArea freely and OnVisible
  // reports real changes only.
  if (visible == Visible()) return;
  TControl::SetVisible(visible);
  for (TLineSpace* e : {LB, RB, TB, BB}) e->SetVisible(visible);
  FSizerObj->VisibleChanged(visible);
  // Hiding forgets the remembered area: a later click on the background has nothing to restore and
  // leaves no area.
  if (!visible) FOldSize = {};
  if (OnVisible) OnVisible(this, visible);
}

void TGIFAreaSelector::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  FSizerObj->NodeBringToFront();
  FSizerObj->StartMove();
}

void TGIFAreaSelector::MouseMove(TShiftState shift, int x, int y) {
  TControl::MouseMove(shift, x, y);
  FSizerObj->RunMove();
}

void TGIFAreaSelector::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft) FSizerObj->EndMove();
}

void TGIFAreaSelector::PaintControl(HDC dc) {
  const RECT r{0, 0, Width(), Height()};
  TBrushHandle brush(CreateSolidBrush(ColorToRGB(kGIFAreaColor)));
  FillRect(dc, &r, brush.Get());
}

TBackgroundContainer::TBackgroundContainer(TComponent* owner) : TWinControl(owner) {
  SetColor(clBlack);
  SetCursor(TCursor::crCross);
  FProcessMouse = new TTimer(this);
  // Off until KeyDown sees Shift; then it ticks about every 10 ms.
  FProcessMouse->SetEnabled(false);
  FProcessMouse->SetInterval(10);
  FProcessMouse->SetOnTimer([this](TObject*) { ProcessMouseTimer(); });
}

void TBackgroundContainer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && FSelector) {
    FX1 = Left() + x;
    FY1 = Top() + y;
    // Set until the left button is released; MouseMove changes the area only in between.
    FDrawing = true;
    FSelector->SetAreaFromPoints(FX1, FY1, x, y);
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TBackgroundContainer::MouseMove(TShiftState shift, int x, int y) {
  TWinControl::MouseMove(shift, x, y);
  if (!FDrawing || !FSelector) return;
  const auto [from, to] = DragCorners({FX1, FY1}, {x, y});
  FSelector->SetAreaFromPoints(from.X, from.Y, to.X, to.Y);
}

void TBackgroundContainer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && FSelector) {
    FDrawing = false;
    const TControl* area = FSelector->GetControl();
    const TRect drawn = area->BoundsRect();
    // A hidden area may still have its last bounds, so it is passed as empty and cannot be
    // remembered by mistake.
    switch (AreaAfterRelease(area->Visible() ? drawn : TRect{}, FSelector->GetOldSize())) {
      case TAreaRelease::arRemember:
        // From now on a click without a drag brings this area back.
        FSelector->SetOldSize(drawn);
        break;
      case TAreaRelease::arRestore: {
        const TRect old = FSelector->GetOldSize();
        FSelector->SetBounds(old.Left, old.Top, old.Width(), old.Height());
        break;
      }
      case TAreaRelease::arHide:
        FSelector->HideArea();
        break;
    }
  }
  TWinControl::MouseUp(button, shift, x, y);
}

void TBackgroundContainer::KeyDown(uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Shift alone counts: with Ctrl or Alt held as well, the sets differ and snapping does not
  // start.
  FIsShiftPressed = shift == ssShift;
  // A held key repeats; while the timer runs, the repeats must not touch the lock of a tick in
  // progress.
  if (!FProcessMouse->Enabled()) {
    FLockProcessMouse = false;
    FProcessMouse->SetEnabled(FIsShiftPressed);
  }
}

void TBackgroundContainer::KeyUp(uint16_t& key, TShiftState shift) {
  TWinControl::KeyUp(key, shift);
  // The release of any key ends snapping, not just that of Shift.
  FIsShiftPressed = false;
  FProcessMouse->SetEnabled(false);
}

void TBackgroundContainer::ProcessMouseTimer() {
  // A tick that arrives while another is still at work is dropped, so the window list is not
  // rebuilt while it is being searched.
  if (FLockProcessMouse) return;
  FLockProcessMouse = true;
  try {
    EnumerateWindowProps();
    SnapToWindowUnderCursor();
  } catch (...) {
    // Without this, one failed tick would block the later ones until the timer is started anew.
    FLockProcessMouse = false;
    throw;
  }
  FLockProcessMouse = false;
}

void TBackgroundContainer::EnumerateWindowProps() {
  // The listing works in screen coordinates, so the container's client origin is converted first.
  const TPoint origin = ClientToScreen({0, 0});
  const TRect container = TRect::Bounds(origin.X, origin.Y, Width(), Height());
  // Skips every window of ours (the catcher over the area and the button strip
  // would otherwise be found first) and sends no window a message.
  ListSnapWindows(container, FWindowProps);
  // Converted in place; windows wholly outside the container stay in the list with an empty
  // rectangle.
  for (TWindowProp& w : FWindowProps) w.WinRect = ContainerWindowRect(w.WinRect, container);
}

void TBackgroundContainer::SnapToWindowUnderCursor() {
  if (!FSelector) return;
  // The cursor goes into the container's coordinates, the same as those of the converted
  // rectangles.
  const int found = FindWindowAt(FWindowProps, ScreenToClient(MessageCursorPos()));
  // No window under the cursor: the area stays where the last snap or drag left it.
  if (found < 0) return;
  const TRect& r = FWindowProps[static_cast<size_t>(found)].WinRect;
  // Placed before it is shown, so a hidden area does not flash up at its old place.
  FSelector->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  FSelector->ShowArea();
}

}  // namespace qv
