#pragma once
// A label whose text wraps at word breaks inside its fixed bounds, for the update
// windows' longer texts.

#include "platform/ui/std_controls_win.h"

namespace qv {

class TWordWrapLabel : public TLabel {
 public:
  explicit TWordWrapLabel(TComponent* owner);
  std::string ClassName() const override { return "TLabel"; }

 protected:
  void PaintControl(HDC dc) override;

 private:
  TFontHandle FWrapFont;
  TFont FWrapFontFor;
};

}  // namespace qv
