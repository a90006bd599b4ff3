/*
 * Checks the conversions behind a colour dialog: colours to and from hex text, number fields and
 * HSV, and HSV to and from points on a panel and a value bar. All are plain functions without
 * shared state, so most checks compare one result with a known value or convert there and back.
 * Where rounding loses precision, the return trip is allowed a small difference.
 */
#include "widgets/color_form.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr TColor Rgb(int r, int g, int b) {
  // Red sits in the lowest byte, so Rgb(26, 43, 60) is 0x3C2B1A while its hex text reads 1A2B3C.
  return static_cast<TColor>(r | g << 8 | b << 16);
}

TEST(ColorHex, IsRedGreenBlueInUpperCaseWhateverTheColourByteOrder) {
  EXPECT_EQ(ColorToHex(Rgb(26, 43, 60)), "1A2B3C");
  EXPECT_EQ(ColorToHex(clRed), "FF0000");
  EXPECT_EQ(ColorToHex(clBlue), "0000FF");
  EXPECT_EQ(ColorToHex(clBlack), "000000");
  for (TColor c : {Rgb(1, 2, 3), Rgb(255, 128, 7), clWhite})
    EXPECT_EQ(HexToColor(ColorToHex(c)), c);
}

TEST(ColorHex, ReadsEachPairOnItsOwnAndAnInvalidPairAsZero) {
  // The text is cut at fixed places before any digit is read, so a bad pair doesn't shift the
  // others: "12 456" splits into "12", " 4" and "56", giving 18, 0 and 86.
  const struct {
    const char* Text;
    TColor Expected;
  } cases[] = {
      {"1A2B3C", Rgb(26, 43, 60)}, {"1a2b3c", Rgb(26, 43, 60)},  {"ZZ0000", Rgb(0, 0, 0)},
      {"ZZ8040", Rgb(0, 128, 64)}, {"FF-1FF", Rgb(255, 0, 255)},  // no sign inside a pair
      {"FF", Rgb(255, 0, 0)},                                     // missing pairs
      {"FF8", Rgb(255, 8, 0)},                                    // a short pair is one digit
      {"", Rgb(0, 0, 0)},          {"12 456", Rgb(18, 0, 86)},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToColor(c.Text), c.Expected) << c.Text;
}

TEST(ColorFields, ReadANonNumberAsZeroAndCapFromTwoHundredFiftySix) {
  // Unlike a hex pair, a field is read as a whole: "1a" gives 0, not 1. The value comes back
  // uncapped, as 300 or -5, and the limit is a separate answer that is true from 256 up.
  const struct {
    const char* Text;
    int Value;
    bool OverLimit;
  } cases[] = {
      {"0", 0, false},    {"255", 255, false}, {"256", 256, true}, {"300", 300, true},
      {"999", 999, true}, {"", 0, false},      {"1a", 0, false},   {"007", 7, false},
      {"-5", -5, false},  {"+9", 9, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RgbFieldValue(c.Text), c.Value) << c.Text;
    EXPECT_EQ(RgbFieldOverLimit(c.Text), c.OverLimit) << c.Text;
  }
}

TEST(ColorHsv, KnownColoursAndRoundTripsWithinOneStep) {
  EXPECT_EQ(ColorToHsv(clRed), (THsv{0, 255, 255}));
  EXPECT_EQ(ColorToHsv(clLime), (THsv{120, 255, 255}));
  EXPECT_EQ(ColorToHsv(clBlue), (THsv{240, 255, 255}));
  // Greys have no hue of their own; hue and saturation are both 0 for them.
  EXPECT_EQ(ColorToHsv(clWhite), (THsv{0, 0, 255}));
  EXPECT_EQ(ColorToHsv(clBlack), (THsv{0, 0, 0}));
  EXPECT_EQ(HsvToColor({60, 255, 255}), clYellow);
  EXPECT_EQ(HsvToColor({300, 255, 255}), clFuchsia);
  EXPECT_EQ(HsvToColor({0, 0, 128}), Rgb(128, 128, 128));
  // The steps 17, 51 and 85 all divide 255, so both ends of each channel are covered with 16 * 6 *
  // 4 = 384 colours.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 85) {
        const TColor back = HsvToColor(ColorToHsv(Rgb(r, g, b)));
        EXPECT_NEAR(static_cast<int>(back & 0xFF), r, 2);
        EXPECT_NEAR(static_cast<int>(back >> 8 & 0xFF), g, 2);
        EXPECT_NEAR(static_cast<int>(back >> 16 & 0xFF), b, 2);
      }
}

TEST(ColorPanel, MapsHueAcrossAndSaturationDownAndClampsOutsidePoints) {
  EXPECT_EQ(PanelPointToHsv(0, 0, 330, 233, 255), (THsv{0, 255, 255}));
  // The last column is 329 * 360 / 330 = 358.9, cut to 358, so the panel never reaches 360, which
  // would be red again.
  EXPECT_EQ(PanelPointToHsv(329, 232, 330, 233, 200), (THsv{358, 0, 200}));
  // Points outside go to the nearest edge, and the value 300 is limited to 255.
  EXPECT_EQ(PanelPointToHsv(-40, 500, 330, 233, 300), (THsv{0, 0, 255}));
  EXPECT_EQ(PanelPointToHsv(165, 116, 330, 233, 10).H, 180);
  int x = 0, y = 0;
  HsvToPanelPoint({180, 128, 0}, 330, 233, x, y);
  EXPECT_EQ(x, 165);
  EXPECT_NEAR(PanelPointToHsv(x, y, 330, 233, 0).S, 128, 1);  // 233 rows for 256 levels
  EXPECT_EQ(BarPointToValue(0, 233), 255);
  EXPECT_EQ(BarPointToValue(232, 233), 0);
  EXPECT_EQ(BarPointToValue(-3, 233), 255);
  // With 256 rows each level has a row of its own, so the return trip is exact.
  for (int v : {0, 1, 127, 128, 254, 255})
    EXPECT_EQ(BarPointToValue(ValueToBarPoint(v, 256), 256), v);
}

}  // namespace
}  // namespace qv
