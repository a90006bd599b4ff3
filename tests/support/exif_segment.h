#pragma once
// A JPEG's EXIF segment (APP1) that holds one orientation entry after another tag, in
// either byte order, and the JPEG with it put in after the start marker.

#include <cstdint>
#include <vector>

namespace qv::test {

struct TExifEntry {
  bool Little = true;  // "II"; else "MM"
  uint16_t Value = 1;
  uint16_t Type = 3;  // SHORT
  uint32_t Count = 1;
};

inline std::vector<uint8_t> ExifSegment(const TExifEntry& e) {
  std::vector<uint8_t> tiff;
  const auto u16 = [&](uint16_t v) {
    tiff.push_back(static_cast<uint8_t>(e.Little ? v : v >> 8));
    tiff.push_back(static_cast<uint8_t>(e.Little ? v >> 8 : v));
  };
  const auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(e.Little ? v : v >> 16));
    u16(static_cast<uint16_t>(e.Little ? v >> 16 : v));
  };
  tiff.push_back(e.Little ? 'I' : 'M');
  tiff.push_back(e.Little ? 'I' : 'M');
  u16(42);
  u32(8);  // the first IFD right after the header
  u16(2);
  u16(0x010F);  // the camera's make, somewhere else
  u16(2);
  u32(4);
  u32(100);
  u16(0x0112);
  u16(e.Type);
  u32(e.Count);
  u16(e.Value);
  u16(0);
  u32(0);  // no next IFD
  std::vector<uint8_t> segment{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  const size_t length = segment.size() - 2;
  segment[2] = static_cast<uint8_t>(length >> 8);
  segment[3] = static_cast<uint8_t>(length);
  return segment;
}

// The JPEG with the segment after its start marker.
inline std::vector<uint8_t> WithExif(std::vector<uint8_t> jpeg, const TExifEntry& e) {
  const std::vector<uint8_t> segment = ExifSegment(e);
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

}  // namespace qv::test
