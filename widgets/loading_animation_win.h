#pragma once
// The busy picture of the program's windows: dots running round a circle, drawn
// to the control's size, while something runs that has no progress to show.

#include "platform/ui/controls_win.h"
#include "platform/ui/timer_win.h"

namespace qv {

class TLoadingAnimation : public TControl {
 public:
  explicit TLoadingAnimation(TComponent* owner);
  std::string ClassName() const override { return "TLoadingAnimation"; }
  bool Animate() const { return FTimer->Enabled(); }
  void SetAnimate(bool animate);

 protected:
  void PaintControl(HDC dc) override;

 private:
  TTimer* FTimer;
  int FStep = 0;
};

}  // namespace qv
