// A JPEG's orientation tag is read in both byte orders wherever its segment lies before
// the image data; anything else, however cut or bent, reads as "as stored".
#include "app/exif_orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/exif_segment.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;
using test::TExifEntry;
using test::WithExif;

// Start, a JFIF segment, the start of the image data and a byte of it.
const Bytes kJpeg{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F',
                  'I',  'F',  0xFF, 0xDA, 0x00, 0x02, 0x11};

TEST(ExifOrientation, EachValueIsReadInBothByteOrders) {
  for (const bool little : {true, false})
    for (uint16_t value = 1; value <= 8; ++value) {
      SCOPED_TRACE(testing::Message() << (little ? "II " : "MM ") << value);
      EXPECT_EQ(JpegExifOrientation(WithExif(kJpeg, {little, value})), value);
    }
  // Behind the JFIF segment, as most cameras write it.
  Bytes late = kJpeg;
  const Bytes segment = test::ExifSegment({false, 6});
  late.insert(late.begin() + 10, segment.begin(), segment.end());
  EXPECT_EQ(JpegExifOrientation(late), 6);
}

TEST(ExifOrientation, WhatHoldsNoValidTagReadsAsStored) {
  Bytes afterData = kJpeg;  // the image data comes first: its bytes are no segments
  const Bytes segment = test::ExifSegment({true, 6});
  afterData.insert(afterData.end() - 1, segment.begin(), segment.end());
  Bytes png = WithExif(kJpeg, {true, 6});
  png[1] = 0x50;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no EXIF", kJpeg},
      {"empty", {}},
      {"no JPEG", png},
      {"after the image data", afterData},
      {"zero", WithExif(kJpeg, {true, 0})},
      {"nine", WithExif(kJpeg, {false, 9})},
      {"a LONG", WithExif(kJpeg, {true, 6, 4})},
      {"two values", WithExif(kJpeg, {true, 6, 3, 2})},
  };
  for (const auto& c : cases) EXPECT_EQ(JpegExifOrientation(c.bytes), 1) << c.what;
}

// An entry offset near 4 GB reads nothing, not a wrapped-round place in the segment.
TEST(ExifOrientation, AnOffsetBeyondTheBlockReadsNothing) {
  Bytes jpeg = WithExif(kJpeg, {true, 6});
  // The first IFD's offset, after FF D8, the segment's marker and length, "Exif\0\0", "II*\0".
  for (size_t i = 0; i < 4; ++i) jpeg[2 + 4 + 6 + 4 + i] = 0xFF;
  EXPECT_EQ(JpegExifOrientation(jpeg), 1);
}

// Every cut of the file, and every byte bent, stays within it (the sanitizers watch).
TEST(ExifOrientation, CutOrBentSegmentsAreReadWithinTheirBytes) {
  for (const bool little : {true, false}) {
    const Bytes whole = WithExif(kJpeg, {little, 8});
    for (size_t size = 0; size < whole.size(); ++size) {
      const int value = JpegExifOrientation(Bytes(whole.begin(), whole.begin() + size));
      EXPECT_TRUE(value == 1 || value == 8) << size;
    }
    for (size_t at = 2; at < whole.size(); ++at)
      for (const uint8_t bent : {0x00, 0x7F, 0xFF}) {
        Bytes bytes = whole;
        bytes[at] = bent;
        const int value = JpegExifOrientation(bytes);
        EXPECT_TRUE(value >= 1 && value <= 8) << at;
      }
  }
}

}  // namespace
}  // namespace qv
