/*
 * Checks the path from the saved monitor file to the capture area. Bytes are decoded into records
 * with a rectangle and a selected flag, the records are compared with the monitors now present,
 * and a list that does not fit is rebuilt with the primary monitor alone selected. From the global
 * list of records the bounds of the selected ones are then calculated into global area values. The
 * tests for that last step have to fill the list before the call, and their fixture resets the
 * shared values.
 */
#include "app/monitor_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

void PutLE(Bytes& b, int32_t v) {
  // The cast to unsigned makes the shift fill with zeros for negative values too. -1920 is
  // 0xFFFFF880, so the bytes come out as 80 F8 FF FF.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8 * i));
}

// A file as the program writes it, with a chosen Selected byte and padding.
Bytes File(int32_t count, const std::vector<TSavedMonRects>& records, uint8_t selectedByte = 1,
           uint8_t padding = 0) {
  // The count is written as given and not taken from the records, which lets a test promise more
  // or fewer records than follow.
  Bytes b;
  PutLE(b, count);
  for (const auto& r : records) {
    PutLE(b, r.Left);
    PutLE(b, r.Top);
    PutLE(b, r.Right);
    PutLE(b, r.Bottom);
    b.push_back(r.Selected ? selectedByte : 0);
    // Four numbers of 4 bytes, the selected byte and these 3 make a record of 20 bytes.
    b.insert(b.end(), 3, padding);
  }
  return b;
}

const TSavedMonRects kPrimary{0, 0, 1920, 1080, true};
const TSavedMonRects kRight{1920, 0, 3840, 1200, false};

TEST(MonitorLayoutCodec, EncodesLittleEndianRecordsWithZeroPadding) {
  const Bytes data = EncodeMonRects({{-1920, -8, 0x01020304, 1080, true}});
  const Bytes expected{1,    0,    0,    0,     // count
                       0x80, 0xF8, 0xFF, 0xFF,  // -1920
                       0xF8, 0xFF, 0xFF, 0xFF,  // -8
                       0x04, 0x03, 0x02, 0x01,  // right
                       0x38, 0x04, 0x00, 0x00,  // 1080
                       1,    0,    0,    0};    // selected, padding
  EXPECT_EQ(data, expected);
  // 4 bytes for the count and 2 records of 20 bytes.
  EXPECT_EQ(EncodeMonRects({kPrimary, kRight}).size(), 44u);
}

TEST(MonitorLayoutCodec, ReadsWhatItWrites) {
  const TRects rects{kPrimary, kRight, {-3840, -100, -1920, 980, true}};
  const auto decoded = DecodeMonRects(EncodeMonRects(rects));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, rects);
}

TEST(MonitorLayoutCodec, AnySelectedByteCountsAndPaddingIsIgnored) {
  // The selected byte is 2 and the padding 0xAB. A reader that compares the byte with 1, or takes
  // the flag and padding as one 32-bit number, would get the flags wrong.
  const auto decoded = DecodeMonRects(File(2, {kPrimary, kRight}, 2, 0xAB));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE((*decoded)[0].Selected);
  EXPECT_FALSE((*decoded)[1].Selected);
  // The next write stores 1 and zero padding.
  EXPECT_EQ(EncodeMonRects(*decoded), File(2, {kPrimary, kRight}));
}

TEST(MonitorLayoutCodec, BytesBehindTheRecordsAreIgnored) {
  Bytes data = File(1, {kPrimary});
  data.insert(data.end(), {9, 9, 9, 9, 9, 9, 9});
  const auto decoded = DecodeMonRects(data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, TRects{kPrimary});
}

TEST(MonitorLayoutCodec, RejectsShortEmptyAndImpossibleFiles) {
  // 43 bytes where the count of 2 needs 44: a last record that lacks only a padding byte is still
  // refused.
  Bytes shortByOne = File(2, {kPrimary, kRight});
  shortByOne.pop_back();
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {1, 0, 0}},
      {"count 0 in 4 bytes", File(0, {})},
      {"count 0 with a record behind", File(0, {kPrimary})},
      {"negative count", File(-1, {kPrimary})},
      {"INT_MIN count", File(INT32_MIN, {kPrimary})},
      {"count $7FFFFFFF", File(0x7FFFFFFF, {kPrimary})},
      {"count promises more", File(3, {kPrimary, kRight})},
      {"one byte short", shortByOne},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeMonRects(c.data)) << c.name;
}

TEST(MonitorLayoutCodec, CountIsCheckedAgainstTheFileSizeWithoutOverflow) {
  // The result is the size the count calls for, 4 + 1 * 20, and not the size of the file, as the
  // next line shows with 1000 bytes.
  EXPECT_EQ(MonRectsDataSize(1, 24), 24u);
  EXPECT_EQ(MonRectsDataSize(1, 1000), 24u);
  EXPECT_FALSE(MonRectsDataSize(2, 43));
  EXPECT_FALSE(MonRectsDataSize(0, 4));
  // The file size is the largest there is, so only the check of the sign can refuse this count.
  EXPECT_FALSE(MonRectsDataSize(-5, UINT64_MAX));
  EXPECT_FALSE(MonRectsDataSize(INT32_MAX, 1u << 30));
  // The needed size is 42949672944 bytes, which does not fit in 32 bits, so the product has to be
  // formed in 64 bits.
  EXPECT_EQ(MonRectsDataSize(INT32_MAX, UINT64_MAX), 4 + 20ull * INT32_MAX);
}

// The last two fields are the primary flag and the choice made in the dialog. They are set on
// different monitors here, so the results show which of them was used.
std::vector<TMonitorGeometry> TwoMonitors() {
  return {{0, 0, 1920, 1080, true, false}, {1920, 0, 3840, 1200, false, true}};
}

TEST(MonitorLayoutDecision, BuildsPrimaryOnlyOrTheDialogsSelection) {
  const auto monitors = TwoMonitors();
  EXPECT_EQ(BuildMonRects(monitors, true),
            (TRects{{0, 0, 1920, 1080, true}, {1920, 0, 3840, 1200, false}}));
  EXPECT_EQ(BuildMonRects(monitors, false),
            (TRects{{0, 0, 1920, 1080, false}, {1920, 0, 3840, 1200, true}}));
}

TEST(MonitorLayoutDecision, KeepsAMatchingFileElseRebuildsWithThePrimaryAlone) {
  const auto monitors = TwoMonitors();
  const TRects rebuilt{{0, 0, 1920, 1080, true}, {1920, 0, 3840, 1200, false}};
  const TRects secondOnly{{0, 0, 1920, 1080, false}, {1920, 0, 3840, 1200, true}};
  const struct {
    const char* name;
    std::optional<TRects> file;
    bool rebuilt;
  } cases[] = {
      {"matching file keeps the user's selection", secondOnly, false},
      {"no file", std::nullopt, true},
      {"one monitor fewer", TRects{{0, 0, 1920, 1080, true}}, true},
      {"one monitor more", TRects{secondOnly[0], secondOnly[1], {3840, 0, 5760, 1080, true}}, true},
      {"same rectangles in another order", TRects{secondOnly[1], secondOnly[0]}, true},
      {"a moved monitor", TRects{secondOnly[0], {1920, 10, 3840, 1210, true}}, true},
      // Without a selected record there is no capture area.
      {"nothing selected", TRects{{0, 0, 1920, 1080, false}, {1920, 0, 3840, 1200, false}}, true},
  };
  for (const auto& c : cases) {
    // The comparison goes record by record in list order, so the same rectangles in swapped places
    // count as another layout. The selected flags are not compared with the monitors, only checked
    // for at least one that is set.
    const TLayoutCheck check = CheckMonitorLayout(c.file, monitors);
    EXPECT_EQ(check.Rebuilt, c.rebuilt) << c.name;
    // The file is read only in the cases that keep it, so the case without a file never reaches
    // the empty optional.
    EXPECT_EQ(check.Rects, c.rebuilt ? rebuilt : *c.file) << c.name;
  }
}

TEST(MonitorLayoutDecision, HostileFilesAreRebuilt) {
  const std::vector<TMonitorGeometry> one{{0, 0, 1280, 800, true, false}};
  for (const Bytes& file :
       {File(0, {}), File(-1, {kPrimary}), File(0x7FFFFFFF, {kPrimary}), Bytes{0xFF, 0xFF}}) {
    // A refused file decodes to nullopt, which the check treats like a missing file.
    const TLayoutCheck check = CheckMonitorLayout(DecodeMonRects(file), one);
    EXPECT_TRUE(check.Rebuilt);
    EXPECT_EQ(check.Rects, (TRects{{0, 0, 1280, 800, true}}));
  }
}

TEST(GetMinMax, ReturnsTheExtremesOrTheStartValuesForNone) {
  const std::vector<int32_t> values{5, -7, 3, 12, -7};
  EXPECT_EQ(GetMinMax(values), std::make_pair(-7, 12));
  // With no values the start values come back, with the minimum above the maximum. A caller can
  // tell from that order that there was nothing to measure.
  EXPECT_EQ(GetMinMax({}), std::make_pair(INT32_MAX, INT32_MIN));
}

struct TAreaCase {
  const char* name;
  TRects rects;
  // originHeight is the height of the monitor that contains the top left corner of the area. With
  // a monitor at (0, -900) above the primary, the corner lies on the upper one and the value is
  // 900.
  int32_t left, top, width, height, originHeight;
};

class CaptureArea : public ::testing::Test {
 protected:
  void SetUp() override {
    // -1 marks a value the calculation did not write. The case "origin on neither" relies on it:
    // its corner (-1280, -900) is on no monitor, so OriginMonitorHeight keeps the -1.
    CaptureAreaLeft = CaptureAreaTop = CaptureAreaWidth = CaptureAreaHeight = -1;
    OriginMonitorHeight = -1;
  }
  void TearDown() override { SavedMonRects.clear(); }
};

TEST_F(CaptureArea, IsTheBoundingBoxOfTheSelectedMonitors) {
  const TAreaCase cases[] = {
      {"one monitor", {{0, 0, 1920, 1080, true}}, 0, 0, 1920, 1080, 1080},
      {"side by side, both",
       {{0, 0, 1920, 1080, true}, {1920, 0, 3840, 1200, true}},
       0,
       0,
       3840,
       1200,
       1080},
      {"only the second",
       {{0, 0, 1920, 1080, false}, {1920, 0, 3840, 1200, true}},
       1920,
       0,
       1920,
       1200,
       1200},
      {"left of the primary",
       {{0, 0, 1920, 1080, false}, {-1920, 0, 0, 1080, true}},
       -1920,
       0,
       1920,
       1080,
       1080},
      {"two left, the far one alone",
       {{0, 0, 1920, 1080, false}, {-1920, 0, 0, 1080, false}, {-3840, 0, -1920, 1080, true}},
       -3840,
       0,
       1920,
       1080,
       1080},
      {"above the primary",
       {{0, 0, 1920, 1080, true}, {0, -900, 1600, 0, true}},
       0,
       -900,
       1920,
       1980,
       900},
      {"left and above, origin on neither",
       {{0, 0, 1920, 1080, true}, {-1280, 100, 0, 1124, true}, {0, -900, 1600, 0, true}},
       -1280,
       -900,
       3200,
       2024,
       -1},
  };
  for (const auto& c : cases) {
    // The fixture runs this only once per test. Without the call here, a case could pass on values
    // left by the one before.
    SetUp();
    SavedMonRects = c.rects;
    ASSERT_TRUE(CalcSelectedMonitorsBounds()) << c.name;
    EXPECT_EQ(CaptureAreaLeft, c.left) << c.name;
    EXPECT_EQ(CaptureAreaTop, c.top) << c.name;
    EXPECT_EQ(CaptureAreaWidth, c.width) << c.name;
    EXPECT_EQ(CaptureAreaHeight, c.height) << c.name;
    EXPECT_EQ(OriginMonitorHeight, c.originHeight) << c.name;
  }
}

TEST_F(CaptureArea, HoldsAreasBeyondSixteenBits) {
  // Five 8K monitors side by side, and a wall far out in virtual coordinates:
  // 16-bit values would wrap.
  SavedMonRects = {{0, 0, 7680, 4320, true}, {30720, 0, 38400, 4320, true}};
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  EXPECT_EQ(CaptureAreaWidth, 38400);
  SavedMonRects = {{-40000, 33000, -32000, 37320, true}};
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  EXPECT_EQ(CaptureAreaLeft, -40000);
  EXPECT_EQ(CaptureAreaTop, 33000);
  EXPECT_EQ(GetSelectedAreaRect(), (TRect{-40000, 33000, -32000, 37320}));
}

TEST_F(CaptureArea, NoSelectedRecordLeavesTheAreaAsItWas) {
  SavedMonRects = {{0, 0, 1920, 1080, true}};
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  SavedMonRects = {{0, 0, 1920, 1080, false}, {1920, 0, 3840, 1080, false}};
  EXPECT_FALSE(CalcSelectedMonitorsBounds());
  // The area is still that of the first call: a failed calculation must not leave it half written.
  EXPECT_EQ(GetSelectedAreaRect(), (TRect{0, 0, 1920, 1080}));
  SavedMonRects.clear();
  EXPECT_FALSE(CalcSelectedMonitorsBounds());
}

TEST_F(CaptureArea, ExtremeRectanglesSaturateInsteadOfOverflowing) {
  SavedMonRects = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true}};
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  // The true width is INT32_MAX - INT32_MIN = 4294967295, about twice what the 32-bit result can
  // hold, so it is held at the upper limit.
  EXPECT_EQ(CaptureAreaWidth, INT32_MAX);
  EXPECT_EQ(OriginMonitorHeight, INT32_MAX);
}

}  // namespace
}  // namespace qv
