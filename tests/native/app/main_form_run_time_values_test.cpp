/*
 * Checks that the shared drawing values call the given colour functions at each read instead of
 * keeping a copy, and that the two widths are stored as set.
 */
#include "app/main_form_run_time_values.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(MainFormRunTimeValues, ColoursAreReadAtEachCall) {
  uint32_t first = 0x0000FF, second = 0x00FF00;
  TMainFormRunTimeValues::SetColorObjects([&] { return first; }, [&] { return second; });
  EXPECT_EQ(TMainFormRunTimeValues::GetFirstColor(), 0x0000FFu);
  first = 0x123456;
  second = 0xABCDEF;
  EXPECT_EQ(TMainFormRunTimeValues::GetFirstColor(), 0x123456u);
  EXPECT_EQ(TMainFormRunTimeValues::GetSecondColor(), 0xABCDEFu);
  TMainFormRunTimeValues::SetLineWidth(4);
  TMainFormRunTimeValues::SetMarkerWidth(17);
  EXPECT_EQ(TMainFormRunTimeValues::LineWidth, 4);
  EXPECT_EQ(TMainFormRunTimeValues::MarkerWidth, 17);
  // The lambdas refer to locals of this test, so they must be replaced before it returns.
  TMainFormRunTimeValues::SetColorObjects({}, {});
}

}  // namespace
}  // namespace qv
