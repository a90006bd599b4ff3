/*
 * Puts eight round handles around an owner control and turns mouse input into new bounds for it.
 * NodeDown starts a resize and records where it began; the message handler then passes mouse moves
 * to NodeDrag until the left button is released. A move of the whole owner is driven by the
 * caller: StartMove, RunMove for each step, then EndMove. The drags set only the owner's bounds,
 * and SetPointsXY is what puts the handles at them.
 */
#include "widgets/sizer_comp_win.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/ui/message_handlers.h"

namespace qv {

namespace {

// Indexed by node number. Opposite nodes stretch along the same line and so share a cursor.
constexpr TCursor kNodeCursors[kNodeCount] = {
    TCursor::crSizeNWSE, TCursor::crSizeNS,   TCursor::crSizeNESW, TCursor::crSizeWE,
    TCursor::crSizeWE,   TCursor::crSizeNESW, TCursor::crSizeNS,   TCursor::crSizeNWSE};

TPoint CursorPos() {
  return MessageCursorPos();
}

}  // namespace

// --- TSizerElement

TSizerElement::TSizerElement(TComponent* owner) : TExAlphaControls(owner) {
  SetBounds(0, 0, kNodeSize, kNodeSize);
  SetActiveBorder(true);
  SetBorderWidth(2.0f);
  SetBoxStyle(TBoxStyle::bsCircle);
  SetActiveMouseOver(true);
  SetBorderColor(clBlack);
  SetNormalMode();
}

// The two modes differ only in these colours and FGetMode; size, border and shape stay as the
// constructor set them.
void TSizerElement::SetNormalMode() {
  FGetMode = TNodeColorMode::ncmNormal;
  SetLeaveColor(0xECCC77);
  SetEndLeaveColor(0xC6971C);
  SetEnterColor(0xFFFFFF);
  SetEndEnterColor(0xEFD58D);
}

void TSizerElement::SetSelectedMode() {
  FGetMode = TNodeColorMode::ncmSelected;
  SetLeaveColor(0x3C3CFF);
  SetEndLeaveColor(0x1111FF);
  SetEnterColor(0xFFFFFF);
  SetEndEnterColor(0x2D2DFF);
}

// --- TSizerComp

TSizerComp::TSizerComp(TControl* owner) : FOwner(owner) {
  AddMessageHandlers({MessageEventOf(this, &TSizerComp::OnMessage)});
  for (int i = 0; i < kNodeCount; ++i) {
    // The owner control becomes the component owner of the nodes, and the destructor below does
    // not delete them.
    auto* node = new TSizerElement(owner);
    node->SetName("P" + std::to_string(i));
    node->Index = i;
    node->Cross = NodeCross(i);
    node->SetCursor(kNodeCursors[i]);
    node->OnMouseDown = [this, node](TObject*, TMouseButton button, TShiftState shift, int x,
                                     int y) { NodeDown(node, button, shift, x, y); };
    node->OnMouseEnter = [this, node](TObject*) {
      if (OnPointEnter) OnPointEnter(node);
    };
    node->OnMouseLeave = [this, node](TObject*) {
      if (OnPointLeave) OnPointLeave(node);
    };
    node->OnClick = [this, node](TObject*) {
      if (OnPointClick) OnPointClick(node);
    };
    FPoints[i] = node;
  }
}

TSizerComp::~TSizerComp() {
  // The handler calls into this object, so it has to go first; it is named by the same pointer it
  // was added with.
  RemoveMessageHandler(TMessageEvent{this, {}});
}

TSizerElement* TSizerComp::GetFNode(int index) const {
  return index >= 0 && index < kNodeCount ? FPoints[index] : nullptr;
}

void TSizerComp::SetPointsXY() {
  const TRect owner = FOwner->BoundsRect();
  for (TSizerElement* node : FPoints) {
    // Nodes and owner share a parent, so the owner's bounds need no conversion. A node 14 wide
    // centred on column 100 starts at 93.
    const TPoint p = NodeTopLeft(node->Index, owner, node->Width(), node->Height());
    node->SetBounds(p.X, p.Y, node->Width(), node->Height());
  }
}

void TSizerComp::SetPointsParent() {
  if (!FOwner) throw std::logic_error("Önce owner set edin.");
  // Siblings of the owner, not children, so that the outer half of a handle is not clipped at the
  // owner's edge. This has to be repeated if the owner gets another parent.
  for (TSizerElement* node : FPoints) node->SetParent(FOwner->Parent());
}

void TSizerComp::ShowNodes() {
  for (TSizerElement* node : FPoints) node->Show();
  VisiblePoints = true;
}

void TSizerComp::HideNodes() {
  for (TSizerElement* node : FPoints) node->Hide();
  VisiblePoints = false;
}

// Unlike ShowNodes and HideNodes, this also repaints the owner when showing and reports through
// OnVisible.
void TSizerComp::VisibleChanged(bool visible) {
  for (TSizerElement* node : FPoints) node->SetVisible(visible);
  VisiblePoints = visible;
  if (visible) FOwner->Invalidate();
  if (OnVisible) OnVisible(FOwner, visible);
}

void TSizerComp::ChangeColorNodes(TNodeColorMode mode) {
  NodeColorMode = mode;
  for (TSizerElement* node : FPoints) {
    if (mode == TNodeColorMode::ncmNormal)
      node->SetNormalMode();
    else
      node->SetSelectedMode();
  }
}

void TSizerComp::NodeBringToFront() {
  for (TSizerElement* node : FPoints) node->BringToFront();
}

void TSizerComp::NodeSendToBack() {
  for (TSizerElement* node : FPoints) node->SendToBack();
}

bool TSizerComp::OwnsNode(const TControl* control) const {
  return control && std::find(FPoints.begin(), FPoints.end(), control) != FPoints.end();
}

void TSizerComp::NodeDown(TSizerElement* node, TMouseButton button, TShiftState shift, int x,
                          int y) {
  if (OnPointDown) OnPointDown(node, button, shift, x, y);
  // OnPointDown has already fired for any button; only the left one starts a resize, and only
  // while EnableSize is set.
  if (button != TMouseButton::mbLeft || !EnableSize) return;
  FStartSizing = true;
  if (OnStartSizing) OnStartSizing(FOwner);
  FSenderSizer = node;
  // Each later move is worked out from these bounds, not from the last step, so a drag that
  // crosses the anchor and returns ends up right again.
  FAtPress = FOwner->BoundsRect();
  // The press's own position: the message position may still be an earlier one's.
  FPress = {node->Left() + x, node->Top() + y};
}

void TSizerComp::NodeDrag(TSizerElement* node) {
  if (!FStartSizing || !EnableSize || !node || !FOwner->Parent()) return;
  // Brought from screen to parent coordinates, the ones FPress and FAtPress are in.
  const TPoint cursor = FOwner->Parent()->ScreenToClient(CursorPos());
  const TRect r = NodeDragBounds(node->Index, FAtPress, FPress, cursor);
  FOwner->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TSizerComp::OnMessage(TMsg& msg, bool&) {
  if (!FStartSizing) return;
  // The handle hides while it is dragged, so the drag follows the pointer itself.
  if (msg.Message == WM_MOUSEMOVE) {
    NodeDrag(FSenderSizer);
    return;
  }
  if (msg.Message != WM_LBUTTONUP) return;
  // The state is cleared before the event, so that its handler finds the resize finished.
  FStartSizing = false;
  FSenderSizer = nullptr;
  if (OnEndSizing) OnEndSizing(FOwner);
}

void TSizerComp::StartMove() {
  if (!EnableMove) return;
  FPointFirst = CursorPos();
  FDragEnabled = true;
  if (OnStartMoving) OnStartMoving(FOwner);
}

void TSizerComp::RunMove() {
  // A step without a StartMove before it does nothing.
  if (!EnableMove || !FDragEnabled) return;
  const TPoint last = CursorPos();
  TPoint p = BodyMoveStep({FOwner->Left(), FOwner->Top()}, FPointFirst, last);
  // The limit gets the wanted position and its answer is used as it is.
  if (OnLimitMove) p = OnLimitMove(p);
  // One move: each move repositions and repaints the edges and nodes.
  FOwner->SetBounds(p.X, p.Y, FOwner->Width(), FOwner->Height());
  // Steps are relative: a pointer going from 100 to 105 moves the owner by 5, and the next step
  // counts from 105. This happens even if OnLimitMove held the owner back, so it follows at once
  // when the pointer turns round.
  FPointFirst = last;
}

void TSizerComp::EndMove() {
  FDragEnabled = false;
  // Fires even if no move was started.
  if (OnEndMoving) OnEndMoving(FOwner);
}

}  // namespace qv
