#pragma once
// Lists the top-level windows a selection can snap to.

#include "platform/ui/snap_windows.h"

namespace qv {

// The top-level windows a selection can snap to, topmost first, cut to `area`
// (screen coordinates). Our own windows are left out, and no window is sent a
// message, so a hung one cannot stall the caller.
void ListSnapWindows(const TRect& area, TWindowProps& list);

}  // namespace qv
