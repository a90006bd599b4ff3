#pragma once
// Window captures and image files on the platform's bitmap type.

#include <windows.h>

#include <string>

#include "platform/graphics/dib_section_win.h"

namespace qv {

// The window's pixels, frame included, as opaque pixels in `bitmap` (resized to the
// window). Throws EOSError for a window that does not exist.
void CaptureWindow(HWND window, TDibSection& bitmap);

// A unique name in `folder` (created when missing) for the save format, and the
// bitmap saved there through GDI+; returns the name.
std::string MakeImageFileName(const TDibSection& bitmap, int saveIndex, const std::string& folder,
                              const std::string& separator, const std::string& name);

}  // namespace qv
