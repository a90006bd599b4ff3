// A JPEG's EXIF block is outside input: whatever the file holds, its orientation is read
// within its bytes and is one of the eight values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int value = qv::JpegExifOrientation(std::span<const uint8_t>(data, size));
  if (value < 1 || value > 8) std::abort();
  return 0;
}
