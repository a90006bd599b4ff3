#pragma once
// The top-level windows offered for snapping a selection, topmost first, as the
// last capture listed them (screen coordinates, cut to what can be snapped).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace qv {

struct TWindowProp {
  TRect WinRect;
  std::string WinText;   // at most 254 characters
  std::string WinClass;  // at most 24 characters
  uintptr_t WinHwnd = 0;
};
using TWindowProps = std::vector<TWindowProp>;

// Main thread only.
extern TWindowProps WindowList;

}  // namespace qv
