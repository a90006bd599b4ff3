/*
 * Checks the recorder's small helpers on their own, without a recorder, a screen or a worker
 * thread. The timing tests feed in chosen millisecond values and counter readings first, then
 * measure a real sleep. The bitmap tests start from two equal pictures and change one byte at a
 * time, so each expectation hangs on that byte alone. The last test compares pairs of a code
 * address and an object address.
 */
#include "recording/engine/recorder_misc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "recording/engine/frame_bitmap.h"

namespace qv {
namespace {

// A fraction that reaches the threshold rounds up: 1234.5 at 0.5 gives 1235, while 1234.49 stays
// 1234. A threshold of 1.0 can't be reached by a fraction, so 1234.99 is cut to 1234.
TEST(PerformanceCalculator, RoundsElapsedTimesAtTheThreshold) {
  struct {
    double Ms, Threshold;
    uint32_t Expected;
  } cases[] = {
      {1234.5, 0.5, 1235}, {1234.49, 0.5, 1234}, {1234.0, 0.5, 1234},
      {0.2, 0.1, 1},       {0.05, 0.1, 0},       {1234.99, 1.0, 1234},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPerformanceCalculator::RoundMiliSeconds(c.Ms, c.Threshold), c.Expected) << c.Ms;

  // Counter ticks per second, so f / 10000 below is 0.1 ms and the reading of about 1500.1 ms must
  // come out as 1500.
  const int64_t f = TPerformanceCalculator::Frequency();
  ASSERT_GT(f, 0);
  // 1.5 s and a bit between two readings.
  EXPECT_EQ(TPerformanceCalculator::GetElapsedTime(1000, 1000 + f + f / 2 + f / 10000), 1500u);
  EXPECT_EQ(TPerformanceCalculator::GetElapsedTime(5, 5), 0u);
}

TEST(PerformanceCalculator, MeasuresWithTheCounter) {
  const int64_t start = TPerformanceCalculator::GetPerformanceCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double ms = TPerformanceCalculator::GetElapsedMiliSecondWithDouble(start);
  // One millisecond of slack under the 30 ms sleep; the high upper bound allows for a loaded
  // machine.
  EXPECT_GE(ms, 29.0);
  EXPECT_LT(ms, 5000.0);
  EXPECT_GE(TPerformanceCalculator::GetElapsedMiliSecondWithTrunc(start), 29u);
  EXPECT_GE(TPerformanceCalculator::GetElapsedMiliSecond(start, 0.5), 29u);
  EXPECT_GE(TPerformanceCalculator::GetElapsedSecond(start), 0.029);
  TPerformanceCalculator::RefreshFrequency();
  EXPECT_GT(TPerformanceCalculator::Frequency(), 0);
}

TEST(CompareBitmaps, EveryByteCountsAndShapesMustMatch) {
  TFrameBitmap a(100, 50, 32), b(100, 50, 32);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 400; ++x) a.ScanLine(y)[x] = b.ScanLine(y)[x] = static_cast<uint8_t>(x ^ y);
  EXPECT_TRUE(CompareBitmaps(a.View(), b.View()));

  // Byte 99 * 4 + 3 = 399 ends the 400-byte row.
  b.ScanLine(49)[99 * 4 + 3] ^= 1;  // the alpha byte of the last pixel
  EXPECT_FALSE(CompareBitmaps(a.View(), b.View()));
  // The same XOR again restores the byte, so the next mismatch can come from the top row only.
  b.ScanLine(49)[99 * 4 + 3] ^= 1;
  b.ScanLine(0)[0] ^= 0x80;  // the first byte of the top row
  EXPECT_FALSE(CompareBitmaps(a.View(), b.View()));

  TFrameBitmap taller(100, 51, 32), deeper(100, 50, 24), empty1(0, 0, 32), empty2(0, 0, 32);
  EXPECT_FALSE(CompareBitmaps(a.View(), taller.View()));
  EXPECT_FALSE(CompareBitmaps(a.View(), deeper.View()));

  // A bitmap whose pixels cannot be reached is equal to nothing, itself included.
  TImageView noBits = a.View();
  noBits.Bits = nullptr;
  EXPECT_FALSE(CompareBitmaps(noBits, a.View()));
  EXPECT_FALSE(CompareBitmaps(a.View(), noBits));
  EXPECT_FALSE(CompareBitmaps(empty1.View(), empty2.View())) << "0 x 0 has no pixels";
  uint8_t pixel[4] = {};
  const TImageView noRows{pixel, 1, 0, 32, 4, true};
  EXPECT_TRUE(CompareBitmaps(noRows, noRows)) << "pixels, but no rows to differ";
}

TEST(CompareBitmaps, ComparesPaddedRowsByTheirPixels) {
  // 3 pixels of 24 bits: 9 bytes of picture, 3 of padding per row.
  TFrameBitmap a(3, 4, 24), b(3, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x)
      a.ScanLine(y)[x] = b.ScanLine(y)[x] = static_cast<uint8_t>(7 * x + y);
  // Bytes 0 to 8 hold the pixels and 9 to 11 the padding, so byte 10 must not count.
  b.ScanLine(2)[10] = 0xEE;  // padding
  EXPECT_TRUE(CompareBitmaps(a.View(), b.View()));
  // The last pixel byte, which held 7 * 8 + 2 = 58.
  b.ScanLine(2)[8] = 0xEE;
  EXPECT_FALSE(CompareBitmaps(a.View(), b.View()));

  // The same picture stored top-down compares by rows of the picture.
  TImageView topDown = a.View();
  // The view only points at these bytes, so the vector must outlive the comparison.
  std::vector<uint8_t> flipped(static_cast<size_t>(a.Stride()) * 4);
  for (int y = 0; y < 4; ++y) std::copy_n(a.ScanLine(y), 12, flipped.begin() + y * 12);
  topDown.Bits = flipped.data();
  topDown.BottomUp = false;
  EXPECT_TRUE(CompareBitmaps(a.View(), topDown));
}

TEST(SameMethod, NeedsTheSameCodeAndTheSameObject) {
  int x = 0, y = 0;
  // The two functions only lend distinct code addresses; neither is called through them.
  const void* f = reinterpret_cast<const void*>(&SameMethod);
  const void* g = reinterpret_cast<const void*>(&CompareBitmaps);
  EXPECT_TRUE(SameMethod({f, &x}, {f, &x}));
  EXPECT_FALSE(SameMethod({f, &x}, {f, &y}));
  EXPECT_FALSE(SameMethod({f, &x}, {g, &x}));
}

}  // namespace
}  // namespace qv
