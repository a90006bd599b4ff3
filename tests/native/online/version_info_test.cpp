/*
 * Checks how a version document becomes four numbers and a link, and how two such versions are
 * ranked. Most cases sit in tables whose rows carry their expected result, so a new case needs
 * only a row. The parser answers with an optional, which keeps "no version" apart from a version
 * whose numbers are zero.
 */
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
  // With weights of 10000, 1000, 100 and 10 both versions would sum to 21000; asking in both
  // directions shows that they are ordered, not tied.
  EXPECT_FALSE(IsNewerVersion(MakeVersionInfo(2, 1, 0, 0), MakeVersionInfo(2, 0, 10, 0)));
}

TEST(ParseVersionInfo, ReadsTheElementsWhereverTheyStand) {
  // The numbers stand in reverse order after the link, and the 3 has spaces around it that must
  // not make it unreadable.
  const auto v = ParseVersionInfo(
      "<?xml version=\"1.0\"?><version><linkfile>https://example.test/setup.exe</linkfile>"
      "<rebuild>4</rebuild><build> 3 </build><minor>2</minor><major>1</major></version>");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Major, 1);
  EXPECT_EQ(v->Minor, 2);
  EXPECT_EQ(v->Build, 3);
  EXPECT_EQ(v->ReBuild, 4);
  EXPECT_EQ(v->Link, "https://example.test/setup.exe");
}

// Anything short of four readable numbers is no version document, not version 0.
TEST(ParseVersionInfo, WithoutFourReadableNumbersThereIsNoVersion) {
  // Supplies three valid numbers, so in the rows that append it only the major element decides the
  // outcome.
  const std::string rest = "<minor>0</minor><build>1</build><rebuild>1</rebuild>";
  struct {
    std::string text;
    // Empty means that no version may come back at all; the row with 7 and 9 shows that the first
    // of two equal elements counts.
    std::optional<uint16_t> major;
  } cases[] = {
      {"", std::nullopt},
      {"\x93\x01garbage\xff", std::nullopt},
      {"<html>Sign in to the network</html>", std::nullopt},
      {"<version><major>3", std::nullopt},  // cut off
      {"<major>two</major>" + rest, std::nullopt},
      {"<major>-1</major>" + rest, std::nullopt},  // would wrap to 65535
      {"<major>65536</major>" + rest, std::nullopt},
      {"<major></major>" + rest, std::nullopt},
      {"<Major>2</Major>" + rest, std::nullopt},
      {"<major>3</major><minor>0</minor><build>1</build>", std::nullopt},
      {"<major>65535</major>" + rest, 65535},
      {"<major>0</major>" + rest, 0},
      {"<major>7</major><major>9</major>" + rest, 7},
  };
  for (const auto& c : cases) {
    const auto v = ParseVersionInfo(c.text);
    EXPECT_EQ(v.has_value(), c.major.has_value()) << c.text;
    // The check above lets the loop go on after a mismatch, so both sides are tested before they
    // are dereferenced.
    if (v && c.major) {
      EXPECT_EQ(v->Major, *c.major) << c.text;
    }
  }
}

}  // namespace
}  // namespace qv
