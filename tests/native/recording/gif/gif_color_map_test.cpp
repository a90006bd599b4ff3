/*
 * Exercises a GIF colour table by itself and inside an image: filling, lookup, loading, saving and
 * optimising. A table belongs to a frame or to the image, because a bad index is reported through
 * the image's OnWarning handler and optimising reads and rewrites frame pixels. The fixture's
 * handler collects those warnings, so a test can tell a tolerated index from one that throws.
 * Optimising tests put their frames into the image with known pixels, since pixel counts decide
 * the new order; the other tests use loose frames whose pixels do not matter.
 */
#include "recording/gif/gif_color_map.h"

#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

// Sender is kept for its address, which tells a test which object raised the warning.
struct Warned {
  TGIFPersistent* Sender;
  std::string Message;
};

class ColorMapTest : public ::testing::Test {
 protected:
  ColorMapTest() {
    // The severity is checked here, so a message of another severity fails the test that caused it
    // even if that test ignores Warnings.
    Image.OnWarning = [this](TGIFPersistent* sender, TGIFSeverity severity,
                             const std::string& message) {
      EXPECT_EQ(severity, gsWarning);
      Warnings.push_back({sender, message});
    };
  }
  TGIFImage Image;
  std::vector<Warned> Warnings;
};

// No colours need no bits, yet a single colour needs one. Just past a power of two the count steps
// up: 64 colours fit in 6 bits, 65 take 7.
TEST(BitsForColors, NeedsTheSmallestPowerOfTwo) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1},  {2, 1},  {3, 2},  {4, 2},   {5, 3},  {8, 3},
                                       {9, 4}, {17, 5}, {64, 6}, {65, 7}, {129, 8}, {256, 8}};
  for (auto [Colors, Bits] : cases) EXPECT_EQ(BitsForColors(Colors), Bits) << Colors;
}

TEST_F(ColorMapTest, SavesPaddedWithBlackToAPowerOfTwo) {
  const std::pair<int, size_t> cases[] = {{0, 0}, {1, 2}, {3, 4}, {5, 8}, {129, 256}};
  for (auto [Colors, Entries] : cases) {
    TGIFSubImage frame(&Image);
    // The product is formed before the mask, so the first colour is $010203: blue 1, green 2, red
    // 3.
    for (int i = 0; i < Colors; ++i) frame.ColorMap().Add(0x010203u * (i + 1) & 0xFFFFFF);
    TMemoryByteStream stream;
    frame.ColorMap().SaveToStream(stream);
    ASSERT_EQ(stream.Bytes().size(), 3 * Entries) << Colors;
    // Three colours are saved as four entries, which leaves bytes 9 to 11 as padding.
    for (size_t i = 3 * Colors; i < 3 * Entries; ++i) EXPECT_EQ(stream.Bytes()[i], 0);
    if (Colors > 0) {  // red, green, blue order of TColor $00BBGGRR
      EXPECT_EQ(stream.Bytes()[0], 0x03);
      EXPECT_EQ(stream.Bytes()[2], 0x01);
    }
  }
}

// The optimised flag changes which duplicate is found, index 2 before and index 0 after, although
// the entries stay the same. AddUnique returns the index of a colour already present and leaves
// the count at 3.
TEST_F(ColorMapTest, IndexOfFindsTheLastDuplicateUntilOptimised) {
  TGIFSubImage frame(&Image);
  TGIFColorMap& map = frame.ColorMap();
  map.Add(0x112233);
  map.Add(0x445566);
  map.Add(0x112233);
  EXPECT_EQ(map.IndexOf(0x112233), 2);
  map.SetOptimized(true);
  EXPECT_EQ(map.IndexOf(0x112233), 0);
  EXPECT_EQ(map.IndexOf(0x999999), -1);
  EXPECT_EQ(map.AddUnique(0x445566), 1);
  EXPECT_EQ(map.Count(), 3);
}

TEST_F(ColorMapTest, GrowsInSteps_AndRefusesA257thColour) {
  TGIFSubImage frame(&Image);
  TGIFColorMap& map = frame.ColorMap();
  map.Add(1);
  EXPECT_EQ(map.Capacity(), 16);
  // This brings the table to 17 entries, one more than the first 16 slots hold, so the capacity
  // doubles.
  for (int i = 1; i < 17; ++i) map.Add(i + 1);
  EXPECT_EQ(map.Capacity(), 32);
  for (int i = 17; i < 256; ++i) map.Add(i + 1);
  EXPECT_EQ(map.Capacity(), 256);
  EXPECT_TRUE(map.Optimized() == false);
  try {
    // The table is full at 256 entries, and adding fails rather than growing or replacing an
    // entry.
    map.Add(0);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
}

TEST_F(ColorMapTest, IndexErrors) {
  TGIFSubImage frame(&Image);
  TGIFColorMap& map = frame.ColorMap();
  for (TColor c : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFFFFu}) map.Add(c);

  // Reading is lenient because a damaged file may hold such an index; writing and deleting below
  // throw on a bad one.
  EXPECT_EQ(map.GetColor(300), 0x0000FFu);  // entry 0, with a warning
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_EQ(Warnings[0].Message, "Invalid color index");
  EXPECT_EQ(Warnings[0].Sender, &map);

  EXPECT_THROW(map.SetColor(4, 0), GIFException);
  EXPECT_THROW(map.Delete(-1), GIFException);
  // Deleting entry 1 moves the later ones down, so blue goes from index 2 to index 1. Pixel values
  // that refer to the table would need the same shift.
  map.Delete(1);
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(map.GetColor(1), 0xFF0000u);

  // With no entry 0 to fall back on, even a read has to throw.
  map.Clear();
  try {
    map.GetColor(0);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table is empty");
  }
}

TEST_F(ColorMapTest, LoadReadsExactly_AndImportsQuadsAsRGB) {
  TGIFSubImage frame(&Image);
  TGIFColorMap& map = frame.ColorMap();
  // Two entries need six bytes and the stream has five.
  TMemoryByteStream truncated(Bytes{1, 2, 3, 4, 5});
  EXPECT_THROW(map.LoadFromStream(truncated, 2), GIFException);

  // The seventh byte must stay unread, since in a GIF the next block starts right behind the
  // table.
  TMemoryByteStream two(Bytes{1, 2, 3, 4, 5, 6, 7});
  map.LoadFromStream(two, 2);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.Data()[1], (TGIFColor{4, 5, 6}));
  EXPECT_EQ(two.Position(), 6);

  const uint8_t quads[] = {10, 20, 30, 0, 40, 50, 60, 0};  // blue, green, red, reserved
  map.ImportColorTable(quads, 2);
  EXPECT_EQ(map.Data()[0], (TGIFColor{30, 20, 10}));
  EXPECT_EQ(map.Data()[1], (TGIFColor{60, 50, 40}));
}

TEST_F(ColorMapTest, AssignCopiesEntriesCapacityAndFlag) {
  TGIFSubImage a(&Image), b(&Image);
  // Twenty entries outgrow 16 slots, so the capacity of 32 checked below can only come from a
  // grown table.
  for (int i = 0; i < 20; ++i) a.ColorMap().Add(i);
  a.ColorMap().SetOptimized(true);
  b.ColorMap().Assign(a.ColorMap());
  EXPECT_EQ(b.ColorMap().Count(), 20);
  EXPECT_EQ(b.ColorMap().Capacity(), 32);
  EXPECT_TRUE(b.ColorMap().Optimized());
  EXPECT_EQ(b.ColorMap().GetColor(19), 19u);
}

TEST_F(ColorMapTest, OptimiseSortsByUse_RemapsPixels_AndDropsUnused) {
  // 4 colours; pixels use colour 2 ten times and colour 0 five times.
  Bytes pixels(15, 0);
  for (int i = 0; i < 10; ++i) pixels[i] = 2;
  TGIFSubImage* frame = test::AddFrame(Image, 15, 1, 4, pixels);
  EXPECT_TRUE(frame->ColorMap().Optimize());
  EXPECT_EQ(frame->ColorMap().Count(), 2);
  EXPECT_TRUE(frame->ColorMap().Optimized());
  EXPECT_EQ(frame->ColorMap().Data()[0], (TGIFColor{2, 2, 2}));
  EXPECT_EQ(frame->ColorMap().Data()[1], (TGIFColor{0, 0, 0}));
  // Old index 2 became 0 and old index 0 became 1, so every pixel still shows its former colour.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(frame->Data()[i], i < 10 ? 0 : 1);
}

// The counts 3, 2, 1, 0 already descend, so nothing is rewritten and the unused fourth colour
// stays. A caller cannot rely on optimising to remove unused entries.
TEST_F(ColorMapTest, OptimiseKeepsATableAlreadyInOrder_WithAnUnusedColourLast) {
  const Bytes pixels = {0, 0, 0, 1, 1, 2};
  TGIFSubImage* frame = test::AddFrame(Image, 6, 1, 4, pixels);
  EXPECT_TRUE(frame->ColorMap().Optimize());
  EXPECT_EQ(frame->ColorMap().Count(), 4);
  EXPECT_EQ(frame->ColorMap().Data()[3], (TGIFColor{3, 3, 3}));
  EXPECT_EQ(frame->Data()[5], 2);
}

TEST_F(ColorMapTest, OptimiseOrdersEqualCountsAsItsSortLeavesThem) {
  // The sort swaps the two unused colours at the end, so the table is no longer "in order":
  // it is rewritten and the unused colours go.
  const Bytes pixels = {0, 0, 0, 1, 1, 2};
  TGIFSubImage* frame = test::AddFrame(Image, 6, 1, 5, pixels);
  EXPECT_TRUE(frame->ColorMap().Optimize());
  EXPECT_EQ(frame->ColorMap().Count(), 3);
  EXPECT_EQ(frame->Data()[5], 2);
}

// Colour 1 is used three times and colour 0 once, so they change places. The transparent index has
// to follow its colour from 0 to 1, or the wrong pixels would turn transparent.
TEST_F(ColorMapTest, OptimiseRemapsTheTransparentIndex) {
  const Bytes pixels = {1, 1, 1, 0};
  TGIFSubImage* frame = test::AddFrame(Image, 4, 1, 2, pixels);
  auto owned = std::make_unique<TGIFGraphicControlExtension>(frame);
  TGIFGraphicControlExtension* gce = owned.get();
  frame->Extensions().Add(std::move(owned));
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(0);
  frame->ColorMap().Optimize();
  EXPECT_EQ(gce->TransparentColorIndex(), 1);
  EXPECT_EQ(frame->Data()[3], 1);
}

TEST_F(ColorMapTest, GlobalOptimiseCountsOnlyFramesThatUseIt) {
  const std::vector<TGIFColor> map = test::Ramp(3);
  Image.GlobalColorMap().ImportColorMap(map.data(), 3);
  EXPECT_FALSE(Image.GlobalColorMap().Optimize());  // no frames yet
  test::AddFrame(Image, 3, 1, 0, Bytes{2, 2, 1});
  // If these three pixels were counted for the global table, its colour 0 would seem used and the
  // table would keep three entries instead of two.
  TGIFSubImage* own = test::AddFrame(Image, 3, 1, 3, Bytes{0, 0, 0});
  EXPECT_TRUE(Image.GlobalColorMap().Optimize());
  EXPECT_EQ(Image.GlobalColorMap().Count(), 2);
  EXPECT_EQ(Image.Images().GetImage(0)->Data()[0], 0);
  EXPECT_EQ(Image.Images().GetImage(0)->Data()[2], 1);
  EXPECT_EQ(own->Data()[0], 0);  // its local map is not touched
}

}  // namespace
}  // namespace qv
