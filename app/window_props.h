#pragma once
// The top-level windows offered for snapping a selection, as the last capture
// listed them.

#include "platform/ui/snap_windows.h"

namespace qv {

// Main thread only.
extern TWindowProps WindowList;

}  // namespace qv
