#pragma once
// A windowed container that scrolls its children vertically: the range is the
// extent of its visible children, the bar shows only when they do not fit, and
// there is never a horizontal bar.

#include "platform/ui/controls_win.h"

namespace qv {

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner);
  std::string ClassName() const override { return "TScrollBox"; }

  // How far the content is scrolled up, in pixels; kept within 0..range-page.
  int ScrollPosition() const { return FPosition; }
  void SetScrollPosition(int position);
  // The content's height: the lowest bottom edge of a visible child, unscrolled.
  int ScrollRange() const { return FRange; }
  // The vertical bar is visible (the content is higher than the box).
  bool ScrollBarShown() const;

  int Increment = 8;     // one arrow click
  bool Tracking = true;  // the content follows the thumb while it is dragged

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void WndProc(TMessage& message) override;
  void BoundsChanged() override;
  void ChildBoundsChanged(TControl* child) override;

 private:
  void UpdateScrollBar();
  void WMVScroll(WORD code);
  int MaxPosition() const;

  int FPosition = 0;
  int FRange = 0;
  bool FShifting = false;  // moving the children: their own notices change nothing
};

}  // namespace qv
