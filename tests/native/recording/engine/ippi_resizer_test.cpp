/*
 * Takes the resizer through its call order: SetInitParameter checks and clips the rectangles and
 * derives strides and rows, Init prepares the tables and the routine for the channel count and
 * filter, and Resize runs on views that fit that setup. Pixels are compared with a reference
 * resize fed in the same bottom-row-first order. Rectangles outside their bitmap and views that do
 * not fit give false, while a channel count or filter without a routine raises from Init.
 */
#include "recording/engine/ippi_resizer.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "recording/engine/frame_bitmap.h"
#include "tests/native/platform/ippi/resize_reference.h"

namespace qv {
namespace {

using test::ReferenceResize;
using test::TPlane;

// The count is stride times height, so row padding is filled too; a fixed seed gives the same
// bytes on every run.
void FillRandom(TFrameBitmap& b, unsigned seed) {
  std::mt19937 rng(seed);
  const size_t bytes = static_cast<size_t>(b.Stride()) * b.Height();
  for (size_t i = 0; i < bytes; ++i) b.Bits()[i] = static_cast<uint8_t>(rng());
}

// A rectangle of a bitmap in the order the resize walks it: its bottom row first.
TPlane RectInWalkOrder(const TFrameBitmap& b, TPoint at, TSize size, int channels) {
  TPlane p(size.cx, size.cy, channels);
  for (int r = 0; r < size.cy; ++r) {
    const uint8_t* line = b.ScanLine(at.Y + size.cy - 1 - r) + at.X * channels;
    std::copy(line, line + size.cx * channels,
              p.Bytes.begin() + static_cast<ptrdiff_t>(r) * p.Step);
  }
  return p;
}

TEST(IPPIResizer, PreparesStridesAndRowsOfBottomUpBitmaps) {
  TIPPIResizer r;
  ASSERT_TRUE(r.SetInitParameter({1920, 1080}, {0, 0}, {960, 540}, {0, 0}, 4));
  EXPECT_EQ(r.SourceStep(), 7680);
  EXPECT_EQ(r.DestinationStep(), 3840);
  // The row index is the rectangle's top plus its height, one past its last line: 0 + 1080 here.
  EXPECT_EQ(r.SourceRowIndex(), 1080);
  EXPECT_EQ(r.DestinationRowIndex(), 540);

  // Three 3-byte pixels make 9 bytes, padded to 12.
  ASSERT_TRUE(r.SetInitParameter({3, 2}, {0, 0}, {3, 2}, {0, 0}, 3));
  EXPECT_EQ(r.SourceStep(), 12);
}

TEST(IPPIResizer, ClipsRectanglesToTheirBitmapsAndRefusesOnesOutside) {
  TIPPIResizer r;
  // Reaching beyond the destination: clipped, the requested size is kept.
  ASSERT_TRUE(r.SetInitParameter(100, 80, {100, 80}, {0, 0}, 50, 40, {30, 30}, {30, 20}, 4));
  // From (30, 20) a 50 x 40 bitmap has room for columns 30 to 49 and rows 20 to 39, hence 20 x 20.
  // The row index uses the clipped height: 20 + 20 = 40.
  EXPECT_EQ(r.ClippedDstSize().width, 20);
  EXPECT_EQ(r.ClippedDstSize().height, 20);
  EXPECT_EQ(r.DestinationRowIndex(), 40);
  EXPECT_EQ(r.DstSize(), (TSize{30, 30}));

  // 50 and 40 are the first column and row past the bitmap, so clipping would leave nothing. A
  // negative start is refused, not moved to 0.
  struct {
    TPoint Point;
    const char* What;
  } outside[] = {
      {{50, 0}, "starts right of the bitmap"},
      {{0, 40}, "starts below the bitmap"},
      {{-1, 0}, "starts left of the bitmap"},
      {{0, -5}, "starts above the bitmap"},
  };
  for (const auto& c : outside)
    EXPECT_FALSE(r.SetInitParameter(100, 80, {100, 80}, {0, 0}, 50, 40, {10, 10}, c.Point, 4))
        << c.What;
  // The destination is valid here, so only the source rectangle can cause the refusal.
  EXPECT_FALSE(r.SetInitParameter(100, 80, {10, 10}, {-3, 2}, 50, 40, {10, 10}, {0, 0}, 4))
      << "source starts left of its bitmap";
}

TEST(IPPIResizer, ResizesASubRectangleAndLeavesTheRestAlone) {
  for (int channels : {1, 3, 4}) {
    for (TIPPIFilter filter : {fNearest, fLinear}) {
      TFrameBitmap src(9, 7, channels * 8);
      FillRandom(src, static_cast<unsigned>(channels));
      TFrameBitmap dst(6, 6, channels * 8);
      // A known byte everywhere lets the last loop notice a write outside the target rectangle.
      std::fill_n(dst.Bits(), dst.Stride() * dst.Height(), 0x5A);
      const TPoint srcAt{2, 1}, dstAt{1, 2};
      const TSize srcSize{5, 4}, dstSize{3, 3};

      TIPPIResizer r;
      r.SetFilter(filter);
      ASSERT_TRUE(r.SetInitParameter(9, 7, srcSize, srcAt, 6, 6, dstSize, dstAt,
                                     static_cast<uint8_t>(channels)));
      ASSERT_TRUE(r.Init());
      ASSERT_TRUE(r.Resize(src.View(), dst.View()));

      const TPlane expected =
          ReferenceResize(RectInWalkOrder(src, srcAt, srcSize, channels), 3, 3, filter == fLinear);
      const TPlane got = RectInWalkOrder(dst, dstAt, dstSize, channels);
      // Nearest only copies pixels and must match exactly; linear may differ by one step of
      // rounding.
      for (size_t i = 0; i < got.Bytes.size(); ++i)
        EXPECT_LE(std::abs(got.Bytes[i] - expected.Bytes[i]), filter == fLinear ? 1 : 0)
            << "C" << channels << " byte " << i;
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6 * channels; ++x) {
          const bool inside = y >= 2 && y < 5 && x >= channels && x < 4 * channels;
          if (!inside) {
            EXPECT_EQ(dst.ScanLine(y)[x], 0x5A) << "C" << channels << " " << x << "," << y;
          }
        }
    }
  }
}

TEST(IPPIResizer, KeepsThePictureUpright) {
  // Top half white, bottom half black, in a bottom-up bitmap.
  TFrameBitmap src(8, 8, 32);
  // Only the upper four lines are written; the black half relies on a new bitmap starting out
  // zeroed.
  for (int y = 0; y < 4; ++y) std::fill_n(src.ScanLine(y), 8 * 4, 0xFF);
  TFrameBitmap dst(4, 4, 32);
  TIPPIResizer r;
  ASSERT_TRUE(r.SetInitParameter({8, 8}, {0, 0}, {4, 4}, {0, 0}, 4));
  ASSERT_TRUE(r.Init());
  ASSERT_TRUE(r.Resize(src.View(), dst.View()));
  EXPECT_EQ(dst.ScanLine(0)[0], 0xFF);
  // Byte 5 belongs to the second pixel, and byte 15 below is the last byte of the fourth, so more
  // than the first column is checked.
  EXPECT_EQ(dst.ScanLine(1)[5], 0xFF);
  EXPECT_EQ(dst.ScanLine(2)[0], 0x00);
  EXPECT_EQ(dst.ScanLine(3)[15], 0x00);
}

TEST(IPPIResizer, RefusesBitmapsThatAreNotWhatItWasSetUpFor) {
  TIPPIResizer r;
  ASSERT_TRUE(r.SetInitParameter({64, 48}, {0, 0}, {32, 24}, {0, 0}, 4));
  ASSERT_TRUE(r.Init());
  TFrameBitmap src(64, 48, 32), dst(32, 24, 32);
  // This success shows that the setup itself works, so a refusal below comes from the one view
  // that was changed.
  ASSERT_TRUE(r.Resize(src.View(), dst.View()));

  TFrameBitmap narrow(63, 48, 32), low(64, 47, 32), deep24(64, 48, 24), smallDst(31, 24, 32);
  TImageView topDown = src.View();
  topDown.BottomUp = false;
  TImageView noBits = src.View();
  noBits.Bits = nullptr;
  TImageView wideStride = src.View();
  // Same size and pixels, but 260 bytes a line instead of the 256 that 64 four-byte pixels take.
  wideStride.Stride += 4;
  struct {
    TImageView Src, Dst;
    const char* What;
  } cases[] = {
      {narrow.View(), dst.View(), "source narrower"},
      {low.View(), dst.View(), "source lower"},
      {deep24.View(), dst.View(), "source 24 bits"},
      {topDown, dst.View(), "source top-down"},
      {noBits, dst.View(), "source without pixels"},
      {wideStride, dst.View(), "source with another stride"},
      {src.View(), smallDst.View(), "destination narrower"},
  };
  for (const auto& c : cases) EXPECT_FALSE(r.Resize(c.Src, c.Dst)) << c.What;
}

// New sizes or channels without a new Init: the tables were made for other rectangles and
// would read beyond the source.
TEST(IPPIResizer, RefusesParametersChangedWithoutANewInit) {
  struct TCase {
    TSize Src, Dst;
    uint8_t Channels;
    const char* What;
  };
  for (const TCase& c : {TCase{{100, 10}, {50, 50}, 4, "source lower"},
                         TCase{{100, 1000}, {60, 50}, 4, "destination wider"},
                         TCase{{100, 1000}, {50, 50}, 3, "fewer channels"}}) {
    TIPPIResizer r;
    ASSERT_TRUE(r.SetInitParameter({100, 1000}, {0, 0}, {50, 50}, {0, 0}, 4));
    ASSERT_TRUE(r.Init());
    ASSERT_TRUE(r.SetInitParameter(c.Src, {0, 0}, c.Dst, {0, 0}, c.Channels));
    // The bitmaps fit the new parameters exactly, which leaves the outdated Init as the only
    // reason to refuse.
    TFrameBitmap src(c.Src.cx, c.Src.cy, c.Channels * 8), dst(c.Dst.cx, c.Dst.cy, c.Channels * 8);
    EXPECT_FALSE(r.Resize(src.View(), dst.View())) << c.What;
    ASSERT_TRUE(r.Init());
    EXPECT_TRUE(r.Resize(src.View(), dst.View())) << c.What << ", after a new Init";
  }
}

TEST(IPPIResizer, ResizesOnlyWhenInitialised) {
  TFrameBitmap src(16, 16, 32), dst(8, 8, 32);
  TIPPIResizer r;
  EXPECT_FALSE(r.Resize(src.View(), dst.View())) << "before any Init";

  ASSERT_TRUE(r.SetInitParameter({16, 16}, {0, 0}, {8, 8}, {0, 0}, 4));
  ASSERT_TRUE(r.Init());
  ASSERT_TRUE(r.Resize(src.View(), dst.View()));

  // A re-Init that fails leaves no routine behind that would use freed tables.
  ASSERT_TRUE(r.SetInitParameter({16, 16}, {0, 0}, {0, 8}, {0, 0}, 4));
  EXPECT_FALSE(r.Init());
  EXPECT_FALSE(r.Initialized());
  EXPECT_FALSE(r.Resize(src.View(), dst.View()));
  // Releasing after a failed Init must be harmless and leave the resizer refusing.
  r.ReleaseInit();
  EXPECT_FALSE(r.Resize(src.View(), dst.View()));
}

TEST(IPPIResizer, AppliesAFilterChangeOnlyWithTheNextInit) {
  TFrameBitmap src(10, 10, 32), viaNearest(4, 4, 32), afterChange(4, 4, 32), viaLinear(4, 4, 32);
  FillRandom(src, 7);
  TIPPIResizer r;
  ASSERT_TRUE(r.SetInitParameter({10, 10}, {0, 0}, {4, 4}, {0, 0}, 4));
  ASSERT_TRUE(r.Init());
  ASSERT_TRUE(r.Resize(src.View(), viaNearest.View()));
  r.SetFilter(fLinear);
  // Resize keeps using what the last Init chose, so this picture still equals the nearest one.
  ASSERT_TRUE(r.Resize(src.View(), afterChange.View()));
  // 64 bytes are the whole 4 x 4 picture at four bytes a pixel, with no padding between lines.
  EXPECT_TRUE(std::equal(viaNearest.Bits(), viaNearest.Bits() + 64, afterChange.Bits()));
  ASSERT_TRUE(r.Init());
  ASSERT_TRUE(r.Resize(src.View(), viaLinear.View()));
  EXPECT_FALSE(std::equal(viaNearest.Bits(), viaNearest.Bits() + 64, viaLinear.Bits()));
}

TEST(IPPIResizer, RaisesForAChannelCountOrFilterWithoutARoutine) {
  TIPPIResizer r;
  ASSERT_TRUE(r.SetInitParameter({8, 8}, {0, 0}, {4, 4}, {0, 0}, 2));
  try {
    r.Init();
    ADD_FAILURE() << "2 channels accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Geçersiz NumChannels değeri");
  }
  // Back to a valid channel count, so that the filter alone is at fault in the second half.
  ASSERT_TRUE(r.SetInitParameter({8, 8}, {0, 0}, {4, 4}, {0, 0}, 4));
  r.SetFilter(static_cast<TIPPIFilter>(2));
  try {
    r.Init();
    ADD_FAILURE() << "unknown filter accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Seçili filtre henüz desteklenmiyor");
  }
}

}  // namespace
}  // namespace qv
