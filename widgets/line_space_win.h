#pragma once
// One dashed edge of a movable rectangle: a 1-pixel line of 4-pixel black and
// white dashes along its top row (TopDraw) or its left column (LeftDraw).

#include <array>

#include "widgets/base_graphic_control_win.h"

namespace qv {

class TLineSpace : public TBaseGraphicControl {
 public:
  explicit TLineSpace(TComponent* owner);
  std::string ClassName() const override { return "TLineSpace"; }

  bool TopDraw() const { return FTopDraw; }
  void SetTopDraw(bool value);
  bool LeftDraw() const { return FLeftDraw; }
  void SetLeftDraw(bool value);

  void SetBounds(int left, int top, int width, int height) override;

 private:
  void DrawDashes();

  bool FTopDraw = false;
  bool FLeftDraw = false;
};

// A hidden edge named `name`: a left or right edge (`vertical`) or a top or bottom one.
TLineSpace* MakeEdge(TComponent* owner, const char* name, bool vertical);
// Puts the left, right, top and bottom edges around `area` (their parent's coordinates),
// within the parent's client area when there is a parent.
void PlaceEdges(const std::array<TLineSpace*, 4>& edges, const TRect& area,
                const TWinControl* parent);

}  // namespace qv
