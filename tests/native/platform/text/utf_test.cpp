/*
 * Converts text between UTF-8 and UTF-16, both valid text and malformed input, where the valid
 * characters next to a broken part must survive.
 */
#include "platform/text/utf.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Utf, RoundTripsTurkishAndAstralText) {
  const std::string text = "Uyarı! Görüntü ş ğ € \xF0\x9F\x98\x80";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  // 0x1F600 - 0x10000 = 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, hence 0xD83D
  // and 0xDE00.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(Utf, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800}), "a\xEF\xBF\xBD");
  // The literal is split because b is a hex digit and would be read as part of \xBD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00, u'b'}), "\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf8ToUtf16("\xC3"), std::u16string{0xFFFD});          // truncated
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), std::u16string{0xFFFD});      // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), std::u16string{0xFFFD});  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xFF" "a"), (std::u16string{0xFFFD, u'a'}));
}

}  // namespace
}  // namespace qv
