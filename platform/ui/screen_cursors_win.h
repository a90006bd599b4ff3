#pragma once
// The screen's list of cursors by index, as the platform's Screen.Cursors keeps
// them: a module registers a cursor of its own under an index for its controls.

#include <windows.h>

namespace qv {

// Null removes the index. The list does not own the cursor: whoever registers it
// destroys it, after removing it.
void SetScreenCursor(int index, HCURSOR cursor);
// Null for an index nobody registered.
HCURSOR ScreenCursor(int index);

}  // namespace qv
