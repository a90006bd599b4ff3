#include "editor/control_popup_menu.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The visible items as a string of the menu's order: B(ring), S(end), D(elete),
// O(pacity), U(se colours), N(ew colour), K (border), T(hickness), E(dit text).
std::string Shown(TEnumDrawingControl tool) {
  const TMenuItemSet set = VisibleMenuItems(tool);
  std::string out;
  for (size_t i = 0; i < kMenuItemCount; ++i)
    if (set[i]) out += "BSDOUNKTE"[i];
  return out;
}

TEST(VisibleMenuItems, EachToolShowsItsCommands) {
  using enum TEnumDrawingControl;
  const struct {
    TEnumDrawingControl tool;
    const char* shown;
  } cases[] = {
      {edcLine, "BSDUNT"},    {edcArrowLine, "BSDUNT"},    {edcRectangle, "BSDUNT"},
      {edcEllipse, "BSDUNT"}, {edcFillRectangle, "BSDUN"}, {edcFillEllipse, "BSDUN"},
      {edcMarker, "BSD"},     {edcRandomLine, "BSD"},      {edcText, "BSDUNE"},
      {edcNumbers, "BSDUK"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.tool), c.shown) << static_cast<int>(c.tool);
}

}  // namespace
}  // namespace qv
