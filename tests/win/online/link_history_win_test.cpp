#include "online/link_history_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/settings_store.h"
#include "platform/text/wide_win.h"

namespace qv {
namespace {

std::string Bytes(const std::string& file) {
  std::ifstream in(std::filesystem::path(ToWide(file)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The prefix's own history file: set aside for the test, put back afterwards.
class LinkHistoryWin : public ::testing::Test {
 protected:
  void SetUp() override {
    FFile = GetLinksFileName();
    ASSERT_FALSE(FFile.empty());
    FSaved = Bytes(FFile);
    std::filesystem::remove(std::filesystem::path(ToWide(FFile)));
    CheckNotLinkSave = false;
  }
  void TearDown() override {
    std::filesystem::remove(std::filesystem::path(ToWide(FFile)));
    if (!FSaved.empty())
      std::ofstream(std::filesystem::path(ToWide(FFile)), std::ios::binary) << FSaved;
    CheckNotLinkSave = false;
  }
  std::string FFile;
  std::string FSaved;
};

TEST_F(LinkHistoryWin, LinesAreAppendedInTheAnsiCodePageAndReadBack) {
  EXPECT_NE(FFile.find("\\Qvarlix\\LinksData\\sessionlinks.txt"), std::string::npos) << FFile;
  AddLinkToFile("https://i.test/a.png", "Xy12Zz", "", "16.12.2026 05:40:00");
  AddLinkToFile("\nhttps://i.test/b.png\n", "Q1", "caf\xc3\xa9", LinkDateText());
  const std::string bytes = Bytes(FFile);
  const std::string first =
      "<link>https://i.test/a.png</link><deletehash>Xy12Zz</deletehash><linktitle>"
      "</linktitle><linkdate>16.12.2026 05:40:00</linkdate>\r\n<link>https://i.test/b.png</link>";
  EXPECT_EQ(bytes.substr(0, first.size()), first);
  // "é" is one byte in the ANSI code pages that have it.
  EXPECT_NE(bytes.find("<linktitle>caf\xe9</linktitle>"), std::string::npos);
  const auto records = ReadLinkHistory();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Link, "https://i.test/b.png");
  EXPECT_EQ(records[1].Title, "caf\xc3\xa9");
  EXPECT_FALSE(records[1].Date.empty());

  UpdateLinkTitle("https://i.test/a.png", "t\xc3\xa9");
  DeleteLinkFromFile("https://i.test/b.png");
  const auto after = ReadLinkHistory();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].Title, "t\xc3\xa9");
}

TEST_F(LinkHistoryWin, NothingIsWrittenWhenLinkSavingIsOff) {
  CheckNotLinkSave = true;
  AddLinkToFile("https://i.test/a.png", "h", "", "d");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ToWide(FFile))));
}

TEST(OpenLink, RefusesEverythingButWebLinks) {
  BrowserPath.clear();
  for (const char* link : {"", "C:\\Windows\\notepad.exe", "file:///C:/Windows/notepad.exe",
                           "ms-settings:display", "\\\\host\\share\\x.exe", "https://",
                           "https://a b", "https://x\"--flag", "javascript:x", "https://x\r\n"})
    EXPECT_FALSE(OpenLink(link)) << link;
}

// The link reaches the chosen browser as exactly one argument.
TEST(OpenLink, PassesTheLinkToTheChosenBrowserAsOneArgument) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::filesystem::path folder = std::filesystem::path(self).parent_path();
  const std::filesystem::path out = folder / "browser_probe.txt";
  std::filesystem::remove(out);
  BrowserPath = FromWide((folder / "browser_probe.exe").wstring());
  ASSERT_TRUE(OpenLink("https://i.test/a.png?x=1&y=--new-window"));
  for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i) Sleep(50);
  Sleep(200);  // the probe may still be writing
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::wstring args(reinterpret_cast<const wchar_t*>(bytes.data()),
                          bytes.size() / sizeof(wchar_t));
  EXPECT_EQ(args, L"https://i.test/a.png?x=1&y=--new-window\n");
  BrowserPath.clear();
  in.close();
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace qv
