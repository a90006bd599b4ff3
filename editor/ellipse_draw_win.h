#pragma once
// The ellipse object: an anti-aliased outline whose whole stroke stays inside its
// bounds (dmDraw) or a filled ellipse (dmFill), resized by its eight handles.

#include "editor/draw_objects_win.h"

namespace qv {

class TEllipseDraw : public TBaseDrawTool {
 public:
  explicit TEllipseDraw(TComponent* owner);
  std::string ClassName() const override { return "TEllipseDraw"; }

 private:
  void Draw();
};

}  // namespace qv
