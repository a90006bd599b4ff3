// The library's copy of a desktop rectangle into the caller's bottom-up buffer: upright rows,
// clipping to the picture without writing outside the requested size, empty requests refused.
#include <gtest/gtest.h>

#include <vector>

#include "dxgcapture/frame_copy.h"

namespace qv::dxgcapture {
namespace {

constexpr int32_t kWidth = 8, kHeight = 6;
// No picture value can equal this, since those have 0xFF as their top byte.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// Top-down picture with padding at each row's end, as a mapped texture has it.
struct TPicture {
  // Three spare pixels make a row 44 bytes long where its picture part takes 32. A copy that took
  // rows as tightly packed would slip by three pixels on each row.
  static constexpr ptrdiff_t kPitch = (kWidth + 3) * 4;
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(kPitch * kHeight, 0xCC);
  TPicture() {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) Pixel(x, y) = Value(x, y);
  }
  uint32_t& Pixel(int x, int y) { return reinterpret_cast<uint32_t*>(&Bytes[y * kPitch])[x]; }
  // The value carries its own position, so (2, 1) reads 0xFF000102 and a shifted or flipped copy
  // shows at once.
  static uint32_t Value(int x, int y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }
};

TEST(CopyRectBottomUp, WritesTheRequestedRectangleUprightAndClipsToThePicture) {
  struct TCase {
    const char* Name;
    TCopyRect Rect;
  } cases[] = {
      {"whole picture", {0, 0, kWidth, kHeight}},
      {"inner part", {2, 1, 6, 4}},
      {"over the right and bottom edges", {5, 3, 11, 9}},
      {"over the left and top edges", {-2, -3, 3, 2}},
  };
  TPicture picture;
  for (const TCase& c : cases) {
    // The size is that of the request, not of its clipped part: the buffer's rows stay w pixels
    // apart even where the rectangle leaves the picture.
    const int w = c.Rect.Right - c.Rect.Left, h = c.Rect.Bottom - c.Rect.Top;
    std::vector<uint32_t> buffer(static_cast<size_t>(w) * h + 1, kUntouched);  // + guard
    ASSERT_TRUE(CopyRectBottomUp(picture.Bytes.data(), TPicture::kPitch, kWidth, kHeight, c.Rect,
                                 reinterpret_cast<uint8_t*>(buffer.data())))
        << c.Name;
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        const int x = c.Rect.Left + col, y = c.Rect.Top + row;
        const bool inside = x >= 0 && y >= 0 && x < kWidth && y < kHeight;
        // The first row in memory is the bottom row of the rectangle.
        const uint32_t got = buffer[static_cast<size_t>(h - 1 - row) * w + col];
        // Pixels beyond the picture must keep their old contents. For {-2, -3, 3, 2}, picture
        // pixel (0, 0) is row 3, column 2 of a 5 x 5 request and lands at index (5 - 1 - 3) * 5 +
        // 2 = 7.
        EXPECT_EQ(got, inside ? TPicture::Value(x, y) : kUntouched)
            << c.Name << " at " << col << "," << row;
      }
    }
    EXPECT_EQ(buffer.back(), kUntouched) << c.Name;
  }
}

TEST(CopyRectBottomUp, RefusesEmptyInvertedOrOutsideRectanglesWithoutWriting) {
  // Right and bottom are exclusive, so a rectangle starting at kWidth or ending at 0 touches no
  // pixel. In the last one, right minus left does not fit in 32 signed bits.
  const TCopyRect refused[] = {
      {3, 2, 3, 5},
      {3, 2, 6, 2},
      {6, 2, 3, 5},
      {3, 5, 6, 2},
      {kWidth, 0, kWidth + 4, 2},
      {0, -5, 4, 0},
      {INT32_MIN, 0, INT32_MAX, 0},
  };
  TPicture picture;
  // One buffer serves all the refused calls, so the sweep at the end catches a write by any of
  // them.
  std::vector<uint32_t> buffer(64, kUntouched);
  for (const TCopyRect& r : refused) {
    EXPECT_FALSE(CopyRectBottomUp(picture.Bytes.data(), TPicture::kPitch, kWidth, kHeight, r,
                                  reinterpret_cast<uint8_t*>(buffer.data())))
        << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
  EXPECT_FALSE(CopyRectBottomUp(nullptr, TPicture::kPitch, kWidth, kHeight, {0, 0, 2, 2},
                                reinterpret_cast<uint8_t*>(buffer.data())));
  EXPECT_FALSE(CopyRectBottomUp(picture.Bytes.data(), TPicture::kPitch, kWidth, kHeight,
                                {0, 0, 2, 2}, nullptr));
  for (uint32_t v : buffer) ASSERT_EQ(v, kUntouched);
}

}  // namespace
}  // namespace qv::dxgcapture
