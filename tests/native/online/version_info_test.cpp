#include "online/version_info.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(IsNewerVersion, ComparesTheFourNumbersInOrder) {
  const TVersionControlInfo current = MakeVersionInfo(2, 0, 1, 1);
  struct {
    TVersionControlInfo remote;
    bool newer;
  } cases[] = {
      {MakeVersionInfo(2, 0, 1, 2), true},
      {MakeVersionInfo(2, 0, 1, 1), false},
      {MakeVersionInfo(2, 0, 1, 0), false},
      {MakeVersionInfo(2, 0, 2, 0), true},
      {MakeVersionInfo(2, 1, 0, 0), true},
      {MakeVersionInfo(3, 0, 0, 0), true},
      {MakeVersionInfo(1, 9, 9, 9), false},
      {MakeVersionInfo(0, 0, 0, 0), false},
      // A weighted sum would call these newer (20120 > 20110) or equal.
      {MakeVersionInfo(2, 0, 0, 12), false},
      {MakeVersionInfo(1, 11, 0, 0), false},
      {MakeVersionInfo(2, 0, 0, 65535), false},
      {MakeVersionInfo(2, 0, 10, 0), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNewerVersion(current, c.remote), c.newer)
        << c.remote.Major << "." << c.remote.Minor << "." << c.remote.Build << "."
        << c.remote.ReBuild;
  // 2.0.10.0 and 2.1.0.0 are two versions, not one.
  EXPECT_TRUE(IsNewerVersion(MakeVersionInfo(2, 0, 10, 0), MakeVersionInfo(2, 1, 0, 0)));
  EXPECT_FALSE(IsNewerVersion(MakeVersionInfo(2, 1, 0, 0), MakeVersionInfo(2, 0, 10, 0)));
}

TEST(ParseVersionInfo, ReadsTheElementsWhereverTheyStand) {
  const TVersionControlInfo v = ParseVersionInfo(
      "<?xml version=\"1.0\"?><version><linkfile>https://example.test/setup.exe</linkfile>"
      "<rebuild>4</rebuild><build> 3 </build><minor>2</minor><major>1</major></version>");
  EXPECT_EQ(v.Major, 1);
  EXPECT_EQ(v.Minor, 2);
  EXPECT_EQ(v.Build, 3);
  EXPECT_EQ(v.ReBuild, 4);
  EXPECT_EQ(v.Link, "https://example.test/setup.exe");
}

TEST(ParseVersionInfo, MissingOrBadNumbersAreZero) {
  struct {
    const char* text;
    uint16_t major;
  } cases[] = {
      {"", 0},
      {"<html>not found</html>", 0},
      {"<major>x</major>", 0},
      {"<major>-1</major>", 0},  // would wrap to 65535
      {"<major>65536</major>", 0},
      {"<major>65535</major>", 65535},
      {"<major>2", 0},
      {"<Major>2</Major>", 0},
      {"<major>7</major><major>9</major>", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseVersionInfo(c.text).Major, c.major) << c.text;
  const TVersionControlInfo none = ParseVersionInfo("<data>nothing</data>");
  EXPECT_FALSE(IsNewerVersion(MakeVersionInfo(2, 0, 1, 1), none));
  EXPECT_TRUE(none.Link.empty());
}

}  // namespace
}  // namespace qv
