#pragma once
// Window captures and image files on the platform's bitmap type; encoded bytes to a
// file, and the WebP save through the external encoder.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/dib_section_win.h"

namespace qv {

// The window's pixels, frame included, as opaque pixels in `bitmap` (resized to the
// window). Throws EOSError for a window that does not exist.
void CaptureWindow(HWND window, TDibSection& bitmap);

// A unique name in `folder` (created when missing) for the save format, and the
// bitmap saved there through GDI+; returns the name.
std::string MakeImageFileName(const TDibSection& bitmap, int saveIndex, const std::string& folder,
                              const std::string& separator, const std::string& name);

// Writes the whole file, or throws EOSError and leaves the file as it was before:
// the bytes go to a file beside it that replaces it only once complete.
void WriteFileBytes(const std::string& fileName, const std::vector<uint8_t>& bytes);

// A unique Qvarlix_<n>.png name in the program's temporary folder.
std::string TempPngName();

// The WebP save: cwebp.exe of the program's folder is looked for before anything is
// written ("cwebp.exe file not found"), `writePng` writes the picture as a temporary
// PNG and returns its name, the encoder converts it, and the PNG goes on every path.
void SaveAsWebP(const std::function<std::string()>& writePng, const std::string& webpFile);

}  // namespace qv
