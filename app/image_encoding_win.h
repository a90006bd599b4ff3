#pragma once
// Encoding pictures through GDI+ by MIME type, and the stream helpers around it.
// A memory stream is a byte vector. GDI+ must have been started.

// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/image_encoding.h"
#include "platform/graphics/gdiplus_win.h"

namespace qv {

// A GDI+ call that did not return Ok; the message names the status.
// "GDI+ error <status name> (<number>)".
EGdiPlusError GdiPlusFailure(Gdiplus::Status status);

std::string GdiPlusStatusName(Gdiplus::Status status);

// The GDI+ encoder of `mimeType`; throws when there is none.
CLSID ImageEncoderClsid(const std::string& mimeType);

// Encodes the bitmap with the encoder of `mimeType` (JPEG with JPEGQuality): to
// `fileName` when it is not blank, else into `stream` (emptied first) when one is
// given, else nowhere. The bitmap is freed in every case. False only without a
// bitmap; a failed save throws.
bool EncodeGPImage(std::unique_ptr<Gdiplus::Bitmap>& bitmap, const std::string& mimeType,
                   const std::string& fileName, std::vector<uint8_t>* stream);

// Decodes the stream's picture and encodes it again as `type`: to the file when its
// name is not blank, else back into the same stream.
void ReEncodeImageStream(std::vector<uint8_t>& stream, const TGuidExt& type,
                         const std::string& fileName);

// Draws the stream's picture scaled to width x height and encodes it with the
// encoder's defaults, to the file or back into the stream. Throws "New size must
// be greater than zero." for a size below 1 and leaves the stream alone then.
bool ResizeImageStream(std::vector<uint8_t>& stream, const std::string& mimeType,
                       const std::string& fileName, int width, int height);

// Encodes a device-dependent bitmap (not selected into a DC) to the file.
void SaveBitmapByMimeType(HBITMAP bitmap, HPALETTE palette, const TGuidExt& type,
                          const std::string& fileName);

// A new 32-bit premultiplied-ARGB copy of the image drawn through the attributes.
std::unique_ptr<Gdiplus::Bitmap> ApplyImageAttributes(Gdiplus::Image& image,
                                                      const Gdiplus::ImageAttributes& attributes);

// Writes the stream to a new Tmp_ file in the program's temporary folder and
// returns its full name.
std::string SaveStreamToTempFile(const std::vector<uint8_t>& stream, const std::string& extension);

// The file's size in bytes, -1 when it cannot be opened.
int64_t GetFileSizeByName(const std::string& fileName);

inline bool GrowRect(RECT& rect, int dx, int dy) {
  rect.right += dx;
  rect.bottom += dy;
  return true;
}

// A unique name in `folder` for the save format (folder created when missing),
// and the bitmap saved there; returns the name.
std::string MakeImageFileName(HBITMAP bitmap, HPALETTE palette, int saveIndex,
                              const std::string& folder, const std::string& separator,
                              const std::string& name);

// A picture decoded from encoded bytes, with the stream GDI+ reads it from.
std::unique_ptr<Gdiplus::Bitmap> DecodeImageStream(const std::vector<uint8_t>& stream);

}  // namespace qv
