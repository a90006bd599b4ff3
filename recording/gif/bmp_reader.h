#pragma once
// A strict reader of uncompressed BMP files (1, 4, 8, 16, 24 or 32 bits per pixel, either
// way up), for files that another process may have written: every header field is checked
// against the file before anything of its size is made, and the size claimed in the header
// is never trusted.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/system_blocks.h"
#include "recording/gif/gif_bitmap.h"

namespace qv {

class EBMPError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws EBMPError with the reason.
TGIFBitmap DecodeBMP(const std::vector<uint8_t>& file);
// Throws EBMPError "<fileName>: <reason>".
TGIFBitmap ReadBMP(const std::string& fileName);
// The same into the caller's bitmap: kept from frame to frame, its memory spares a reader of
// many frames the cost of fresh pages.
void DecodeBMP(const std::vector<uint8_t>& file, TGIFBitmap& bitmap);
// Reads the file into the caller's buffer and views its pixels where they lie, checked as
// DecodeBMP checks them; a palette bitmap's colours go into `colorTable`. The view holds while
// both stay unchanged: a reader of many frames keeps one buffer and copies no pixels.
TGIFBitmapView ReadBMPView(const std::string& fileName, TSystemBlockVector<uint8_t>& file,
                           std::vector<TGIFRGBQuad>& colorTable);

}  // namespace qv
