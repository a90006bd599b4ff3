// Every ditherer against a straightforward reference (a full error plane per channel and the
// published kernels), on images of odd sizes, plus the exact figures of the rules.
#include "recording/gif/ditherers.h"

#include <gtest/gtest.h>

#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

constexpr TDitherMode AllModes[] = {dmNearest, dmFloydSteinberg, dmStucki, dmSierra,
                                    dmJaJuNI,  dmSteveArche,     dmBurkes};

template <class TLookup, template <class> class TDitherer>
std::vector<std::uint8_t> RunDitherer(const TPixelView& Image, TLookup& Lookup,
                                      const std::function<bool(int, int)>& Skip = nullptr) {
  TDitherer<TLookup> D(Image.Width, Lookup);
  std::vector<std::uint8_t> Out(static_cast<std::size_t>(Image.Width) * Image.Height, 0);
  std::uint8_t R, G, B;
  for (int Y = 0; Y < Image.Height; ++Y) {
    std::uint8_t* Row = Out.data() + static_cast<std::size_t>(Y) * Image.Width;
    if (!Skip) {
      DitherRow(D, Image.Row(Y), Row);
      continue;
    }
    for (int X = D.Column(); X >= 0 && X < Image.Width; X = D.Column()) {
      if (Skip(X, Y)) {
        D.NextColumn();
        continue;
      }
      const std::uint32_t P = Image.At(X, Y);
      Row[X] =
          D.Dither(static_cast<std::uint8_t>(PixelRed(P)), static_cast<std::uint8_t>(PixelGreen(P)),
                   static_cast<std::uint8_t>(PixelBlue(P)), R, G, B);
    }
    D.NextLine();
  }
  return Out;
}

template <class TLookup>
std::vector<std::uint8_t> RunMode(TDitherMode Mode, const TPixelView& Image, TLookup& Lookup,
                                  const std::function<bool(int, int)>& Skip = nullptr) {
  switch (Mode) {
    case dmNearest:
      return RunDitherer<TLookup, TDitherEngine>(Image, Lookup, Skip);
    case dmFloydSteinberg:
      return RunDitherer<TLookup, TFloydSteinbergDitherer>(Image, Lookup, Skip);
    case dmStucki:
      return RunDitherer<TLookup, TStuckiDitherer>(Image, Lookup, Skip);
    case dmSierra:
      return RunDitherer<TLookup, TSierraDitherer>(Image, Lookup, Skip);
    case dmJaJuNI:
      return RunDitherer<TLookup, TJaJuNiDitherer>(Image, Lookup, Skip);
    case dmSteveArche:
      return RunDitherer<TLookup, TSteveArcheDitherer>(Image, Lookup, Skip);
    case dmBurkes:
      return RunDitherer<TLookup, TBurkesDitherer>(Image, Lookup, Skip);
  }
  return {};
}

struct Size {
  int W, H;
};
constexpr Size OddSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {7, 5}, {33, 9}, {4, 40}};

TEST(Ditherers, EqualTheReferenceOnEveryLookupAndSize) {
  for (const Size S : OddSizes) {
    const TPixelSurface Images[] = {test::Gradient(S.W, S.H), test::Noise(S.W, S.H, 3),
                                    test::DesktopLike(S.W, S.H, 4)};
    for (const TPixelSurface& Image : Images) {
      for (TDitherMode Mode : AllModes) {
        SCOPED_TRACE(testing::Message() << "mode " << Mode << " size " << S.W << "x" << S.H);
        {
          TNetscapeColorLookup A, B;
          EXPECT_EQ(RunMode(Mode, Image.View(), A), test::ReferenceDither(Image.View(), B, Mode));
        }
        {
          TMonochromeLookup A, B;
          EXPECT_EQ(RunMode(Mode, Image.View(), A), test::ReferenceDither(Image.View(), B, Mode));
        }
        {
          TGrayScaleLookup A, B;
          EXPECT_EQ(RunMode(Mode, Image.View(), A), test::ReferenceDither(Image.View(), B, Mode));
        }
        {
          // The fast lookup fills its cells in lookup order, which the scan order decides.
          const TGIFPaletteEntries Palette = {{0, 0, 0},     {255, 255, 255}, {200, 30, 30},
                                              {30, 200, 30}, {30, 30, 200},   {128, 128, 128}};
          TFastColorLookup A(Palette), B(Palette);
          EXPECT_EQ(RunMode(Mode, Image.View(), A), test::ReferenceDither(Image.View(), B, Mode));
        }
      }
    }
  }
}

TEST(Ditherers, EqualTheReferenceThroughTheVirtualLookup) {
  const TPixelSurface Image = test::Noise(13, 6, 11);
  for (TDitherMode Mode : AllModes) {
    TNetscapeColorLookup A, B;
    TColorLookup& Virtual = A;
    EXPECT_EQ(RunMode(Mode, Image.View(), Virtual), test::ReferenceDither(Image.View(), B, Mode));
  }
}

TEST(Ditherers, SkippedPixelsAddNoErrorAndKeepTheColumn) {
  const TPixelSurface Image = test::Gradient(17, 8);
  const auto Skip = [](int X, int Y) { return (X * 7 + Y * 3) % 5 == 0; };
  for (TDitherMode Mode : AllModes) {
    SCOPED_TRACE(Mode);
    TNetscapeColorLookup A, B;
    std::vector<std::uint8_t> Got = RunMode(Mode, Image.View(), A, Skip);
    const std::vector<std::uint8_t> Expected = test::ReferenceDither(Image.View(), B, Mode, Skip);
    EXPECT_EQ(Got, Expected);
  }
}

TEST(FloydSteinberg, GreyRowOnMonochromeAlternates) {
  // 128 is white (error -127); then 128 + (7·-127 + 8) div 16 = 73, black (error 73); then
  // 128 + (7·73 + 8) div 16 = 160, white; and so on.
  const TPixelSurface Image =
      test::MakeImage(6, 1, [](int, int) { return test::Rgb(128, 128, 128); });
  TMonochromeLookup Lookup;
  EXPECT_EQ(RunMode(dmFloydSteinberg, Image.View(), Lookup),
            (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0}));
}

// A lookup that records what it was asked and answers from a script of palette colours.
struct ScriptedLookup {
  std::vector<int> Asked;
  std::vector<int> Answers;  // the red of each answer in turn; then the value itself
  int Colors() const { return 256; }
  std::uint8_t Lookup(std::uint8_t Red, std::uint8_t, std::uint8_t, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) {
    const int Answer = Asked.size() < Answers.size() ? Answers[Asked.size()] : Red;
    Asked.push_back(Red);
    R = static_cast<std::uint8_t>(Answer);
    G = B = 0;
    return 0;
  }
};

TEST(FloydSteinberg, ClampsBeforeTheErrorIsTaken) {
  // Pixel 0 (100) is answered 54: error 46, so pixel 1 (250) gets (7·46 + 8) div 16 = +20 and
  // is looked up as 255, not 270. Answered 245, its error is 10 (from 255), and pixel 2 (10)
  // gets (7·10 + 8) div 16 = 4.
  const int Reds[] = {100, 250, 10};
  const TPixelSurface Image =
      test::MakeImage(3, 1, [&](int X, int) { return test::Rgb(Reds[X], 0, 0); });
  ScriptedLookup Lookup;
  Lookup.Answers = {54, 245};
  RunDitherer<ScriptedLookup, TFloydSteinbergDitherer>(Image.View(), Lookup);
  EXPECT_EQ(Lookup.Asked, (std::vector<int>{100, 255, 14}));
}

TEST(Ditherers, ExactPaletteColoursGiveTheNearestIndices) {
  const TGIFPaletteEntries Web = WebPaletteColors();
  std::mt19937 Rng(5);
  const TPixelSurface Image = test::MakeImage(23, 11, [&](int, int) {
    const TGIFColor& C = Web[Rng() % Web.size()];
    return test::Rgb(C.Red, C.Green, C.Blue);
  });
  TNetscapeColorLookup Nearest;
  const std::vector<std::uint8_t> Expected = RunMode(dmNearest, Image.View(), Nearest);
  for (TDitherMode Mode : AllModes) {
    TNetscapeColorLookup Lookup;
    EXPECT_EQ(RunMode(Mode, Image.View(), Lookup), Expected) << Mode;
  }
}

TEST(Ditherers, NearestIsTheLookupAloneInEitherDirection) {
  const TPixelSurface Image = test::Noise(9, 4, 8);
  TNetscapeColorLookup Lookup;
  const std::vector<std::uint8_t> Got = RunMode(dmNearest, Image.View(), Lookup);
  for (int Y = 0; Y < 4; ++Y) {
    for (int X = 0; X < 9; ++X) {
      const TGIFColor C = test::ColorAt(Image.View(), X, Y);
      std::uint8_t R, G, B;
      EXPECT_EQ(Got[Y * 9 + X], Lookup.Lookup(C.Red, C.Green, C.Blue, R, G, B));
    }
  }
}

TEST(Ditherers, KeepTheMeanColourOfAGradient) {
  // Nearest on the monochrome palette shifts a dark-to-light ramp's mean; diffusion keeps it.
  const TPixelSurface Image = test::MakeImage(64, 48, [](int X, int Y) {
    const int V = (X * 4 + Y) % 256;
    return test::Rgb(V, V, V);
  });
  double Source = 0;
  for (int Y = 0; Y < 48; ++Y) {
    for (int X = 0; X < 64; ++X) Source += PixelRed(Image.At(X, Y));
  }
  Source /= 64 * 48;
  for (TDitherMode Mode : AllModes) {
    if (Mode == dmNearest) continue;
    TMonochromeLookup Lookup;
    const std::vector<std::uint8_t> Out = RunMode(Mode, Image.View(), Lookup);
    double Mean = 0;
    for (std::uint8_t I : Out) Mean += I ? 255 : 0;
    Mean /= static_cast<double>(Out.size());
    EXPECT_NEAR(Mean, Source, 3.0) << Mode;
  }
}

}  // namespace
}  // namespace qv
