#pragma once
// The orientation a camera records in a JPEG's EXIF block (tag 0x0112): how the stored
// pixels are turned and mirrored from the way every viewer shows the photo. The decoders
// leave it to the caller, and a PNG has no such tag.

#include <cstdint>
#include <span>

namespace qv {

// 1 (as stored) to 8, the EXIF values; 1 for anything that is no JPEG, holds no such tag
// or holds it out of range. Reads outside input: every offset is checked.
int JpegExifOrientation(std::span<const uint8_t> jpeg);

}  // namespace qv
