#pragma once
// The annotation object's context menu as data: its nine items in menu order with
// their names (the language file's keys) and Turkish captions, and which of them
// each tool shows.

#include <array>
#include <string_view>

#include "editor/attach_control.h"

namespace qv {

enum class TEnumMenuItem {
  emiBringToFront,
  emiSendToBack,
  emiDeleteControl,
  emiSetOpacityValue,
  emiUseDefaultColor,
  emiSetNewColor,
  emiSetBorderColor,
  emiSetLineWidth,
  emiEditText
};
inline constexpr size_t kMenuItemCount = 9;

struct TMenuItemText {
  std::string_view Name;
  std::string_view Caption;
};
extern const std::array<TMenuItemText, kMenuItemCount> ControlMenuItems;

using TMenuItemSet = std::array<bool, kMenuItemCount>;
// The items an object of the tool offers; the others are hidden when it is made.
TMenuItemSet VisibleMenuItems(TEnumDrawingControl tool);

}  // namespace qv
