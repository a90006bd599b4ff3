#include "editor/attach_control.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qv {
namespace {

constexpr uint32_t kVisibleStyle = 0x10000000;  // WS_VISIBLE: the filter takes visibility apart

TEST(SnapCandidates, OnlyVisibleUnminimisedWindowsOfOthersThatAreNotToolWindows) {
  const struct {
    const char* what;
    bool visible;
    uint32_t style, exStyle;
    bool own, listed;
  } cases[] = {
      {"plain", true, kVisibleStyle, 0, false, true},
      {"invisible", false, 0, 0, false, false},
      {"minimised", true, kVisibleStyle | kStyleMinimize, 0, false, false},
      {"maximised", true, kVisibleStyle | kStyleMaximize, 0, false, true},
      {"tool window", true, kVisibleStyle, kExStyleToolWindow, false, false},
      {"tool window with app style", true, kVisibleStyle, kExStyleToolWindow | kExStyleAppWindow,
       false, true},
      {"app window", true, kVisibleStyle, kExStyleAppWindow, false, true},
      {"one of ours", true, kVisibleStyle, kExStyleAppWindow, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsSnapCandidate(c.visible, c.style, c.exStyle, c.own), c.listed) << c.what;
}

TEST(SnapRect, CutsToTheCaptureAreaInsteadOfShifting) {
  const TRect primary{0, 0, 1920, 1080};
  const TRect both{-1920, 0, 1920, 1080};  // a monitor left of the primary
  const TRect left{-1920, 0, 0, 1080};
  const struct {
    const char* what;
    TRect window, area;
    const TRect* monitor;
    std::optional<TRect> snap;
  } cases[] = {
      {"inside", {100, 50, 500, 400}, primary, nullptr, TRect{100, 50, 500, 400}},
      {"partly left of the origin", {-100, 20, 500, 300}, primary, nullptr, TRect{0, 20, 500, 300}},
      {"partly above", {30, -50, 300, 200}, primary, nullptr, TRect{30, 0, 300, 200}},
      {"maximised with an 8-pixel overhang",
       {-8, -8, 1928, 1088},
       primary,
       &primary,
       TRect{0, 0, 1920, 1080}},
      {"on the monitor left of the primary",
       {-1920, 100, -100, 900},
       both,
       nullptr,
       TRect{-1920, 100, -100, 900}},
      {"across both monitors", {-300, 0, 300, 500}, both, nullptr, TRect{-300, 0, 300, 500}},
      {"maximised on the left monitor",
       {-1928, -8, 8, 1088},
       both,
       &left,
       TRect{-1920, 0, 0, 1080}},
      {"outside the area", {-1000, 0, -10, 500}, primary, nullptr, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapRect(c.window, c.area, c.monitor), c.snap) << c.what;
}

TEST(FindWindowAt, TheTopmostWindowHoldingThePointWithItsEdges) {
  TWindowProps list(3);
  list[0].WinRect = {100, 100, 200, 200};  // topmost
  list[1].WinRect = {150, 150, 400, 400};
  list[2].WinRect = {0, 0, 1000, 1000};
  EXPECT_EQ(FindWindowAt(list, {160, 160}), 0);
  EXPECT_EQ(FindWindowAt(list, {200, 200}), 0);  // the right and bottom edges count
  EXPECT_EQ(FindWindowAt(list, {201, 160}), 1);
  EXPECT_EQ(FindWindowAt(list, {50, 50}), 2);
  EXPECT_EQ(FindWindowAt(list, {1001, 5}), -1);
  EXPECT_EQ(FindWindowAt({}, {0, 0}), -1);
}

TEST(CursorDrawPoint, IsTheHotSpotPlacedOnTheCursorInAreaCoordinates) {
  EXPECT_EQ(CursorDrawPoint({150, 80}, {0, 0}, {100, 50}), (TPoint{50, 30}));
  EXPECT_EQ(CursorDrawPoint({150, 80}, {7, 9}, {100, 50}), (TPoint{43, 21}));
  EXPECT_EQ(CursorDrawPoint({-1900, 10}, {0, 0}, {-1920, 0}), (TPoint{20, 10}));
}

TEST(Dimming, ScalesEachColourTo65PercentAndMakesThePixelOpaque) {
  const struct {
    uint8_t in, out;
  } channels[] = {{0, 0}, {1, 1}, {2, 1}, {100, 65}, {128, 83}, {200, 130}, {254, 165}, {255, 166}};
  for (const auto& c : channels) EXPECT_EQ(DimChannel(c.in), c.out) << int(c.in);
  EXPECT_EQ(DimPixel(0x00FF8000), 0xFFA65300u);  // the alpha of a BitBlt capture is 0
  EXPECT_EQ(DimPixel(0xFF204060), 0xFF152A3Eu);

  TPixelSurface source(3, 4), dest(3, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) source.At(x, y) = MakePixel(0, 10 * x, 50 * y, 255);
  DimPixels(source.View(), dest.View(), 1, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool done = y >= 1 && y < 3;
      const uint32_t plain = MakePixel(done ? 255 : 0, 10 * x, 50 * y, 255);
      EXPECT_EQ(source.At(x, y), plain) << x << "," << y;  // made opaque, colours kept
      EXPECT_EQ(dest.At(x, y), done ? DimPixel(plain) : 0u) << x << "," << y;
    }
}

// Bands on several threads dim every row once: sizes that split unevenly, and one too small
// to split.
TEST(Dimming, OnSeveralThreadsEveryRowIsDimmedAsOnOne) {
  for (const auto& [w, h, threads] : {std::tuple{1201, 997, 4}, {640, 411, 8}, {2000, 300, 3}}) {
    TPixelSurface source(w, h), dest(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        source.At(x, y) = MakePixel(0, x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    DimPixelsConcurrently(source.View(), dest.View(), threads);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t plain = MakePixel(255, x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
        wrong += source.At(x, y) != plain || dest.At(x, y) != DimPixel(plain);
      }
    EXPECT_EQ(wrong, 0) << w << "x" << h << " on " << threads;
  }
}

}  // namespace
}  // namespace qv
