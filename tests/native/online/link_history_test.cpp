#include "online/link_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFixture(const std::string& name) {
  return ReadAll(test::FixturesDir() + name);
}

class LinkHistoryFile : public ::testing::Test {
 protected:
  test::TTempFolder FFolder;
  fs::path FDir = FFolder.Path();
  fs::path FFile = FDir / std::string(kLinksFileName);
};

TEST_F(LinkHistoryFile, LinesMatchTheGoldenFile) {
  AppendLinkLine(FFile, FormatLinkLine({"https://i.example/aB3dE5f.png", "Xy12Zz", "",
                                        "16.12.2026 05:40:00"}));
  // A pretty-printed reply's line breaks and a pasted title's must not split the record.
  AppendLinkLine(FFile, FormatLinkLine({"\nhttps://i.example/split.png\r\n", "Q1\n",
                                        "two\r\n lines", "16.12.2026\t"}));
  EXPECT_EQ(ReadAll(FFile), ReadFixture("online/sessionlinks.golden"));
}

TEST_F(LinkHistoryFile, TornFileIsReadLineByLineAndAppendedWithoutLoss) {
  const std::string torn = ReadFixture("online/sessionlinks_torn.txt");
  { std::ofstream(FFile, std::ios::binary) << torn; }
  const auto before = ReadLinkRecords(ReadAll(FFile));
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0].Link, "https://a.example/1");
  EXPECT_EQ(before[0].Title, "first");
  EXPECT_EQ(before[1].Link, "https://a.example/2");
  EXPECT_EQ(before[1].DeleteHash, "");  // torn inside its delete hash
  EXPECT_EQ(before[2].Link, "https://a.example/3");
  EXPECT_EQ(before[2].Date, "d4");

  AppendLinkLine(FFile, FormatLinkLine({"https://a.example/new", "N1", "", "d"}));
  const std::string after = ReadAll(FFile);
  EXPECT_EQ(after.substr(0, torn.size()), torn);  // not one earlier byte changed
  const auto records = ReadLinkRecords(after);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].Link, "https://a.example/3");  // the unterminated last line stays whole
  EXPECT_EQ(records[3].Link, "https://a.example/new");
  EXPECT_EQ(records[3].DeleteHash, "N1");
}

TEST(LinkHistoryText, UpdateAndDeleteChangeOnlyTheFirstMatch) {
  const std::string text =
      "<link>L</link><deletehash>h1</deletehash><linktitle></linktitle><linkdate>d1</linkdate>\r\n"
      "junk line\r\n"
      "<link>L</link><deletehash>h2</deletehash><linktitle></linktitle><linkdate>d2</linkdate>\r\n";
  EXPECT_EQ(UpdateLinkTitleInText(text, "L", "T\r\n"),
            "<link>L</link><deletehash>h1</deletehash><linktitle>T</linktitle><linkdate>d1"
            "</linkdate>\r\njunk line\r\n"
            "<link>L</link><deletehash>h2</deletehash><linktitle></linktitle><linkdate>d2"
            "</linkdate>\r\n");
  EXPECT_EQ(DeleteLinkInText(text, "L"),
            "junk line\r\n"
            "<link>L</link><deletehash>h2</deletehash><linktitle></linktitle><linkdate>d2"
            "</linkdate>\r\n");
  EXPECT_EQ(DeleteLinkInText(text, "l"), text);  // links compare case-sensitively
}

TEST(LinkHistoryText, NoValueCanCloseOrForgeATag) {
  const std::string line = FormatLinkLine({"L", "h</deletehash>", "a</linktitle>b", "<linkdate>d"});
  EXPECT_EQ(line.find("</linktitle>b"), std::string::npos);
  TLinkRecord record;
  ASSERT_TRUE(ParseLinkLine(line, record));
  EXPECT_EQ(record.DeleteHash, "h/deletehash");
  EXPECT_EQ(record.Title, "a/linktitleb");
  EXPECT_EQ(record.Date, "linkdated");
}

TEST_F(LinkHistoryFile, ReplaceKeepsNoTemporaryFile) {
  AppendLinkLine(FFile, "x");
  ReplaceLinksFile(FFile, "y\r\n");
  EXPECT_EQ(ReadAll(FFile), "y\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qv
