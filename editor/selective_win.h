#pragma once
// The selection rectangle of the screenshot editor: it shows the undimmed capture
// of its own area inside a dashed border with eight handles, is drawn, moved and
// resized with the mouse, and reports every bounds change.

#include <memory>

#include "editor/overlay_input.h"
#include "widgets/base_graphic_control_win.h"
#include "widgets/line_space_win.h"
#include "widgets/sizer_comp_win.h"

namespace qv {

class TAttachControl;

class TSelective : public TBaseGraphicControl, public ISelection {
 public:
  explicit TSelective(TComponent* owner);
  ~TSelective() override;
  std::string ClassName() const override { return "TSelective"; }

  // The capture it shows (not owned; it must outlive the selection or be replaced).
  void SetBitmap(const TDibSection* source);
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetParent(TWinControl* parent) override;
  // The rectangle spanned by the press point and the cursor.
  void MouseDraw(int x1, int y1, int x2, int y2) override;
  void CornerBringToFront();
  // Tell the overlay to remember the position / the size.
  void UpdateSettingControlPoint();
  void UpdateSettingControlSize();
  void ChangeColorNodes(TNodeColorMode mode) override;

  TRect ControlBounds() const override { return BoundsRect(); }
  void SetControlBounds(const TRect& r) override {
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
  }
  void SetControlVisible(bool visible) override { SetVisible(visible); }
  TNodeColorMode NodeColors() const override { return FSizer->NodeColorMode; }
  void SendSelectionToBack() override;
  void BringSelectionToFront() override;

  TSizerComp& SizerObject() { return *FSizer; }
  TLineSpace *LB, *RB, *TB, *BB;
  bool KeyFollow = true;
  TAttachControl* OwnerAttachControl = nullptr;

  TNotifyEvent OnStartSizing, OnEndSizing, OnStartMoving, OnEndMoving;
  TOnSizePosChanged OnSizePosChanged;
  TOnVisibleChanged OnVisible;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;

 protected:
  void PaintControl(HDC dc) override;
  // Moving or resizing shows the same capture pixels where old and new overlap:
  // only the strips that changed are painted again.
  void InvalidateBoundsChange(const TRect& oldBounds) override;

 private:
  const TDibSection* FSourceBmp = nullptr;
  std::unique_ptr<TSizerComp> FSizer;
};

}  // namespace qv
