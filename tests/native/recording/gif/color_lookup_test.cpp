// The colour lookups' arithmetic on small tables, and the fixed palettes.
#include "recording/gif/color_lookup.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/native/recording/gif/color_test_support.h"

namespace qv {
namespace {

struct Looked {
  int Index;
  int R, G, B;
};

Looked Look(TColorLookup& Lookup, int Red, int Green, int Blue) {
  std::uint8_t R, G, B;
  const int Index = Lookup.Lookup(static_cast<std::uint8_t>(Red), static_cast<std::uint8_t>(Green),
                                  static_cast<std::uint8_t>(Blue), R, G, B);
  return Looked{Index, R, G, B};
}

TEST(FixedPalettes, HoldTheirColoursInOrder) {
  const TGIFPaletteEntries Web = WebPaletteColors();
  ASSERT_EQ(Web.size(), 216u);
  EXPECT_EQ(Web[36 * 1 + 6 * 2 + 3], (TGIFColor{51, 102, 153}));
  EXPECT_EQ(Web[215], (TGIFColor{255, 255, 255}));
  EXPECT_EQ(GrayPaletteColors().size(), 256u);
  EXPECT_EQ(GrayPaletteColors()[77], (TGIFColor{77, 77, 77}));
  EXPECT_EQ(MonochromePaletteColors(), (TGIFPaletteEntries{{0, 0, 0}, {255, 255, 255}}));
  EXPECT_EQ(WindowsGrayPaletteColors(),
            (TGIFPaletteEntries{{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}));
  ASSERT_EQ(DefaultPaletteColors().size(), 20u);
  EXPECT_EQ(DefaultPaletteColors()[7], (TGIFColor{192, 192, 192}));
  // Without a platform provider the halftone stand-in keeps the system colours at the ends.
  const TGIFPaletteEntries Halftone = HalftonePaletteColors();
  ASSERT_EQ(Halftone.size(), 256u);
  EXPECT_EQ(Halftone[9], DefaultPaletteColors()[9]);
  EXPECT_EQ(Halftone[246], DefaultPaletteColors()[10]);
}

TEST(MonochromeLookup, SplitsAtTheWeightedSum32512) {
  TMonochromeLookup Lookup;
  EXPECT_EQ(Lookup.Colors(), 2);
  const Looked Dark = Look(Lookup, 127, 127, 127);  // 77·127 + 150·127 + 29·127 = 32,512
  EXPECT_EQ(Dark.Index, 0);
  EXPECT_EQ(Dark.R, 0);
  const Looked Light = Look(Lookup, 128, 128, 128);
  EXPECT_EQ(Light.Index, 1);
  EXPECT_EQ(Light.G, 255);
  EXPECT_EQ(Look(Lookup, 0, 217, 0).Index, 1);  // 150·217 = 32,550
  EXPECT_EQ(Look(Lookup, 0, 216, 0).Index, 0);  // 32,400
}

TEST(NetscapeLookup, ChannelLevelsAndIndex) {
  TNetscapeColorLookup Lookup;
  EXPECT_EQ(Lookup.Colors(), 216);
  // (value + 3) div 51: 0..47, 48..98, 99..149, 150..200, 201..251, 252..255.
  const int Bounds[6][2] = {{0, 47}, {48, 98}, {99, 149}, {150, 200}, {201, 251}, {252, 255}};
  for (int Level = 0; Level < 6; ++Level) {
    for (int V = Bounds[Level][0]; V <= Bounds[Level][1]; ++V) {
      const Looked L = Look(Lookup, V, 0, 0);
      ASSERT_EQ(L.Index, 36 * Level) << V;
      ASSERT_EQ(L.R, 51 * Level) << V;
    }
  }
  const Looked L = Look(Lookup, 60, 120, 255);
  EXPECT_EQ(L.Index, 36 * 1 + 6 * 2 + 5);
  EXPECT_EQ((TGIFColor{static_cast<std::uint8_t>(L.R), static_cast<std::uint8_t>(L.G),
                       static_cast<std::uint8_t>(L.B)}),
            WebPaletteColors()[L.Index]);
}

TEST(GrayScaleLookup, WeightedGrey) {
  TGrayScaleLookup Lookup;
  EXPECT_EQ(Look(Lookup, 255, 255, 255).Index, 255);
  const Looked Blue = Look(Lookup, 0, 0, 255);  // 29·255 shr 8 = 28
  EXPECT_EQ(Blue.Index, 28);
  EXPECT_EQ(Blue.R, 28);
  EXPECT_EQ(Blue.B, 28);
  EXPECT_EQ(Look(Lookup, 255, 0, 0).Index, 76);
}

TEST(FastColorLookup, CellsOfFiveBitsPerChannel) {
  // Entries 1 and 3 share a cell: the lower index owns it. Entry 2 is alone in its cell.
  const TGIFPaletteEntries Palette = {{0, 0, 0}, {200, 100, 50}, {10, 250, 90}, {201, 101, 51}};
  TFastColorLookup Lookup(Palette);
  EXPECT_EQ(Lookup.Colors(), 4);
  EXPECT_EQ(Look(Lookup, 203, 102, 52).Index, 1);
  const Looked Own = Look(Lookup, 12, 251, 93);
  EXPECT_EQ(Own.Index, 2);
  EXPECT_EQ(Own.G, 250);

  // An empty cell is filled by the first colour looked up in it, by the smallest sum of
  // channel differences (the first entry among equals), and keeps that index.
  const Looked First = Look(Lookup, 104, 50, 20);  // 1: 96+50+30=176, 0: 174 -> entry 0
  EXPECT_EQ(First.Index, 0);
  EXPECT_EQ(Look(Lookup, 111, 55, 23).Index, 0);  // same cell, though entry 1 is nearer now
}

TEST(FastColorLookup, TheLastEntryOwnsItsCellToo) {
  TGIFPaletteEntries Palette(256, TGIFColor{10, 10, 10});
  Palette[255] = TGIFColor{255, 255, 255};
  TFastColorLookup Lookup(Palette);
  const Looked L = Look(Lookup, 250, 249, 252);
  EXPECT_EQ(L.Index, 255);
  EXPECT_EQ(L.B, 255);
  EXPECT_EQ(Look(Lookup, 200, 200, 200).Index, 255);  // 165 from white, 570 from grey 10
  EXPECT_EQ(Look(Lookup, 130, 130, 130).Index, 0);    // 375 from white, 360 from grey 10
}

TEST(FastColorLookup, FirstEntryWinsEqualSums) {
  const TGIFPaletteEntries Palette = {{100, 0, 0}, {0, 100, 0}};
  TFastColorLookup Lookup(Palette);
  EXPECT_EQ(Look(Lookup, 50, 50, 0).Index, 0);
}

TEST(SlowColorLookup, IsTheNearestBySquaredDistanceFirstAmongEquals) {
  std::mt19937 Rng(7);
  for (int Round = 0; Round < 20; ++Round) {
    TGIFPaletteEntries Palette(1 + Rng() % 256);
    for (TGIFColor& C : Palette) {
      // Coarse values make equal distances and repeated entries common.
      C = TGIFColor{static_cast<std::uint8_t>(Rng() % 5 * 60),
                    static_cast<std::uint8_t>(Rng() % 5 * 60),
                    static_cast<std::uint8_t>(Rng() % 5 * 60)};
    }
    TSlowColorLookup Lookup(Palette);
    for (int i = 0; i < 2000; ++i) {
      const int R = static_cast<int>(Rng() % 256), G = static_cast<int>(Rng() % 256),
                B = static_cast<int>(Rng() % 256);
      const int Expected = test::BruteNearest(Palette, R, G, B);
      const Looked L = Look(Lookup, R, G, B);
      ASSERT_EQ(L.Index, Expected) << R << "," << G << "," << B;
      ASSERT_EQ(L.R, Palette[Expected].Red);
      ASSERT_EQ(Look(Lookup, R, G, B).Index, Expected);  // from the cache now
    }
  }
}

TEST(ColorLookups, WithoutColoursTheyCannotBeUsed) {
  EXPECT_EQ(TFastColorLookup(TGIFPaletteEntries{}).Colors(), 0);
  EXPECT_EQ(TSlowColorLookup(TGIFPaletteEntries{}).Colors(), 0);
  EXPECT_EQ(TFastColorLookup(TGIFPaletteEntries(300)).Colors(), 256);
}

}  // namespace
}  // namespace qv
