#pragma once
// Where the upload window of a screenshot goes: the primary monitor's bottom-right
// corner, 15 pixels in and clear of a taskbar on the right or at the bottom.

#include <optional>

#include "app/shell_operations.h"
#include "platform/ui/geometry.h"

namespace qv {

// A picture of the upload format, or a GIF that goes as "image/gif".
enum class TUploadType { utPreDefined, utGIF };

// The top-left of a formWidth x formHeight window on a primary monitor of
// screenWidth x screenHeight; no taskbar found: none to avoid.
TPoint UploadWindowPlacement(const std::optional<TTaskbarInfo>& taskbar, int screenWidth,
                             int screenHeight, int formWidth, int formHeight);

}  // namespace qv
