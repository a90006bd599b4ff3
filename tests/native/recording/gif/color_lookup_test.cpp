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

Looked Look(TColorLookup& lookup, int red, int green, int blue) {
  uint8_t r, g, b;
  const int index = lookup.Lookup(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                  static_cast<uint8_t>(blue), r, g, b);
  return Looked{index, r, g, b};
}

TEST(FixedPalettes, HoldTheirColoursInOrder) {
  const TGIFPaletteEntries web = WebPaletteColors();
  ASSERT_EQ(web.size(), 216u);
  EXPECT_EQ(web[36 * 1 + 6 * 2 + 3], (TGIFColor{51, 102, 153}));
  EXPECT_EQ(web[215], (TGIFColor{255, 255, 255}));
  EXPECT_EQ(GrayPaletteColors().size(), 256u);
  EXPECT_EQ(GrayPaletteColors()[77], (TGIFColor{77, 77, 77}));
  EXPECT_EQ(MonochromePaletteColors(), (TGIFPaletteEntries{{0, 0, 0}, {255, 255, 255}}));
  EXPECT_EQ(WindowsGrayPaletteColors(),
            (TGIFPaletteEntries{{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}));
  ASSERT_EQ(DefaultPaletteColors().size(), 20u);
  EXPECT_EQ(DefaultPaletteColors()[7], (TGIFColor{192, 192, 192}));
  // Without a platform provider the halftone stand-in keeps the system colours at the ends.
  const TGIFPaletteEntries halftone = HalftonePaletteColors();
  ASSERT_EQ(halftone.size(), 256u);
  EXPECT_EQ(halftone[9], DefaultPaletteColors()[9]);
  EXPECT_EQ(halftone[246], DefaultPaletteColors()[10]);
}

TEST(MonochromeLookup, SplitsAtTheWeightedSum32512) {
  TMonochromeLookup lookup;
  EXPECT_EQ(lookup.Colors(), 2);
  const Looked dark = Look(lookup, 127, 127, 127);  // 77·127 + 150·127 + 29·127 = 32,512
  EXPECT_EQ(dark.Index, 0);
  EXPECT_EQ(dark.R, 0);
  const Looked light = Look(lookup, 128, 128, 128);
  EXPECT_EQ(light.Index, 1);
  EXPECT_EQ(light.G, 255);
  EXPECT_EQ(Look(lookup, 0, 217, 0).Index, 1);  // 150·217 = 32,550
  EXPECT_EQ(Look(lookup, 0, 216, 0).Index, 0);  // 32,400
}

TEST(NetscapeLookup, ChannelLevelsAndIndex) {
  TNetscapeColorLookup lookup;
  EXPECT_EQ(lookup.Colors(), 216);
  // (value + 3) div 51: 0..47, 48..98, 99..149, 150..200, 201..251, 252..255.
  const int bounds[6][2] = {{0, 47}, {48, 98}, {99, 149}, {150, 200}, {201, 251}, {252, 255}};
  for (int level = 0; level < 6; ++level) {
    for (int v = bounds[level][0]; v <= bounds[level][1]; ++v) {
      const Looked l = Look(lookup, v, 0, 0);
      ASSERT_EQ(l.Index, 36 * level) << v;
      ASSERT_EQ(l.R, 51 * level) << v;
    }
  }
  const Looked l = Look(lookup, 60, 120, 255);
  EXPECT_EQ(l.Index, 36 * 1 + 6 * 2 + 5);
  EXPECT_EQ(
      (TGIFColor{static_cast<uint8_t>(l.R), static_cast<uint8_t>(l.G), static_cast<uint8_t>(l.B)}),
      WebPaletteColors()[l.Index]);
}

TEST(GrayScaleLookup, WeightedGrey) {
  TGrayScaleLookup lookup;
  EXPECT_EQ(Look(lookup, 255, 255, 255).Index, 255);
  const Looked blue = Look(lookup, 0, 0, 255);  // 29·255 shr 8 = 28
  EXPECT_EQ(blue.Index, 28);
  EXPECT_EQ(blue.R, 28);
  EXPECT_EQ(blue.B, 28);
  EXPECT_EQ(Look(lookup, 255, 0, 0).Index, 76);
}

TEST(FastColorLookup, CellsOfFiveBitsPerChannel) {
  // Entries 1 and 3 share a cell: the lower index owns it. Entry 2 is alone in its cell.
  const TGIFPaletteEntries palette = {{0, 0, 0}, {200, 100, 50}, {10, 250, 90}, {201, 101, 51}};
  TFastColorLookup lookup(palette);
  EXPECT_EQ(lookup.Colors(), 4);
  EXPECT_EQ(Look(lookup, 203, 102, 52).Index, 1);
  const Looked own = Look(lookup, 12, 251, 93);
  EXPECT_EQ(own.Index, 2);
  EXPECT_EQ(own.G, 250);

  // An empty cell is filled by the first colour looked up in it, by the smallest sum of
  // channel differences (the first entry among equals), and keeps that index.
  const Looked first = Look(lookup, 104, 50, 20);  // 1: 96+50+30=176, 0: 174 -> entry 0
  EXPECT_EQ(first.Index, 0);
  EXPECT_EQ(Look(lookup, 111, 55, 23).Index, 0);  // same cell, though entry 1 is nearer now
}

TEST(FastColorLookup, TheLastEntryOwnsItsCellToo) {
  TGIFPaletteEntries palette(256, TGIFColor{10, 10, 10});
  palette[255] = TGIFColor{255, 255, 255};
  TFastColorLookup lookup(palette);
  const Looked l = Look(lookup, 250, 249, 252);
  EXPECT_EQ(l.Index, 255);
  EXPECT_EQ(l.B, 255);
  EXPECT_EQ(Look(lookup, 200, 200, 200).Index, 255);  // 165 from white, 570 from grey 10
  EXPECT_EQ(Look(lookup, 130, 130, 130).Index, 0);    // 375 from white, 360 from grey 10
}

TEST(FastColorLookup, FirstEntryWinsEqualSums) {
  const TGIFPaletteEntries palette = {{100, 0, 0}, {0, 100, 0}};
  TFastColorLookup lookup(palette);
  EXPECT_EQ(Look(lookup, 50, 50, 0).Index, 0);
}

TEST(SlowColorLookup, IsTheNearestBySquaredDistanceFirstAmongEquals) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    TGIFPaletteEntries palette(1 + rng() % 256);
    for (TGIFColor& c : palette) {
      // Coarse values make equal distances and repeated entries common.
      c = TGIFColor{static_cast<uint8_t>(rng() % 5 * 60), static_cast<uint8_t>(rng() % 5 * 60),
                    static_cast<uint8_t>(rng() % 5 * 60)};
    }
    TSlowColorLookup lookup(palette);
    for (int i = 0; i < 2000; ++i) {
      const int r = static_cast<int>(rng() % 256), g = static_cast<int>(rng() % 256),
                b = static_cast<int>(rng() % 256);
      const int expected = test::BruteNearest(palette, r, g, b);
      const Looked l = Look(lookup, r, g, b);
      ASSERT_EQ(l.Index, expected) << r << "," << g << "," << b;
      ASSERT_EQ(l.R, palette[expected].Red);
      ASSERT_EQ(Look(lookup, r, g, b).Index, expected);  // from the cache now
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
