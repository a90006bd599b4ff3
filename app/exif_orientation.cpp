/*
 * Walks the marker segments of a JPEG held in memory up to the first EXIF one, then searches the
 * first directory of the TIFF block inside it for the orientation tag. The result is 1 to 8; data
 * that is not a JPEG, is cut short or has no usable tag gives 1. The reader reports failure as
 * nullopt, which JpegExifOrientation turns into that 1.
 */
#include "app/exif_orientation.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>

namespace qv {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// The TIFF block inside the EXIF segment, in the byte order it names.
class TTiffReader {
 public:
  explicit TTiffReader(std::span<const uint8_t> bytes) : FBytes(bytes) {}

  std::optional<uint16_t> U16(size_t at) const {
    // Compared by subtraction, since at + 2 could wrap for a huge offset.
    if (at > FBytes.size() || FBytes.size() - at < 2) return std::nullopt;
    const uint16_t a = FBytes[at], b = FBytes[at + 1];
    return static_cast<uint16_t>(FLittle ? a | b << 8 : a << 8 | b);
  }
  std::optional<uint32_t> U32(size_t at) const {
    const std::optional<uint16_t> a = U16(at), b = U16(at + 2);
    if (!a || !b) return std::nullopt;
    return FLittle ? uint32_t{*a} | uint32_t{*b} << 16 : uint32_t{*a} << 16 | *b;
  }

  // Sets FLittle before the first U16 or U32, which depend on it.
  std::optional<int> Orientation() {
    if (FBytes.size() < 8) return std::nullopt;
    if (FBytes[0] == 'I' && FBytes[1] == 'I')
      FLittle = true;
    else if (FBytes[0] != 'M' || FBytes[1] != 'M')
      return std::nullopt;
    // An empty optional also differs from 42, so a failed read ends here too.
    if (U16(2) != 42) return std::nullopt;
    const std::optional<uint32_t> ifd = U32(4);
    if (!ifd) return std::nullopt;
    const std::optional<uint16_t> count = U16(*ifd);
    if (!count) return std::nullopt;
    // Entries are 12 bytes each after the 2-byte count: with the directory at 8, entry 1 starts at
    // 22.
    for (size_t i = 0; i < *count; ++i) {
      // In 64 bits: an offset near 4 GB must not wrap into the block on a 32-bit build.
      const uint64_t at = uint64_t{*ifd} + 2 + 12 * uint64_t{i};
      if (at > FBytes.size()) return std::nullopt;
      const auto entry = static_cast<size_t>(at);
      const std::optional<uint16_t> tag = U16(entry);
      if (!tag) return std::nullopt;
      if (*tag != kOrientationTag) continue;
      if (U16(entry + 2) != kShortType || U32(entry + 4) != 1) return std::nullopt;
      // A single short fills the first two bytes of the value field in either byte order.
      const std::optional<uint16_t> value = U16(entry + 8);
      if (!value) return std::nullopt;
      return static_cast<int>(*value);
    }
    return std::nullopt;
  }

 private:
  std::span<const uint8_t> FBytes;
  bool FLittle = false;
};

}  // namespace

int JpegExifOrientation(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
  size_t at = 2;
  // The segments before the image data; EXIF sits among the first of them.
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return 1;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // image data or the end: no tag
    // Big-endian whatever the TIFF block uses, and counting its own two bytes: 00 10 means 16, a
    // body of 14.
    const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    if (length < 2 || jpeg.size() - at - 2 < length) return 1;
    const std::span<const uint8_t> body = jpeg.subspan(at + 4, length - 2);
    static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    // Other data can share marker 0xE1, so the signature decides.
    if (marker == 0xE1 && body.size() >= sizeof kExif &&
        std::equal(std::begin(kExif), std::end(kExif), body.begin())) {
      const std::optional<int> value = TTiffReader(body.subspan(sizeof kExif)).Orientation();
      return value && *value >= 1 && *value <= 8 ? *value : 1;
    }
    at += 2 + length;
  }
  return 1;
}

}  // namespace qv
