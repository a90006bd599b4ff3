// A frame bitmap's size: what does not fit in the address space is refused before anything
// is allocated, and the bitmap keeps its pixels.
#include "recording/engine/frame_bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qv {
namespace {

TEST(TFrameBitmap, RefusesASizeWhoseBytesDoNotFit) {
  struct TCase {
    int Width, Height, Bits;
  };
  std::vector<TCase> cases = {{INT_MAX, INT_MAX, 32}, {INT_MAX, INT_MAX, 24}};
  if constexpr (sizeof(void*) == 4) {
    // 4 GiB and more: a 32-bit byte count would wrap to a small block.
    cases.push_back({32768, 32768, 32});
    cases.push_back({65536, 16384, 32});
    cases.push_back({INT_MAX, 1, 32});
    cases.push_back({INT_MAX, 0, 32});
  }
  for (const TCase& c : cases) {
    TFrameBitmap bitmap(4, 3, c.Bits);
    bitmap.Bits()[0] = 7;
    EXPECT_THROW(bitmap.SetSize(c.Width, c.Height), std::invalid_argument)
        << c.Width << " x " << c.Height << " x " << c.Bits;
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Bits()[0], 7);
  }
}

TEST(TFrameBitmap, SizesItsPixelsAsADeviceIndependentBitmap) {
  struct TCase {
    int Width, Height, Bits;
    ptrdiff_t Stride;
  };
  for (const TCase& c : {TCase{1920, 1080, 32, 7680}, TCase{3, 2, 24, 12}, TCase{5, 1, 8, 8},
                         TCase{3, 4, 16, 8}, TCase{0, 0, 32, 0}}) {
    TFrameBitmap bitmap(c.Width, c.Height, c.Bits);
    EXPECT_EQ(bitmap.Stride(), c.Stride) << c.Width;
    EXPECT_EQ(bitmap.Bits() != nullptr, c.Width * c.Height > 0);
    if (bitmap.Bits()) {
      // Every byte of the last row is there (ASan checks) and cleared.
      const uint8_t* last = bitmap.Bits() + bitmap.Stride() * (c.Height - 1);
      for (ptrdiff_t i = 0; i < bitmap.Stride(); ++i) ASSERT_EQ(last[i], 0);
    }
  }
}

}  // namespace
}  // namespace qv
