#pragma once
// The GIF codec's place on the platform: module start, and GIF data on the clipboard.

#include <windows.h>

#include "recording/gif/gif_image.h"

namespace qv {

// Once per process, however often called: registers the clipboard format "GIF Image", reads
// whether the display is paletted, makes GIF text use the system's ANSI code page, and lets a
// synchronous painter's wait dispatch the thread's messages.
void GIFImageModuleStart();
// The registered clipboard format (0 before the module started).
UINT GIFClipboardFormat();

// Puts the whole GIF file on the clipboard, which the caller has opened and owns, under the
// registered format. Nothing for an empty image.
void PutGIFDataOnClipboard(TGIFImage& image);

}  // namespace qv
