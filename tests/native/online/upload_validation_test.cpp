/*
 * Runs fixed good and bad strings through the three validators and expects a plain yes or no,
 * echoing the string when a case fails.
 */
#include "online/upload_validation.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(UploadValidation, DeleteHashAndImageId) {
  for (const char* good : {"a", "Xy12Zz", "0123456789abcdefABCDEF"}) {
    EXPECT_TRUE(IsValidDeleteHash(good)) << good;
    EXPECT_TRUE(IsValidImageId(good)) << good;
  }
  // Everything that could change a path or a form: separators, query, fragment, line breaks.
  for (const char* bad :
       {"", "../x", "a/b", "a?b", "a#b", "a\r\nb", "a b", "a%2e", "a\\b", "\xc3\xa7"}) {
    EXPECT_FALSE(IsValidDeleteHash(bad)) << bad;
    EXPECT_FALSE(IsValidImageId(bad)) << bad;
  }
  // The explicit length 3 keeps the NUL and the b; taken from the literal alone, the string would
  // end at "a" and pass.
  EXPECT_FALSE(IsValidDeleteHash(std::string("a\0b", 3)));
  EXPECT_TRUE(IsValidDeleteHash(std::string(64, 'a')));
  EXPECT_FALSE(IsValidDeleteHash(std::string(65, 'a')));
  EXPECT_TRUE(IsValidImageId(std::string(32, 'a')));
  EXPECT_FALSE(IsValidImageId(std::string(33, 'a')));
}

TEST(UploadValidation, ClientIdIsFifteenLowercaseHexDigits) {
  EXPECT_TRUE(IsValidClientID("0123456789abcde"));
  // The last four strings are all 15 characters long, so only their content can get them refused.
  for (const char* bad : {"", "0123456789abcd", "0123456789abcdef", "0123456789ABCDE",
                          "0123456789abcdg", "0123456789abc\r\n", "0123456789abcd "})
    EXPECT_FALSE(IsValidClientID(bad)) << bad;
}

}  // namespace
}  // namespace qv
