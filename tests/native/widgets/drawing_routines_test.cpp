#include "widgets/drawing_routines.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qv {
namespace {

std::string Describe(const std::vector<TDashSegment>& segments) {
  std::string s;
  for (const auto& seg : segments) s += std::to_string(seg.Length) + (seg.Second ? "S " : "F ");
  return s;
}

TEST(DashSegments, SplitTheRemainderAndKeepBothEndsInTheFirstColour) {
  const struct {
    int length, dash;
    const char* segments;
  } cases[] = {
      {25, 10, "10F 2S 3F 10F "},      // e = 5: s = 2, t = 3
      {40, 10, "10F 10S 10F 10F "},    // a multiple: all full, the last in the first colour
      {31, 10, "10F 10S 1F 10F "},     // e = 1: s = 0, the one-pixel dash before the last
      {33, 10, "10F 2S 10F 1S 10F "},  // e = 3: s = 2 (halves to even), t = 1
      {10, 4, "4F 1S 1F 4F "},         // a 10-pixel dashed edge: 2 left over, one at each end
      {21, 10, "10F 10S 1F "},         // the run ends after L pixels
      {5, 10, "5F "},
      {1, 1, "1F "},
      {0, 10, ""},
      {25, 0, ""},  // dash length 0 draws nothing (and divides by nothing)
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(DashSegments(c.length, c.dash)), c.segments) << c.length << "/" << c.dash;
}

constexpr uint32_t kBlack = 0x00000000, kWhite = 0x00FFFFFF, kNone = 0xDEADBEEF;

TEST(DrawLineDash, ATopEdgeOfTenPixelsInFourPixelDashes) {
  TPixelSurface s(10, 3);
  s.View().Fill(kNone);
  TDrawRectangleRef ref{0, 0, 10, 3, 4, clBlack, clWhite};
  TDrawClass().DrawLineDash(s.View(), ref, true, false);
  const uint32_t expected[10] = {kBlack, kBlack, kBlack, kBlack, kWhite,
                                 kBlack, kBlack, kBlack, kBlack, kBlack};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(s.At(x, 0), expected[x]) << x;
  EXPECT_EQ(s.At(0, 1), kNone);  // only the top row
}

TEST(DrawRectangleDash, AllFourEdgesWithAlphaZeroAndCornersFromTheVerticalRuns) {
  TPixelSurface s(6, 5);
  s.View().Fill(kNone);
  // Red first colour, blue second: BGR bytes of the colour, alpha 0.
  TDrawRectangleRef ref{0, 0, 6, 5, 2, clRed, clBlue};
  TDrawClass().DrawRectangleDash(s.View(), ref);
  constexpr uint32_t red = 0x00FF0000, blue = 0x000000FF;
  EXPECT_EQ(s.At(2, 0), blue);  // horizontal run of 6: 2F 2S 2F
  EXPECT_EQ(s.At(2, 4), blue);
  EXPECT_EQ(s.At(0, 1), red);  // vertical run of 5 (e = 1): 2F 2S 1F
  EXPECT_EQ(s.At(0, 2), blue);
  EXPECT_EQ(s.At(5, 3), blue);
  EXPECT_EQ(s.At(5, 4), red);
  EXPECT_EQ(s.At(2, 2), kNone);  // the inside stays
}

TEST(DrawRectangleDash, ClipsToTheBitmapAndSkipsEmptyBitmapsAndZeroDashes) {
  TPixelSurface s(4, 4);
  s.View().Fill(kNone);
  TDrawClass draw;
  draw.DrawRectangleDash(s.View(), {2, 2, 50, 50, 1, clBlack, clWhite});  // w, h limited to 4
  EXPECT_EQ(s.At(2, 2), kBlack);
  EXPECT_EQ(s.At(3, 3), kNone);  // row y + h − 1 = 5 is outside
  TPixelSurface t(4, 4);
  t.View().Fill(kNone);
  draw.DrawRectangleDash(t.View(), {0, 0, 4, 4, 0, clBlack, clWhite});
  EXPECT_EQ(t.At(0, 0), kNone);
  draw.DrawRectangleDash(TPixelSurface(0, 0).View(), {0, 0, 4, 4, 2, clBlack, clWhite});
}

TEST(DrawImageToDest, CopiesRowsFromTheTopAndFailsWithTheRowsNumberedReason) {
  TPixelSurface src(4, 3), dst(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.At(x, y) = static_cast<uint32_t>(y * 10 + x);
  TDrawClass draw;
  draw.DrawImageToDest(1, 0, 2, 1, 2, 2, src.View(), dst.View());
  EXPECT_EQ(dst.At(1, 0), 12u);
  EXPECT_EQ(dst.At(2, 1), 23u);
  EXPECT_EQ(dst.At(0, 0), 0u);
  draw.DrawImageToDest(0, 0, 0, 0, 4, 0, src.View(), dst.View());  // H = 0: nothing

  const struct {
    int dx, dy, x, y, w, h;
    const char* error;
  } failures[] = {
      {0, 0, 0, 2, 1, 2, "Err:1"},  // source row 3
      {0, 2, 0, 0, 1, 2, "Err:2"},  // destination row 3
      {0, 0, 3, 0, 2, 1, "Err:3"},  // source columns 3..4
      {3, 0, 0, 0, 2, 1, "Err:3"},  // destination columns 3..4
  };
  for (const auto& f : failures) {
    try {
      draw.DrawImageToDest(f.dx, f.dy, f.x, f.y, f.w, f.h, src.View(), dst.View());
      ADD_FAILURE() << "no error for " << f.error;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), f.error);
    }
  }
  TPixelSurface partial(4, 3);
  EXPECT_THROW(draw.DrawImageToDest(0, 1, 0, 0, 1, 3, src.View(), partial.View()),
               std::runtime_error);
  EXPECT_EQ(partial.At(0, 2), 10u);  // rows copied before the failure stay
}

TEST(GetOpaqueBounds, TheBoxOfTheNonTransparentPixelsOrExplicitlyNone) {
  const struct {
    std::vector<std::pair<int, int>> opaque;
    bool found;
    TRealSize box;
  } cases[] = {
      {{{5, 7}}, true, {5, 7, 5, 7, 1, 1}},
      {{{1, 2}, {8, 3}, {4, 9}}, true, {1, 2, 8, 9, 8, 8}},
      {{{0, 0}, {9, 9}}, true, {0, 0, 9, 9, 10, 10}},
      {{}, false, {-1, -1, 0, 0, 0, 0}},  // nothing to place, not a 2 × 2 box at (-1, -1)
  };
  for (const auto& c : cases) {
    TPixelSurface s(10, 10);
    s.View().Fill(0x00FFFFFF);  // colour without alpha is transparent
    for (auto [x, y] : c.opaque) s.At(x, y) = 0x01000000;
    TRealSize box;
    EXPECT_EQ(GetOpaqueBounds(s.View(), box), c.found);
    EXPECT_EQ(box.x, c.box.x);
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.mx, c.box.mx);
    EXPECT_EQ(box.my, c.box.my);
    EXPECT_EQ(box.w, c.box.w);
    EXPECT_EQ(box.h, c.box.h);
  }
}

}  // namespace
}  // namespace qv
