#pragma once
// The rectangle object: an outline inside its bounds (dmDraw) or a filled
// rectangle (dmFill), sized by the drag and resized by its eight handles.

#include "editor/draw_objects_win.h"

namespace qv {

class TRectangleDraw : public TBaseDrawTool {
 public:
  explicit TRectangleDraw(TComponent* owner);
  std::string ClassName() const override { return "TRectangleDraw"; }

 private:
  void Draw();
};

}  // namespace qv
