/*
 * Turns presses, drags, releases, keys and timer ticks into calls on the selection and the drawing
 * objects. Press fixes the tool and the control being drawn, Drag sizes it, and Release keeps,
 * restores or drops it; FGoDraw is true in between. FItems holds the last accepted bounds and
 * selected state of the controls, which is what an empty selection drawing falls back to. Controls
 * are held as plain pointers in several places, so ForgetControl has to clear them before an
 * object is freed.
 */
#include "editor/overlay_input.h"

#include <algorithm>
#include <utility>

namespace qv {

namespace {

bool IsLineTool(TEnumDrawingControl tool) {
  return tool == TEnumDrawingControl::edcLine || tool == TEnumDrawingControl::edcArrowLine;
}

bool IsShapeTool(TEnumDrawingControl tool) {
  switch (tool) {
    case TEnumDrawingControl::edcRectangle:
    case TEnumDrawingControl::edcFillRectangle:
    case TEnumDrawingControl::edcEllipse:
    case TEnumDrawingControl::edcFillEllipse:
      return true;
    default:
      return false;
  }
}

// FVisible is left alone: only UpdatedSettingControlSize declares the bounds fit to be restored.
void Remember(TItems& item, const TRect& r) {
  item.FLeft = r.Left;
  item.FTop = r.Top;
  item.FWidth = r.Width();
  item.FHeight = r.Height();
}

}  // namespace

// The defaults suit the plain tools, and each case changes only what differs. A numbered circle
// puts the two chosen colours in its own fields, while its outline stays 2 wide and opaque red
// whatever the line settings are.
TDrawObjectSetup DrawObjectSetup(TEnumDrawingControl tool, int lineWidth, int markerWidth,
                                 uint32_t firstColor, uint32_t secondColor, int numberValue) {
  TDrawObjectSetup s;
  s.WidthDraw = lineWidth;
  s.ColorDraw = ColorToArgb(firstColor);
  s.VisibleItems = VisibleMenuItems(tool);
  switch (tool) {
    case TEnumDrawingControl::edcArrowLine:
      s.DrawMode = TDrawMode::dmArrow;
      break;
    case TEnumDrawingControl::edcFillRectangle:
    case TEnumDrawingControl::edcFillEllipse:
      s.DrawMode = TDrawMode::dmFill;
      break;
    case TEnumDrawingControl::edcMarker:
      s.DrawMode = TDrawMode::dmMarker;
      s.WidthDraw = markerWidth;
      s.Opacity = 127;
      break;
    case TEnumDrawingControl::edcNumbers:
      s.NumberValue = numberValue;
      s.ColorFirstDraw = ColorToArgb(firstColor);
      s.ColorSecondDraw = ColorToArgb(secondColor);
      s.WidthDraw = 2;
      s.ColorDraw = 0xFFFF0000;
      break;
    default:  // line, rectangle, ellipse, pen, text
      break;
  }
  return s;
}

TRect NewObjectBounds(TEnumDrawingControl tool, TPoint at) {
  if (tool == TEnumDrawingControl::edcText) return TRect::Bounds(at.X, at.Y, 1, 1);
  // Centres the circle on the press: half of 57 is 28 in integers, so a press at x 100 gives left
  // 72 and pixels 72 to 128.
  if (tool == TEnumDrawingControl::edcNumbers)
    return TRect::Bounds(at.X - kNumberCircleSize / 2, at.Y - kNumberCircleSize / 2,
                         kNumberCircleSize, kNumberCircleSize);
  return TRect::Bounds(at.X, at.Y, 0, 0);
}

// Tools that are neither line nor shape are kept even after a click without a move.
bool DropsDrawing(TEnumDrawingControl tool, TPoint press, TPoint cursor) {
  if (IsLineTool(tool)) return !KeepsLine(press, cursor);
  if (IsShapeTool(tool)) return !KeepsShape(press, cursor);
  return false;
}

// --- selection and remembered bounds

void TOverlayInput::SetSelective(ISelection* selection) {
  // Re-pointing the existing entry keeps the remembered bounds and selected state for the new
  // selection.
  if (TItems* previous = ItemOf(FSetSelective))
    previous->Item = selection;
  else
    AddAttach(selection);
  FSetSelective = selection;
}

// Does not look for an existing entry, and ItemOf finds only the first match, so look the control
// up before adding it. The returned reference is valid only until FItems next grows or loses an
// entry.
TItems& TOverlayInput::AddAttach(IOverlayControl* item) {
  FItems.push_back(TItems{item});
  return FItems.back();
}

TItems* TOverlayInput::ItemOf(const IOverlayControl* control) {
  if (!control) return nullptr;
  for (TItems& item : FItems)
    if (item.Item == control) return &item;
  return nullptr;
}

void TOverlayInput::UpdatedSettingControlPoint(IOverlayControl* control) {
  // FSnapping is true only while ProcessMouseProc makes the change, so any other update marks the
  // selection as set by hand.
  if (control == FSetSelective) FSelectionSnapped = FSnapping;
  if (TItems* item = ItemOf(control)) {
    const TRect r = control->ControlBounds();
    item->FLeft = r.Left;
    item->FTop = r.Top;
  }
}

void TOverlayInput::UpdatedSettingControlSize(IOverlayControl* control) {
  if (control == FSetSelective) FSelectionSnapped = FSnapping;
  TItems* item = ItemOf(control);
  const TRect r = control->ControlBounds();
  // A click with the selection tool leaves 0 x 0 at the press. If bounds were accepted before,
  // they come back; otherwise there is nothing to show and the control is hidden.
  if (r.Width() <= 0 || r.Height() <= 0) {
    if (item && item->FVisible) {
      control->SetControlBounds(
          TRect::Bounds(item->FLeft, item->FTop, item->FWidth, item->FHeight));
      // Press set the handles to normal without touching the entry, so the entry still knows that
      // they were selected.
      if (item->ColorNode == TNodeColorMode::ncmSelected)
        control->ChangeColorNodes(TNodeColorMode::ncmSelected);
    } else {
      control->SetControlVisible(false);
    }
  } else if (item) {
    Remember(*item, r);
    item->FVisible = true;
    // Nothing is selected after a new selection was drawn.
    if (FIsStartNewSelDraw &&
        (control == FCurrentSelective || item->ColorNode == TNodeColorMode::ncmSelected)) {
      item->ColorNode = TNodeColorMode::ncmNormal;
      SelectControl(nullptr, TBaseMode::bmMove);
    }
  }
  // Cleared on every path, so that a later size change that is no new drawing does not deselect
  // the control.
  FIsStartNewSelDraw = false;
}

void TOverlayInput::SelectControl(IOverlayControl* control, TBaseMode mode) {
  if (FCurrentSelective && control && control != FCurrentSelective) {
    if (TItems* previous = ItemOf(FCurrentSelective)) {
      previous->ColorNode = TNodeColorMode::ncmNormal;
      FCurrentSelective->ChangeColorNodes(TNodeColorMode::ncmNormal);
    } else {
      FCurrentSelective = nullptr;
    }
  }
  // Null clears only the pointer. The old control's entry and handle colours stay as they are, so
  // KeyDown and CloseSelective reset them themselves.
  if (!control) {
    FCurrentSelective = nullptr;
    return;
  }
  TItems* item = ItemOf(control);
  if (!item) item = &AddAttach(control);
  item->ColorNode =
      mode == TBaseMode::bmMove ? TNodeColorMode::ncmNormal : TNodeColorMode::ncmSelected;
  FCurrentSelective = control;
  FCurrentMode = mode;
}

void TOverlayInput::CloseSelective() {
  TItems* item = ItemOf(FSetSelective);
  if (!item) return;
  // With this false, a later empty drawing hides the selection instead of bringing the closed
  // bounds back.
  item->FVisible = false;
  item->ColorNode = TNodeColorMode::ncmNormal;
  FSetSelective->ChangeColorNodes(TNodeColorMode::ncmNormal);
  if (FCurrentSelective == FSetSelective) FCurrentSelective = nullptr;
  FSetSelective->SetControlVisible(false);
}

// --- press, drag, release

std::pair<TPoint, TPoint> TOverlayInput::AreaCorners(TPoint press, TPoint cursor) const {
  if (FDrawingTool != TEnumDrawingControl::edcSelective && !IsShapeTool(FDrawingTool))
    return {press, cursor};
  return DragCorners(press, cursor);
}

void TOverlayInput::Press(TPoint client, TPoint parent) {
  // A copy, so that changing DrawControl during a drag does not alter how Drag and Release treat
  // this drawing.
  FDrawingTool = DrawControl;
  FPress = client;
  FPressParent = parent;
  // Set even if no control results, for instance when the factory returns null; Drag and Release
  // therefore test the pointers as well.
  FGoDraw = true;
  if (DrawControl != TEnumDrawingControl::edcSelective) return PressObject(parent);
  if (!FSetSelective) return;
  FDrawingControl = FSetSelective;
  FIsStartNewSelDraw = true;
  ForgetFoundedWindow();
  if (FSetSelective->NodeColors() == TNodeColorMode::ncmSelected)
    FSetSelective->ChangeColorNodes(TNodeColorMode::ncmNormal);
  if (OnSelectiveStartSizing) OnSelectiveStartSizing(FSetSelective);
  FSetSelective->SetControlBounds(TRect::Bounds(parent.X, parent.Y, 0, 0));
  FSetSelective->SetControlVisible(true);
}

void TOverlayInput::PressObject(TPoint at) {
  const TEnumDrawingControl tool = DrawControl;
  const uint32_t first = FirstColor ? FirstColor() : 0;
  const uint32_t second = SecondColor ? SecondColor() : 0;
  const TDrawObjectSetup setup =
      DrawObjectSetup(tool, LineWidth, MarkerWidth, first, second, SetNumberValue);
  IDrawObject* object = FFactory.CreateDrawObject(tool, setup);
  if (!object) return;
  // The setup already took the old value: a start of 1 puts 1 in this circle and 2 in the next. A
  // null object uses up no number.
  if (tool == TEnumDrawingControl::edcNumbers) ++SetNumberValue;
  // Listed and made current before the calls below, because a text dialog can deliver the release
  // while GetText is still running.
  FDrawingElement.push_back(object);
  FDrawingControl = FDrawingObject = object;
  object->StartSizing();
  object->SetControlBounds(NewObjectBounds(tool, at));
  object->StartFreeHand(at);
  object->SetControlVisible(true);
  // Modal: the release is handled inside the dialog's loop.
  if (tool == TEnumDrawingControl::edcText) object->GetText();
}

void TOverlayInput::Drag(TPoint parent) {
  if (!FGoDraw || !FDrawingControl) return;
  if (FDrawingControl == FSetSelective) {
    const auto [from, to] = AreaCorners(FPress, parent);
    FSetSelective->MouseDraw(from.X, from.Y, to.X, to.Y);
    return;
  }
  // These two keep the place and size that the press gave them.
  if (FDrawingTool == TEnumDrawingControl::edcText ||
      FDrawingTool == TEnumDrawingControl::edcNumbers)
    return;
  const auto [from, to] = AreaCorners(FPressParent, parent);
  if (FDrawingObject) FDrawingObject->DragTo(from, to);
}

void TOverlayInput::Release(TPoint parentCursor) {
  if (!FGoDraw) return;
  // Cleared before any listener runs, so a second release arriving from inside one returns at
  // once.
  FGoDraw = false;
  // Its destructor clears both pointers on each return below, but only after the listeners have
  // run.
  struct TClear {
    TOverlayInput& Input;
    ~TClear() { Input.FDrawingControl = Input.FDrawingObject = nullptr; }
  } clear{*this};
  if (!FDrawingControl) return;
  if (FDrawingControl == FSetSelective) {
    UpdatedSettingControlSize(FSetSelective);
    if (OnSelectiveEndSizing) OnSelectiveEndSizing(FSetSelective);
    return;
  }
  IDrawObject* object = FDrawingObject;
  if (!object) return;
  if (DropsDrawing(FDrawingTool, FPressParent, parentCursor)) {
    // Forgotten first, so that no list or pointer still names the object when it is freed.
    ForgetControl(object);
    object->FreeObject();
    if (OnControlEndSizing) OnControlEndSizing(nullptr);
    return;
  }
  object->EndSizing();
  // The object may go meanwhile (a stroke that drew nothing): it forgets itself.
  if (FDrawingObject) object->EndFreeHand();
}

// --- keys and snapping

void TOverlayInput::KeyDown(uint16_t key, unsigned shift) {
  // With nothing selected for editing, keys only start or stop the snapping.
  if (!FCurrentSelective) {
    FIsShiftPressed = shift == kShiftBit;
    // Another key with Shift (Ctrl on the way to Ctrl+Shift+C) ends the snapping.
    if (!FIsShiftPressed) return FTimer.SetEnabled(false);
    // A held Shift repeats its key-down; testing the timer keeps the repeats from starting the
    // wait over.
    if (!FTimer.Enabled()) {
      FLockProcessMouse = false;
      const TItems* selection = ItemOf(FSetSelective);
      // Only a visible selection made by hand is worth the wait of 30 ticks, about 300 ms. With
      // none, or one that was snapped, the first tick snaps.
      FSnapWait = selection && selection->FVisible && !FSelectionSnapped ? kSnapDelayTicks : 0;
      FTimer.SetEnabled(true);
    }
    return;
  }
  IOverlayControl* c = FCurrentSelective;
  // Escape only ends the keyboard editing; the control keeps its bounds and stays visible.
  if (key == kKeyEscape) {
    if (TItems* item = ItemOf(c)) item->ColorNode = TNodeColorMode::ncmNormal;
    c->ChangeColorNodes(TNodeColorMode::ncmNormal);
    FCurrentSelective = nullptr;
    return;
  }
  const bool moves = FCurrentMode == TBaseMode::bmMove || FCurrentMode == TBaseMode::bmAll;
  const bool sizes = FCurrentMode == TBaseMode::bmSize || FCurrentMode == TBaseMode::bmAll;
  TRect r = c->ControlBounds();
  int left = r.Left, top = r.Top, width = r.Width(), height = r.Height();
  bool handled = true;
  if (moves && shift == 0) {
    switch (key) {
      case kKeyLeft:
        --left;
        break;
      case kKeyUp:
        --top;
        break;
      case kKeyRight:
        ++left;
        break;
      case kKeyDown:
        ++top;
        break;
      default:
        handled = false;
    }
  } else if (sizes && shift == kShiftBit) {
    // Growing takes two pixels a step, shrinking one.
    switch (key) {
      case kKeyLeft:
        // Left and top stay fixed, so the right edge moves. The floor of 1 keeps the bounds from
        // becoming empty.
        width = std::max(width - 1, 1);
        break;
      case kKeyUp:
        height = std::max(height - 1, 1);
        break;
      case kKeyRight:
        width += 2;
        break;
      case kKeyDown:
        height += 2;
        break;
      default:
        handled = false;
    }
  } else {
    handled = false;
  }
  if (!handled) return;
  c->SetControlBounds(TRect::Bounds(left, top, width, height));
  // Bounds are read back because the control may have adjusted those it was given.
  if (TItems* item = ItemOf(c)) Remember(*item, c->ControlBounds());
  // A nudged selection counts as handmade again, so the next Shift waits before replacing it.
  if (c == FSetSelective) FSelectionSnapped = false;
}

// Takes no key, so the release of any key stops the snapping, not just that of Shift.
void TOverlayInput::KeyUp() {
  FIsShiftPressed = false;
  FTimer.SetEnabled(false);
}

void TOverlayInput::SnapTick() {
  if (FLockProcessMouse || !FIsShiftPressed) return;
  // A wait of 30 uses up 30 ticks, and the 31st snaps.
  if (FSnapWait > 0) {
    --FSnapWait;
    return;
  }
  // Keeps out a tick that arrives while a handler called from ProcessMouseProc is still running;
  // the destructor unlocks on every way out.
  FLockProcessMouse = true;
  struct TUnlock {
    bool& Lock;
    ~TUnlock() { Lock = false; }
  } unlock{FLockProcessMouse};
  ProcessMouseProc();
}

void TOverlayInput::ProcessMouseProc() {
  if (!FSetSelective) return;
  const TWindowProps& windows = FSnap.Windows();
  const int found = FindWindowAt(windows, FSnap.CursorPos());
  // Over no window the selection stays where it was and only the text is forgotten.
  if (found < 0) {
    FFoundedWindowText.clear();
    return;
  }
  const TWindowProp& window = windows[found];
  FFoundedWindowText = window.WinText;
  const TPoint topLeft = FSnap.ScreenToParent({window.WinRect.Left, window.WinRect.Top});
  const TPoint bottomRight = FSnap.ScreenToParent({window.WinRect.Right, window.WinRect.Bottom});
  FSetSelective->SetControlBounds({topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y});
  // Around both updates, so that they record the selection as snapped and the next Shift can move
  // it without a wait.
  FSnapping = true;
  UpdatedSettingControlPoint(FSetSelective);
  UpdatedSettingControlSize(FSetSelective);
  FSnapping = false;
  FSetSelective->SetControlVisible(true);
  if (OnFindedWindow) OnFindedWindow();
}

// Values other than 0 and 1 change nothing.
void TOverlayInput::SelectionZOrder(uintptr_t front) {
  if (!FSetSelective) return;
  if (front == 0)
    FSetSelective->SendSelectionToBack();
  else if (front == 1)
    FSetSelective->BringSelectionToFront();
}

// --- objects

void TOverlayInput::ForgetControl(IOverlayControl* control) {
  if (!control) return;
  std::erase_if(FDrawingElement, [control](IDrawObject* o) { return o == control; });
  std::erase_if(FItems, [control](const TItems& item) { return item.Item == control; });
  if (FDrawingControl == control) FDrawingControl = FDrawingObject = nullptr;
  // Every object that goes leaves nothing selected.
  SelectControl(nullptr, TBaseMode::bmMove);
}

void TOverlayInput::UndoElements() {
  if (FDrawingElement.empty()) return;
  IDrawObject* newest = FDrawingElement.back();
  ForgetControl(newest);
  newest->FreeObject();
}

// Goes from the newest to the oldest and ends because ForgetControl shortens the list in each
// round.
void TOverlayInput::FreeAllElements() {
  while (!FDrawingElement.empty()) UndoElements();
}

}  // namespace qv
