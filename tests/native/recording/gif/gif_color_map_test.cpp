#include "recording/gif/gif_color_map.h"

#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

struct Warned {
  TGIFPersistent* Sender;
  std::string Message;
};

class ColorMapTest : public ::testing::Test {
 protected:
  ColorMapTest() {
    Image.OnWarning = [this](TGIFPersistent* Sender, TGIFSeverity Severity,
                             const std::string& Message) {
      EXPECT_EQ(Severity, gsWarning);
      Warnings.push_back({Sender, Message});
    };
  }
  TGIFImage Image;
  std::vector<Warned> Warnings;
};

TEST(BitsForColors, NeedsTheSmallestPowerOfTwo) {
  const std::pair<int, int> Cases[] = {{0, 0}, {1, 1},  {2, 1},  {3, 2},  {4, 2},   {5, 3},  {8, 3},
                                       {9, 4}, {17, 5}, {64, 6}, {65, 7}, {129, 8}, {256, 8}};
  for (auto [Colors, Bits] : Cases) EXPECT_EQ(BitsForColors(Colors), Bits) << Colors;
}

TEST_F(ColorMapTest, SavesPaddedWithBlackToAPowerOfTwo) {
  const std::pair<int, std::size_t> Cases[] = {{0, 0}, {1, 2}, {3, 4}, {5, 8}, {129, 256}};
  for (auto [Colors, Entries] : Cases) {
    TGIFSubImage Frame(&Image);
    for (int i = 0; i < Colors; ++i) Frame.ColorMap().Add(0x010203u * (i + 1) & 0xFFFFFF);
    MemoryByteStream Stream;
    Frame.ColorMap().SaveToStream(Stream);
    ASSERT_EQ(Stream.Bytes().size(), 3 * Entries) << Colors;
    for (std::size_t i = 3 * Colors; i < 3 * Entries; ++i) EXPECT_EQ(Stream.Bytes()[i], 0);
    if (Colors > 0) {  // red, green, blue order of TColor $00BBGGRR
      EXPECT_EQ(Stream.Bytes()[0], 0x03);
      EXPECT_EQ(Stream.Bytes()[2], 0x01);
    }
  }
}

TEST_F(ColorMapTest, IndexOfFindsTheLastDuplicateUntilOptimised) {
  TGIFSubImage Frame(&Image);
  TGIFColorMap& Map = Frame.ColorMap();
  Map.Add(0x112233);
  Map.Add(0x445566);
  Map.Add(0x112233);
  EXPECT_EQ(Map.IndexOf(0x112233), 2);
  Map.SetOptimized(true);
  EXPECT_EQ(Map.IndexOf(0x112233), 0);
  EXPECT_EQ(Map.IndexOf(0x999999), -1);
  EXPECT_EQ(Map.AddUnique(0x445566), 1);
  EXPECT_EQ(Map.Count(), 3);
}

TEST_F(ColorMapTest, GrowsInSteps_AndRefusesA257thColour) {
  TGIFSubImage Frame(&Image);
  TGIFColorMap& Map = Frame.ColorMap();
  Map.Add(1);
  EXPECT_EQ(Map.Capacity(), 16);
  for (int i = 1; i < 17; ++i) Map.Add(i + 1);
  EXPECT_EQ(Map.Capacity(), 32);
  for (int i = 17; i < 256; ++i) Map.Add(i + 1);
  EXPECT_EQ(Map.Capacity(), 256);
  EXPECT_TRUE(Map.Optimized() == false);
  try {
    Map.Add(0);
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Color table overflow");
  }
}

TEST_F(ColorMapTest, IndexErrors) {
  TGIFSubImage Frame(&Image);
  TGIFColorMap& Map = Frame.ColorMap();
  for (TColor C : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFFFFu}) Map.Add(C);

  EXPECT_EQ(Map.GetColor(300), 0x0000FFu);  // entry 0, with a warning
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_EQ(Warnings[0].Message, "Invalid color index");
  EXPECT_EQ(Warnings[0].Sender, &Map);

  EXPECT_THROW(Map.SetColor(4, 0), GIFException);
  EXPECT_THROW(Map.Delete(-1), GIFException);
  Map.Delete(1);
  EXPECT_EQ(Map.Count(), 3);
  EXPECT_EQ(Map.GetColor(1), 0xFF0000u);

  Map.Clear();
  try {
    Map.GetColor(0);
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Color table is empty");
  }
}

TEST_F(ColorMapTest, LoadReadsExactly_AndImportsQuadsAsRGB) {
  TGIFSubImage Frame(&Image);
  TGIFColorMap& Map = Frame.ColorMap();
  MemoryByteStream Short(Bytes{1, 2, 3, 4, 5});
  EXPECT_THROW(Map.LoadFromStream(Short, 2), GIFException);

  MemoryByteStream Two(Bytes{1, 2, 3, 4, 5, 6, 7});
  Map.LoadFromStream(Two, 2);
  EXPECT_EQ(Map.Count(), 2);
  EXPECT_EQ(Map.Data()[1], (TGIFColor{4, 5, 6}));
  EXPECT_EQ(Two.Position(), 6);

  const std::uint8_t Quads[] = {10, 20, 30, 0, 40, 50, 60, 0};  // blue, green, red, reserved
  Map.ImportColorTable(Quads, 2);
  EXPECT_EQ(Map.Data()[0], (TGIFColor{30, 20, 10}));
  EXPECT_EQ(Map.Data()[1], (TGIFColor{60, 50, 40}));
}

TEST_F(ColorMapTest, AssignCopiesEntriesCapacityAndFlag) {
  TGIFSubImage A(&Image), B(&Image);
  for (int i = 0; i < 20; ++i) A.ColorMap().Add(i);
  A.ColorMap().SetOptimized(true);
  B.ColorMap().Assign(A.ColorMap());
  EXPECT_EQ(B.ColorMap().Count(), 20);
  EXPECT_EQ(B.ColorMap().Capacity(), 32);
  EXPECT_TRUE(B.ColorMap().Optimized());
  EXPECT_EQ(B.ColorMap().GetColor(19), 19u);
}

TEST_F(ColorMapTest, OptimiseSortsByUse_RemapsPixels_AndDropsUnused) {
  // 4 colours; pixels use colour 2 ten times and colour 0 five times.
  Bytes Pixels(15, 0);
  for (int i = 0; i < 10; ++i) Pixels[i] = 2;
  TGIFSubImage* Frame = test::AddFrame(Image, 15, 1, 4, Pixels);
  EXPECT_TRUE(Frame->ColorMap().Optimize());
  EXPECT_EQ(Frame->ColorMap().Count(), 2);
  EXPECT_TRUE(Frame->ColorMap().Optimized());
  EXPECT_EQ(Frame->ColorMap().Data()[0], (TGIFColor{2, 2, 2}));
  EXPECT_EQ(Frame->ColorMap().Data()[1], (TGIFColor{0, 0, 0}));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(Frame->Data()[i], i < 10 ? 0 : 1);
}

TEST_F(ColorMapTest, OptimiseKeepsATableAlreadyInOrder_WithAnUnusedColourLast) {
  const Bytes Pixels = {0, 0, 0, 1, 1, 2};
  TGIFSubImage* Frame = test::AddFrame(Image, 6, 1, 4, Pixels);
  EXPECT_TRUE(Frame->ColorMap().Optimize());
  EXPECT_EQ(Frame->ColorMap().Count(), 4);
  EXPECT_EQ(Frame->ColorMap().Data()[3], (TGIFColor{3, 3, 3}));
  EXPECT_EQ(Frame->Data()[5], 2);
}

TEST_F(ColorMapTest, OptimiseOrdersEqualCountsAsItsSortLeavesThem) {
  // The sort swaps the two unused colours at the end, so the table is no longer "in order":
  // it is rewritten and the unused colours go.
  const Bytes Pixels = {0, 0, 0, 1, 1, 2};
  TGIFSubImage* Frame = test::AddFrame(Image, 6, 1, 5, Pixels);
  EXPECT_TRUE(Frame->ColorMap().Optimize());
  EXPECT_EQ(Frame->ColorMap().Count(), 3);
  EXPECT_EQ(Frame->Data()[5], 2);
}

TEST_F(ColorMapTest, OptimiseRemapsTheTransparentIndex) {
  const Bytes Pixels = {1, 1, 1, 0};
  TGIFSubImage* Frame = test::AddFrame(Image, 4, 1, 2, Pixels);
  auto Owned = std::make_unique<TGIFGraphicControlExtension>(Frame);
  TGIFGraphicControlExtension* GCE = Owned.get();
  Frame->Extensions().Add(std::move(Owned));
  GCE->SetTransparent(true);
  GCE->SetTransparentColorIndex(0);
  Frame->ColorMap().Optimize();
  EXPECT_EQ(GCE->TransparentColorIndex(), 1);
  EXPECT_EQ(Frame->Data()[3], 1);
}

TEST_F(ColorMapTest, GlobalOptimiseCountsOnlyFramesThatUseIt) {
  const std::vector<TGIFColor> Map = test::Ramp(3);
  Image.GlobalColorMap().ImportColorMap(Map.data(), 3);
  EXPECT_FALSE(Image.GlobalColorMap().Optimize());  // no frames yet
  test::AddFrame(Image, 3, 1, 0, Bytes{2, 2, 1});
  TGIFSubImage* Own = test::AddFrame(Image, 3, 1, 3, Bytes{0, 0, 0});
  EXPECT_TRUE(Image.GlobalColorMap().Optimize());
  EXPECT_EQ(Image.GlobalColorMap().Count(), 2);
  EXPECT_EQ(Image.Images().GetImage(0)->Data()[0], 0);
  EXPECT_EQ(Image.Images().GetImage(0)->Data()[2], 1);
  EXPECT_EQ(Own->Data()[0], 0);  // its local map is not touched
}

}  // namespace
}  // namespace qv
