#pragma once
// The GIF capture screen's mouse catcher: a window over the selection that the eye
// cannot see (alpha 1) but the mouse hits, so that the see-through selection can be
// moved and sized; it passes the presses and moves on to the selector.

#include "platform/ui/forms_win.h"

namespace qv {

class TAlphaZeroForm : public TForm {
 public:
  explicit TAlphaZeroForm(TComponent* owner);
  ~TAlphaZeroForm() override;
  std::string ClassName() const override { return "TAlphaZeroForm"; }

  TControl* AreaSelector() const { return FAreaSelector; }
  void SetAreaSelector(TControl* selector) { FAreaSelector = selector; }

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  TControl* FAreaSelector = nullptr;
};

// The catcher of the open capture screen, null when none.
extern TAlphaZeroForm* AlphaZeroForm;

}  // namespace qv
