#pragma once
// The GIF codec's place on the platform: module start, and GIF data on the clipboard.

#include <windows.h>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/graphics/picture_win.h"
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
// What the image gives the clipboard: its Bitmap as a CF_BITMAP handle for the caller to put
// there (APalette null: the bitmap has no palette), and the whole GIF file put there at once
// under the registered format. Nothing for an empty image: the out-parameters stay as they are.
void SaveToClipboardFormat(TGIFImage& image, UINT& aFormat, HANDLE& aData, HPALETTE& aPalette);

// TGIFImage Assign from the other graphics: the image becomes one frame made from the source
// (frame_conversion_win.h). On failure the image is left empty.
void AssignIcon(TGIFImage& image, HICON icon);
void AssignMetafile(TGIFImage& image, HENHMETAFILE metafile);
void AssignPicture(TGIFImage& image, const TPicture& picture);
// TGIFImage AssignTo a bitmap: the image's Bitmap as a DIB section; none for an empty image.
TBitmapHandle AssignToBitmap(TGIFImage& image);

}  // namespace qv
