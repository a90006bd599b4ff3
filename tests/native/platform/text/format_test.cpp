/*
 * Runs FormatText over a table of formats and argument lists and compares each result with the
 * exact text expected. The results are computed while the table is built, so the loop at the end
 * only compares. The first column is just a label for the failure message: in several rows it is a
 * short name and not the format that was passed.
 */
#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qv {
namespace {

TEST(FormatText, FillsPlaceholdersAndLeavesEverythingElseAsWritten) {
  // Shares a row with a string_view, so one argument list mixes both text types with no separator
  // between the results.
  const std::string owned = "owned";
  const struct {
    std::string_view Format;
    std::string Result;
    std::string Expected;
  } cases[] = {
      {"'%s' Kısayolu", FormatText("'%s' Kısayolu", {"Ctrl + Ş"}), "'Ctrl + Ş' Kısayolu"},
      {"%d / %d", FormatText("%d / %d", {3, 10}), "3 / 10"},
      {"%s%s", FormatText("%s%s", {owned, std::string_view("view")}), "ownedview"},
      {"100%% %s", FormatText("100%% %s", {"x"}), "100% x"},
      {"int limits",
       FormatText("%d %d %d",
                  {std::numeric_limits<int64_t>::min(), -0, std::numeric_limits<uint64_t>::max()}),
       "-9223372036854775808 0 18446744073709551615"},
      {"small ints", FormatText("%d%d", {static_cast<uint8_t>(255), static_cast<short>(-3)}),
       "255-3"},
      // Not placeholders: copied.
      {"50% off", FormatText("50% off %", {1}), "50% off %"},
      {"flags", FormatText("%5d %-s %x %S %1:s", {1, "a"}), "%5d %-s %x %S %1:s"},
      // Too few arguments, wrong kinds, extra arguments.
      {"missing", FormatText("%s and %s", {"one"}), "one and %s"},
      {"kinds", FormatText("%d %s %d", {"text", 7, 8}), "%d %s 8"},
      {"extra", FormatText("none", {1, "two"}), "none"},
      // A text argument is never read as a format.
      {"nested", FormatText("%s %d", {"%d%s", 7}), "%d%s 7"},
      {"empty", FormatText("", {}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Result, c.Expected) << c.Format;
}

}  // namespace
}  // namespace qv
