#pragma once
// The windowless control that owns a 32-bit picture and paints it unscaled and
// opaque at its top-left corner; the base of the dashed edges and the selection.

#include <windows.h>

#include "platform/graphics/dib_section_win.h"
#include "platform/ui/controls_win.h"

namespace qv {

class TBaseGraphicControl : public TControl {
 public:
  explicit TBaseGraphicControl(TComponent* owner);
  std::string ClassName() const override { return "TBaseGraphicControl"; }

  TDibSection& Picture() { return FPicture; }

 protected:
  void PaintControl(HDC dc) override;
  bool Drawing() const { return FDrawing; }

 private:
  TDibSection FPicture;
  bool FDrawing = false;
};

}  // namespace qv
