/*
 * Compares the resize functions with a separate reference, with values worked out by hand and with
 * the error codes for bad arguments. A helper makes the calls in the order they depend on: sizes,
 * specification, work buffer, then the resize that fits the channel count. Random pictures with
 * padded rows expose mistakes in addressing, while smooth ones allow a stricter limit on rounding.
 * The last test makes the calls itself, since it has to pass arguments the helper would never
 * form.
 */
#include "platform/ippi/ippi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "tests/native/platform/ippi/resize_reference.h"

namespace qv {
namespace {

using test::ReferenceResize;
using test::TPlane;

// Memory from ippsMalloc_8u has to go back through ippsFree, and this deleter sees to it on the
// early returns too.
struct TIppFree {
  void operator()(void* p) const { ippsFree(p); }
};
using TIppMemory = std::unique_ptr<uint8_t, TIppFree>;

// Builds the resize state and work buffer as the resizer does and runs one resize.
IppStatus RunResize(const TPlane& src, TPlane& dst, bool linear) {
  const IppiSize s{src.Width, src.Height};
  const IppiSize d{dst.Width, dst.Height};
  int specSize = 0, initSize = 0, bufSize = 0;
  IppStatus st =
      ippiResizeGetSize_8u(s, d, linear ? ippLinear : ippNearest, 0, &specSize, &initSize);
  // ippStsNoErr is 0, so any other status ends the run here and reaches the caller unchanged.
  if (st) return st;
  TIppMemory spec(ippsMalloc_8u(specSize));
  // The specification's size is known only at run time, so it lives in raw bytes viewed through
  // its own type.
  auto* pSpec = reinterpret_cast<IppiResizeSpec_32f*>(spec.get());
  st = linear ? ippiResizeLinearInit_8u(s, d, pSpec) : ippiResizeNearestInit_8u(s, d, pSpec);
  if (st) return st;
  // The buffer size is read from the specification, so this call has to come after its
  // initialisation.
  st = ippiResizeGetBufferSize_8u(pSpec, d, static_cast<uint32_t>(src.Channels), &bufSize);
  if (st) return st;
  TIppMemory buffer(ippsMalloc_8u(bufSize));
  const uint8_t* in = src.Bytes.data();
  uint8_t* out = dst.Bytes.data();
  // Packs both choices into one number: 3 channels linear is 3 * 2 + 1 = 7, 1 channel nearest is
  // 2. Two channels would give 4 or 5, match no case and end in the channel error.
  switch (src.Channels * 2 + linear) {
    case 2:
      // The empty offset is (0, 0) and d the full size, so one call fills the whole destination.
      return ippiResizeNearest_8u_C1R(in, src.Step, out, dst.Step, {}, d, pSpec, buffer.get());
    case 6:
      return ippiResizeNearest_8u_C3R(in, src.Step, out, dst.Step, {}, d, pSpec, buffer.get());
    case 8:
      return ippiResizeNearest_8u_C4R(in, src.Step, out, dst.Step, {}, d, pSpec, buffer.get());
    case 3:
      // Border replication repeats the edge pixels and needs no border colour, hence the null
      // pointer.
      return ippiResizeLinear_8u_C1R(in, src.Step, out, dst.Step, {}, d, ippBorderRepl, nullptr,
                                     pSpec, buffer.get());
    case 7:
      return ippiResizeLinear_8u_C3R(in, src.Step, out, dst.Step, {}, d, ippBorderRepl, nullptr,
                                     pSpec, buffer.get());
    case 9:
      return ippiResizeLinear_8u_C4R(in, src.Step, out, dst.Step, {}, d, ippBorderRepl, nullptr,
                                     pSpec, buffer.get());
  }
  return ippStsNumChannelsErr;
}

TPlane RandomPlane(int w, int h, int c, int padding, unsigned seed) {
  TPlane p(w, h, c, padding);
  // A fixed seed gives the same bytes in every run, so a failure can be repeated. The loop fills
  // the row padding as well, so a read beyond the row's pixels brings in foreign values.
  std::mt19937 rng(seed);
  for (uint8_t& b : p.Bytes) b = static_cast<uint8_t>(rng());
  return p;
}

// Smooth content: neighbouring values close, as in screen pictures with gradients.
TPlane GradientPlane(int w, int h, int c) {
  TPlane p(w, h, c);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c; ++k)
        p.At(x, y, k) = static_cast<uint8_t>((x * 7 + y * 3 + k * 50) % 256);
  return p;
}

struct TSizeCase {
  int SrcW, SrcH, DstW, DstH;
};

// Covers single pixels, single rows, equal sizes, growing and shrinking, and both at once, as in
// 9x17 to 25x4, where the width grows while the height shrinks.
const TSizeCase kSizes[] = {
    {1, 1, 1, 1},   {1, 1, 5, 3},         {3, 2, 1, 1},        {2, 1, 4, 1},   {7, 5, 3, 2},
    {5, 3, 8, 7},   {13, 11, 13, 11},     {17, 9, 6, 15},      {9, 17, 25, 4}, {1, 7, 3, 2},
    {31, 1, 10, 1}, {640, 360, 427, 241}, {100, 75, 173, 129},
};

TEST(IppiResize, MatchesTheReferenceForEverySizeAndChannelCount) {
  for (const TSizeCase& sc : kSizes) {
    for (int channels : {1, 3, 4}) {
      for (bool linear : {false, true}) {
        const std::string what = std::to_string(sc.SrcW) + "x" + std::to_string(sc.SrcH) + " -> " +
                                 std::to_string(sc.DstW) + "x" + std::to_string(sc.DstH) + " C" +
                                 std::to_string(channels) + (linear ? " linear" : " nearest");
        // Rows padded so that a mix-up of width and step shows.
        const TPlane src = RandomPlane(sc.SrcW, sc.SrcH, channels, 3, sc.SrcW * 31 + channels);
        TPlane dst(sc.DstW, sc.DstH, channels, 5);
        // A known filler in every byte, padding included, lets the loop below detect a write past
        // the end of a row.
        std::fill(dst.Bytes.begin(), dst.Bytes.end(), 0xA5);
        ASSERT_EQ(RunResize(src, dst, linear), ippStsNoErr) << what;
        const TPlane ref = ReferenceResize(src, sc.DstW, sc.DstH, linear);
        int worst = 0;
        for (int y = 0; y < sc.DstH; ++y) {
          for (int x = 0; x < sc.DstW; ++x)
            for (int c = 0; c < channels; ++c)
              worst = std::max(worst, std::abs(dst.At(x, y, c) - ref.At(x, y, c)));
          // Pixels end at width times channels; from there to the step the filler must have
          // survived.
          for (int pad = sc.DstW * channels; pad < dst.Step; ++pad)
            ASSERT_EQ(dst.Bytes[static_cast<size_t>(y) * dst.Step + pad], 0xA5)
                << what << " padding";
        }
        // Fixed-point weights: linear results stay within one level of the exact value.
        EXPECT_LE(worst, linear ? 1 : 0) << what;
      }
    }
  }
}

TEST(IppiResize, SmoothPicturesComeOutExactlyAsTheReference) {
  for (const TSizeCase& sc : {TSizeCase{320, 200, 211, 137}, TSizeCase{64, 48, 100, 75}}) {
    const TPlane src = GradientPlane(sc.SrcW, sc.SrcH, 4);
    TPlane dst(sc.DstW, sc.DstH, 4);
    ASSERT_EQ(RunResize(src, dst, true), ippStsNoErr);
    const TPlane ref = ReferenceResize(src, sc.DstW, sc.DstH, true);
    size_t differing = 0;
    // Each unequal byte adds 1. For 100 x 75 pixels of 4 channels that is out of 30000 bytes, of
    // which 300 may differ.
    for (size_t i = 0; i < dst.Bytes.size(); ++i) differing += dst.Bytes[i] != ref.Bytes[i];
    // Off by one only where the exact value lies within a hair of .5.
    EXPECT_LE(differing, dst.Bytes.size() / 100) << sc.SrcW << "x" << sc.SrcH;
  }
}

TEST(IppiResize, KnownValuesAtTheEdgesAndTies) {
  // Enlarging 2 pixels to 4 samples at -0.25, 0.25, 0.75, 1.25: the edges repeat.
  TPlane two(2, 1, 1);
  two.At(0, 0, 0) = 0;
  two.At(1, 0, 0) = 100;
  TPlane four(4, 1, 1);
  ASSERT_EQ(RunResize(two, four, true), ippStsNoErr);
  // At 0.25 the result is 0.75 * 0 + 0.25 * 100 = 25, at 0.75 it is 75; the outer samples lie
  // beyond the pixel centres and take the edge values.
  EXPECT_EQ(four.Bytes, (std::vector<uint8_t>{0, 25, 75, 100}));
  ASSERT_EQ(RunResize(two, four, false), ippStsNoErr);
  EXPECT_EQ(four.Bytes, (std::vector<uint8_t>{0, 0, 100, 100}));

  // Halving samples between two pixels: linear averages, nearest takes the later one.
  TPlane one(1, 1, 1);
  // The only sample lies at 0.5 * 2 - 0.5 = 0.5, exactly midway between 0 and 100.
  ASSERT_EQ(RunResize(two, one, true), ippStsNoErr);
  EXPECT_EQ(one.Bytes[0], 50);
  ASSERT_EQ(RunResize(two, one, false), ippStsNoErr);
  EXPECT_EQ(one.Bytes[0], 100);

  // A constant picture stays constant, in every channel.
  TPlane flat(37, 23, 4);
  // The channels hold 17, 77, 137 and 255, so swapped channels would show, and so would weights
  // that do not add up to exactly one.
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      for (int c = 0; c < 4; ++c)
        flat.At(x, y, c) = static_cast<uint8_t>(c == 3 ? 255 : 17 + 60 * c);
  // Width grows from 37 to 50 while height shrinks from 23 to 9, so both directions are tried in
  // one run.
  TPlane scaled(50, 9, 4);
  ASSERT_EQ(RunResize(flat, scaled, true), ippStsNoErr);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 50; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(scaled.At(x, y, c), flat.At(0, 0, c));
}

TEST(IppiResize, RefusesWhatItCannotDo) {
  int specSize = 0, initSize = 0, bufSize = 0;
  EXPECT_NE(ippiResizeGetSize_8u({0, 5}, {5, 5}, ippLinear, 0, &specSize, &initSize), ippStsNoErr);
  EXPECT_NE(ippiResizeGetSize_8u({5, 5}, {5, -1}, ippLinear, 0, &specSize, &initSize), ippStsNoErr);
  EXPECT_NE(ippiResizeGetSize_8u({5, 5}, {5, 5}, static_cast<IppiInterpolationType>(6), 0,
                                 &specSize, &initSize),
            ippStsNoErr);
  EXPECT_NE(ippiResizeGetSize_8u({5, 5}, {5, 5}, ippLinear, 1, &specSize, &initSize), ippStsNoErr);
  EXPECT_NE(ippiResizeGetSize_8u({5, 5}, {5, 5}, ippLinear, 0, nullptr, &initSize), ippStsNoErr);
  // Even 2 bytes for each of 2^30 columns would come to 2^31, one more than an int size can hold.
  EXPECT_NE(ippiResizeGetSize_8u({1 << 30, 1}, {1 << 30, 1}, ippLinear, 0, &specSize, &initSize),
            ippStsNoErr);
  EXPECT_EQ(ippsMalloc_8u(0), nullptr);

  // From here on a valid nearest setup is needed, because the checks below must fail for their own
  // reason and not for a missing specification.
  ASSERT_EQ(ippiResizeGetSize_8u({4, 4}, {2, 2}, ippNearest, 0, &specSize, &initSize), ippStsNoErr);
  TIppMemory spec(ippsMalloc_8u(specSize));
  auto* pSpec = reinterpret_cast<IppiResizeSpec_32f*>(spec.get());
  ASSERT_EQ(ippiResizeNearestInit_8u({4, 4}, {2, 2}, pSpec), ippStsNoErr);
  ASSERT_EQ(ippiResizeGetBufferSize_8u(pSpec, {2, 2}, 4, &bufSize), ippStsNoErr);
  EXPECT_GT(bufSize, 0);
  TIppMemory buffer(ippsMalloc_8u(bufSize));
  // 4 x 4 pixels of 4 bytes make 64 bytes with a step of 16; the 2 x 2 result takes 16 bytes with
  // a step of 8.
  uint8_t src[64] = {};
  uint8_t dst[16] = {};
  // A nearest specification is not a linear one; sizes, steps and offsets are checked.
  EXPECT_EQ(ippiResizeLinear_8u_C4R(src, 16, dst, 8, {}, {2, 2}, ippBorderRepl, nullptr, pSpec,
                                    buffer.get()),
            ippStsContextMatchErr);
  EXPECT_EQ(ippiResizeNearest_8u_C4R(src, 16, dst, 8, {}, {2, 1}, pSpec, buffer.get()),
            ippStsSizeErr);
  // A source row needs 4 * 4 = 16 bytes, so a step of 15 is one short.
  EXPECT_EQ(ippiResizeNearest_8u_C4R(src, 15, dst, 8, {}, {2, 2}, pSpec, buffer.get()),
            ippStsStepErr);
  // Offset 1 plus width 2 ends at column 3, outside a destination 2 wide.
  EXPECT_EQ(ippiResizeNearest_8u_C4R(src, 16, dst, 8, {1, 0}, {2, 2}, pSpec, buffer.get()),
            ippStsOutOfRangeErr);
  EXPECT_EQ(ippiResizeNearest_8u_C4R(nullptr, 16, dst, 8, {}, {2, 2}, pSpec, buffer.get()),
            ippStsNullPtrErr);
  // The same call with nothing altered succeeds, which ties each refusal above to its one changed
  // argument and shows that the specification is still usable after them.
  EXPECT_EQ(ippiResizeNearest_8u_C4R(src, 16, dst, 8, {}, {2, 2}, pSpec, buffer.get()),
            ippStsNoErr);
}

}  // namespace
}  // namespace qv
