#pragma once
// GIF images from the clipboard and from resources.

#include <windows.h>

#include <string>

#include "recording/gif/gif_image.h"

namespace qv {

// Reads the clipboard data of AFormat into Image; when AData is null the data is taken from
// the clipboard, which the caller has opened. The registered "GIF Image" format holds a whole
// GIF file; CF_BITMAP a bitmap that becomes the one frame. Any other format, or no data,
// raises "Unsupported clipboard format". APalette is not needed for either.
void LoadFromClipboardFormat(TGIFImage& image, UINT aFormat, HANDLE aData, HPALETTE aPalette);

// Loads the GIF file held by the RT_RCDATA resource ResName of the module Instance; a module
// without it raises "Resource <name> not found".
void LoadFromResourceName(TGIFImage& image, HINSTANCE instance, const std::wstring& resName);

}  // namespace qv
