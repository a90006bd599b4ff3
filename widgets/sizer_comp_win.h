#pragma once
// A movable, resizable rectangle's machinery: eight round 14 x 14 handles
// (TSizerElement) on the owner's parent at its corners and edge middles, the
// resize by a handle and the body drag that the owner's mouse handlers start.

#include <array>

#include "platform/ui/message.h"
#include "widgets/ex_alpha_controls_win.h"
#include "widgets/sizer_comp.h"

namespace qv {

using TOnVisibleChanged = std::function<void(TObject* sender, bool senderVisible)>;
// Fired after every bounds change of a movable rectangle.
using TOnSizePosChanged = std::function<void(TSize size, TPoint pos)>;

class TSizerElement : public TExAlphaControls {
 public:
  explicit TSizerElement(TComponent* owner);
  std::string ClassName() const override { return "TSizerElement"; }

  TNodeColorMode GetMode() const { return FGetMode; }
  void SetNormalMode();
  void SetSelectedMode();
  std::string Cross;
  int Index = 0;

 private:
  TNodeColorMode FGetMode = TNodeColorMode::ncmNormal;
};

class TSizerComp : public TObject {
 public:
  // Creates the handles as components of `owner`, which must have a parent by the
  // time they are placed.
  explicit TSizerComp(TControl* owner);
  ~TSizerComp() override;
  TSizerComp(const TSizerComp&) = delete;
  TSizerComp& operator=(const TSizerComp&) = delete;

  bool EnableMove = true;
  bool EnableSize = true;
  bool NowMoving() const { return FDragEnabled; }
  bool Sizing() const { return FStartSizing; }
  bool VisiblePoints = true;
  TNodeColorMode NodeColorMode = TNodeColorMode::ncmNormal;

  TNotifyEvent OnStartSizing, OnEndSizing, OnStartMoving, OnEndMoving;
  TOnVisibleChanged OnVisible;
  // A press of any button on a handle, also where the handles do not size (a
  // line's ends); only a left press starts a resize.
  std::function<void(TSizerElement* node, TMouseButton button, TShiftState shift, int x, int y)>
      OnPointDown;
  // The pointer entered or left a handle (the hovered control has already changed
  // when it left), or a handle was clicked.
  std::function<void(TSizerElement*node)> OnPointEnter, OnPointLeave, OnPointClick;
  bool OwnsNode(const TControl* control) const;
  // Where a body drag may put the owner's top-left, asked at each step; unset: anywhere.
  std::function<TPoint(TPoint to)> OnLimitMove;

  void SetPointsXY();
  void SetPointsParent();
  void ShowNodes();
  void HideNodes();
  void VisibleChanged(bool visible);
  void ChangeColorNodes(TNodeColorMode mode);
  void NodeBringToFront();
  void NodeSendToBack();
  TSizerElement* GetFNode(int index) const;

  void StartMove();
  void RunMove();
  void EndMove();

 private:
  void NodeDown(TSizerElement* node, TMouseButton button, TShiftState shift, int x, int y);
  void NodeDrag(TSizerElement* node);
  void OnMessage(TMsg& msg, bool& handled);

  TControl* FOwner;
  std::array<TSizerElement*, kNodeCount> FPoints{};
  bool FStartSizing = false;
  bool FDragEnabled = false;
  TSizerElement* FSenderSizer = nullptr;
  // The owner's bounds and the pointer (its parent's coordinates) at the press on a node.
  TRect FAtPress;
  TPoint FPress;
  TPoint FPointFirst;
};

}  // namespace qv
