// Every ditherer against a straightforward reference (a full error plane per channel and the
// published kernels), on images of odd sizes, plus the exact figures of the rules.
#include "recording/gif/ditherers.h"

#include <gtest/gtest.h>

#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

using test::AllModes;

// Covers two ways of driving a ditherer: without a skip function whole rows go through DitherRow,
// otherwise the pixels are fed one by one. The ditherer lives for the whole image because it
// carries error from row to row.
template <class TLookup, template <class> class TDitherer>
std::vector<uint8_t> RunDitherer(const TPixelView& image, TLookup& lookup,
                                 const std::function<bool(int, int)>& skip = nullptr) {
  TDitherer<TLookup> d(image.Width, lookup);
  std::vector<uint8_t> out(static_cast<size_t>(image.Width) * image.Height, 0);
  uint8_t r, g, b;
  for (int y = 0; y < image.Height; ++y) {
    uint8_t* row = out.data() + static_cast<size_t>(y) * image.Width;
    if (!skip) {
      DitherRow(d, image.Row(y), row);
      continue;
    }
    // The column is read back from the ditherer after each step, since the direction changes from
    // line to line; the loop ends when it leaves the row on either side. Dither moves on by
    // itself, so only the skipped pixels need NextColumn.
    for (int x = d.Column(); x >= 0 && x < image.Width; x = d.Column()) {
      if (skip(x, y)) {
        d.NextColumn();
        continue;
      }
      const uint32_t p = image.At(x, y);
      row[x] = d.Dither(static_cast<uint8_t>(PixelRed(p)), static_cast<uint8_t>(PixelGreen(p)),
                        static_cast<uint8_t>(PixelBlue(p)), r, g, b);
    }
    // Lines must be closed in order, even one whose pixels were all skipped, so that the direction
    // and the stored errors stay in step with y.
    d.NextLine();
  }
  return out;
}

// Turns the run-time mode into a ditherer type, with plain TDitherEngine for dmNearest. A value
// outside the modes gives an empty result, which no image here would match.
template <class TLookup>
std::vector<uint8_t> RunMode(TDitherMode mode, const TPixelView& image, TLookup& lookup,
                             const std::function<bool(int, int)>& skip = nullptr) {
  switch (mode) {
    case dmNearest:
      return RunDitherer<TLookup, TDitherEngine>(image, lookup, skip);
    case dmFloydSteinberg:
      return RunDitherer<TLookup, TFloydSteinbergDitherer>(image, lookup, skip);
    case dmStucki:
      return RunDitherer<TLookup, TStuckiDitherer>(image, lookup, skip);
    case dmSierra:
      return RunDitherer<TLookup, TSierraDitherer>(image, lookup, skip);
    case dmJaJuNI:
      return RunDitherer<TLookup, TJaJuNiDitherer>(image, lookup, skip);
    case dmSteveArche:
      return RunDitherer<TLookup, TSteveArcheDitherer>(image, lookup, skip);
    case dmBurkes:
      return RunDitherer<TLookup, TBurkesDitherer>(image, lookup, skip);
  }
  return {};
}

struct Size {
  int W, H;
};
// Widths 1 and 2 are narrower than the three-column reach of dmSteveArche, so its taps fall off
// both sides; a single row has no line below to take error, and 40 rows make the error buffers
// turn over many times.
constexpr Size OddSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {7, 5}, {33, 9}, {4, 40}};

TEST(Ditherers, EqualTheReferenceOnEveryLookupAndSize) {
  for (const Size s : OddSizes) {
    const TPixelSurface images[] = {test::Gradient(s.W, s.H), test::Noise(s.W, s.H, 3),
                                    test::DesktopLike(s.W, s.H, 4)};
    for (const TPixelSurface& image : images) {
      for (TDitherMode mode : AllModes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " size " << s.W << "x" << s.H);
        {
          // Each run gets its own lookup, so nothing that one run leaves in it can influence the
          // other.
          TNetscapeColorLookup a, b;
          EXPECT_EQ(RunMode(mode, image.View(), a), test::ReferenceDither(image.View(), b, mode));
        }
        {
          TMonochromeLookup a, b;
          EXPECT_EQ(RunMode(mode, image.View(), a), test::ReferenceDither(image.View(), b, mode));
        }
        {
          TGrayScaleLookup a, b;
          EXPECT_EQ(RunMode(mode, image.View(), a), test::ReferenceDither(image.View(), b, mode));
        }
        {
          // The fast lookup fills its cells in lookup order, which the scan order decides.
          const TGIFPaletteEntries palette = {{0, 0, 0},     {255, 255, 255}, {200, 30, 30},
                                              {30, 200, 30}, {30, 30, 200},   {128, 128, 128}};
          TFastColorLookup a(palette), b(palette);
          EXPECT_EQ(RunMode(mode, image.View(), a), test::ReferenceDither(image.View(), b, mode));
        }
      }
    }
  }
}

TEST(Ditherers, EqualTheReferenceThroughTheVirtualLookup) {
  const TPixelSurface image = test::Noise(13, 6, 11);
  for (TDitherMode mode : AllModes) {
    TNetscapeColorLookup a, b;
    // Binding to the base class makes RunMode deduce TColorLookup as its lookup type, so the
    // ditherer calls through the base, while the reference uses the concrete class.
    TColorLookup& base = a;
    EXPECT_EQ(RunMode(mode, image.View(), base), test::ReferenceDither(image.View(), b, mode));
  }
}

TEST(Ditherers, SkippedPixelsAddNoErrorAndKeepTheColumn) {
  const TPixelSurface image = test::Gradient(17, 8);
  // Skips about a fifth of the pixels, one column further right on each row: 0, 5, 10 and 15 on
  // row 0, then 1, 6, 11 and 16 on row 1. Both of these rows thus begin with a skipped pixel in
  // their own scan direction.
  const auto skip = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
  for (TDitherMode mode : AllModes) {
    SCOPED_TRACE(mode);
    TNetscapeColorLookup a, b;
    std::vector<uint8_t> got = RunMode(mode, image.View(), a, skip);
    const std::vector<uint8_t> expected = test::ReferenceDither(image.View(), b, mode, skip);
    EXPECT_EQ(got, expected);
  }
}

TEST(FloydSteinberg, GreyRowOnMonochromeAlternates) {
  // 128 is white (error -127); then 128 + (7·-127 + 8) div 16 = 73, black (error 73); then
  // 128 + (7·73 + 8) div 16 = 160, white; and so on.
  const TPixelSurface image =
      test::MakeImage(6, 1, [](int, int) { return test::Rgb(128, 128, 128); });
  TMonochromeLookup lookup;
  // The row goes on with 87 (black), 166 (white) and 90 (black). A single row keeps the sums
  // simple, as only the weight of 7 lands inside the image.
  EXPECT_EQ(RunMode(dmFloydSteinberg, image.View(), lookup),
            (std::vector<uint8_t>{1, 0, 1, 0, 1, 0}));
}

// A lookup that records what it was asked and answers from a script of palette colours.
struct ScriptedLookup {
  // Its size before the push is also the position in the script. The struct needs no base class,
  // because the ditherers take the lookup as a template parameter.
  std::vector<int> Asked;
  std::vector<int> Answers;  // the red of each answer in turn; then the value itself
  int Colors() const { return 256; }
  uint8_t Lookup(uint8_t red, uint8_t, uint8_t, uint8_t& r, uint8_t& g, uint8_t& b) {
    const int answer = Asked.size() < Answers.size() ? Answers[Asked.size()] : red;
    Asked.push_back(red);
    r = static_cast<uint8_t>(answer);
    // Green and blue are answered as 0, which matches the test image, so error arises in red
    // alone.
    g = b = 0;
    return 0;
  }
};

TEST(FloydSteinberg, ClampsBeforeTheErrorIsTaken) {
  // Pixel 0 (100) is answered 54: error 46, so pixel 1 (250) gets (7·46 + 8) div 16 = +20 and
  // is looked up as 255, not 270. Answered 245, its error is 10 (from 255), and pixel 2 (10)
  // gets (7·10 + 8) div 16 = 4.
  const int reds[] = {100, 250, 10};
  const TPixelSurface image =
      test::MakeImage(3, 1, [&](int x, int) { return test::Rgb(reds[x], 0, 0); });
  ScriptedLookup lookup;
  // The third question has no scripted answer and gets its own value back.
  lookup.Answers = {54, 245};
  RunDitherer<ScriptedLookup, TFloydSteinbergDitherer>(image.View(), lookup);
  EXPECT_EQ(lookup.Asked, (std::vector<int>{100, 255, 14}));
}

// Each pixel is already a palette colour, so the error is 0 everywhere and no mode has anything to
// spread. A result that differs from dmNearest would mean error made from nothing.
TEST(Ditherers, ExactPaletteColoursGiveTheNearestIndices) {
  const TGIFPaletteEntries web = WebPaletteColors();
  std::mt19937 rng(5);
  const TPixelSurface image = test::MakeImage(23, 11, [&](int, int) {
    const TGIFColor& c = web[rng() % web.size()];
    return test::Rgb(c.Red, c.Green, c.Blue);
  });
  TNetscapeColorLookup nearest;
  const std::vector<uint8_t> expected = RunMode(dmNearest, image.View(), nearest);
  for (TDitherMode mode : AllModes) {
    TNetscapeColorLookup lookup;
    EXPECT_EQ(RunMode(mode, image.View(), lookup), expected) << mode;
  }
}

TEST(Ditherers, NearestIsTheLookupAloneInEitherDirection) {
  // Four rows include two that are scanned from right to left; their indices must still land at y
  // * 9 + x.
  const TPixelSurface image = test::Noise(9, 4, 8);
  TNetscapeColorLookup lookup;
  const std::vector<uint8_t> got = RunMode(dmNearest, image.View(), lookup);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) {
      const TGIFColor c = test::ColorAt(image.View(), x, y);
      uint8_t r, g, b;
      EXPECT_EQ(got[y * 9 + x], lookup.Lookup(c.Red, c.Green, c.Blue, r, g, b));
    }
  }
}

TEST(Ditherers, KeepTheMeanColourOfAGradient) {
  // Nearest on the monochrome palette shifts a dark-to-light ramp's mean; diffusion keeps it.
  const TPixelSurface image = test::MakeImage(64, 48, [](int x, int y) {
    // Columns step by 4 and 64 of them span the whole range, so a row averages 126 plus y % 4, and
    // the image 127.5.
    const int v = (x * 4 + y) % 256;
    return test::Rgb(v, v, v);
  });
  double source = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) source += PixelRed(image.At(x, y));
  }
  source /= 64 * 48;
  for (TDitherMode mode : AllModes) {
    if (mode == dmNearest) continue;
    TMonochromeLookup lookup;
    const std::vector<uint8_t> out = RunMode(mode, image.View(), lookup);
    double mean = 0;
    // Index 0 is black and the other one white, so the mean is the share of white pixels times
    // 255.
    for (uint8_t i : out) mean += i ? 255 : 0;
    mean /= static_cast<double>(out.size());
    // The mean is not kept exactly: error that would cross the border is dropped and clamping cuts
    // some off, hence the tolerance.
    EXPECT_NEAR(mean, source, 3.0) << mode;
  }
}

}  // namespace
}  // namespace qv
