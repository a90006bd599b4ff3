#include "editor/draw_text_form.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(FontSizeFromText, NumbersFromOneToTheCapOtherwiseEight) {
  const struct {
    const char* text;
    int size;
  } cases[] = {
      {"8", 8},
      {"14", 14},
      {"30", 30},
      {"45", 45},  // typed sizes are not limited to the list
      {"1", 1},
      {"500", 500},
      {"", 8},  // a cleared box
      {"0", 8},
      {"00", 8},
      {"501", 500},
      {"99999", 500},
      {"99999999999999999999999", 500},  // no overflow on the way
      {"007", 7},
      {"1a", 8},  // pasted
      {"-5", 8},
      {" 12", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(FontSizeFromText(c.text), c.size) << '"' << c.text << '"';
}

TEST(IsFontSizeKey, DigitsAndBackspaceOnly) {
  for (wchar_t k = L'0'; k <= L'9'; ++k) EXPECT_TRUE(IsFontSizeKey(k));
  EXPECT_TRUE(IsFontSizeKey(L'\b'));
  for (const wchar_t k : {L'a', L'-', L' ', L'.', L'+', L'\r', L'\x1B', L'\x0660'})
    EXPECT_FALSE(IsFontSizeKey(k)) << static_cast<int>(k);
}

}  // namespace
}  // namespace qv
