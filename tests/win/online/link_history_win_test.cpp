/*
 * Checks the link history against the real file that GetLinksFileName() names, then OpenLink
 * against bad links and a helper program. The history tests seed or create that file, change it
 * through the add, retitle and delete functions, then look both at its raw bytes and at the
 * records ReadLinkHistory() returns, because the encoding on disk matters as much as the text.
 * CheckNotLinkSave and BrowserPath are globals shared with the tested code, so they are reset
 * around use.
 */
#include "online/link_history_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/settings_store.h"
#include "platform/text/wide_win.h"

namespace qv {
namespace {

// Binary mode keeps marks and \r\n as they are on disk. A file that cannot be opened gives an
// empty string, which SetUp relies on when no history exists yet.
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
  // The removal matters when FSaved is empty: no file is written back then, so the test's own
  // history must not stay behind.
  void TearDown() override {
    std::filesystem::remove(std::filesystem::path(ToWide(FFile)));
    if (!FSaved.empty())
      std::ofstream(std::filesystem::path(ToWide(FFile)), std::ios::binary) << FSaved;
    CheckNotLinkSave = false;
  }
  std::string FFile;
  std::string FSaved;
};

// The temporary stream closes at the end of the statement, so the file is complete and released
// before the next call opens it.
void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream(std::filesystem::path(ToWide(file)), std::ios::binary | std::ios::trunc) << bytes;
}

const char kTitle[] = "\xC4\x9F\xC3\xBC\xC5\x9F";  // "ğüş": not in the ANSI code page

TEST_F(LinkHistoryWin, ANewFileIsUtf8WithItsMarkAndTitlesKeepTheirLetters) {
  EXPECT_NE(FFile.find("\\Qvarlix\\LinksData\\sessionlinks.txt"), std::string::npos) << FFile;
  AddLinkToFile("https://i.test/a.png", "Xy12Zz", kTitle, "16.12.2026 05:40:00");
  AddLinkToFile("\nhttps://i.test/b.png\n", "Q1", "caf\xc3\xa9", LinkDateText());
  // The second record's date comes from the clock, so the comparison stops after its link. That
  // link also shows that the line breaks around the input were dropped.
  const std::string first =
      "\xEF\xBB\xBF<link>https://i.test/a.png</link><deletehash>Xy12Zz</deletehash><linktitle>" +
      std::string(kTitle) +
      "</linktitle><linkdate>16.12.2026 05:40:00</linkdate>\r\n<link>https://i.test/b.png</link>";
  EXPECT_EQ(Bytes(FFile).substr(0, first.size()), first);
  auto records = ReadLinkHistory();  // as after a restart: from the file alone
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Title, kTitle);
  EXPECT_EQ(records[1].Link, "https://i.test/b.png");
  EXPECT_EQ(records[1].Title, "caf\xc3\xa9");
  EXPECT_FALSE(records[1].Date.empty());

  // The first line rewritten keeps the mark, so the titles still read.
  UpdateLinkTitle("https://i.test/a.png", "\xC5\x9F\xC4\x9F");
  EXPECT_TRUE(Bytes(FFile).starts_with("\xEF\xBB\xBF<link>https://i.test/a.png"));
  DeleteLinkFromFile("https://i.test/b.png");
  records = ReadLinkHistory();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Title, "\xC5\x9F\xC4\x9F");
}

// Puts the mark first, then each unit low byte first: U+011F becomes 1F 01. Since every call adds
// a mark, a whole file has to go through one call.
std::string Utf16LE(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  return bytes;
}

TEST_F(LinkHistoryWin, AUtf16FileIsReadAndAppendedInUtf16) {
  WriteBytes(FFile,
             Utf16LE(L"<link>https://i.test/a.png</link><deletehash>h</deletehash>"
                     L"<linktitle>\u011F\u00FC\u015F</linktitle><linkdate>d</linkdate>\r\n"));
  auto records = ReadLinkHistory();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Title, kTitle);
  AddLinkToFile("https://i.test/b.png", "h2", "", "d2");
  // Comparing the whole file shows that the old record is untouched and that no second mark was
  // put before the appended one.
  EXPECT_EQ(Bytes(FFile),
            Utf16LE(L"<link>https://i.test/a.png</link><deletehash>h</deletehash>"
                    L"<linktitle>\u011F\u00FC\u015F</linktitle><linkdate>d</linkdate>\r\n"
                    L"<link>https://i.test/b.png</link><deletehash>h2</deletehash>"
                    L"<linktitle></linktitle><linkdate>d2</linkdate>\r\n"));
  UpdateLinkTitle("https://i.test/b.png", kTitle);
  records = ReadLinkHistory();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Title, kTitle);
  EXPECT_TRUE(Bytes(FFile).starts_with("\xFF\xFE<\0l\0"));
}

TEST_F(LinkHistoryWin, AnAnsiFileStaysInTheAnsiCodePage) {
  // There is no mark, and E9 followed by '<' is not valid UTF-8, so these bytes cannot pass for a
  // UTF-8 file.
  WriteBytes(FFile,
             "<link>https://i.test/a.png</link><deletehash>h</deletehash><linktitle>caf\xe9"
             "</linktitle><linkdate>d</linkdate>\r\n");
  AddLinkToFile("https://i.test/b.png", "h2", "\xc3\xa9t\xc3\xa9", "d2");
  const std::string bytes = Bytes(FFile);
  EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
  // "é" is one byte in the ANSI code pages that have it.
  EXPECT_NE(bytes.find("<linktitle>\xe9t\xe9</linktitle>"), std::string::npos);
  const auto records = ReadLinkHistory();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Title, "caf\xc3\xa9");
  EXPECT_EQ(records[1].Title, "\xc3\xa9t\xc3\xa9");
}

// Another program holds the history without letting it be read: the upload's link cannot
// go in, and every link already there stays.
TEST_F(LinkHistoryWin, AHistoryThatCannotBeReadNowIsKept) {
  const std::string before =
      "\xEF\xBB\xBF<link>https://i.test/a.png</link><deletehash>h</deletehash><linktitle>"
      "</linktitle><linkdate>d</linkdate>\r\n";
  WriteBytes(FFile, before);
  struct THandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
  };
  // Sharing only deletion makes other opens for reading or writing fail, yet still lets the file
  // be deleted or renamed. Code that took the failed read for an empty history could therefore
  // still replace it, which the byte comparison would show.
  std::unique_ptr<void, THandleCloser> held(CreateFileW(ToWide(FFile).c_str(), GENERIC_READ,
                                                        FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  // CreateFileW reports failure with this value, not with null, so a null check would miss it.
  ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
  EXPECT_THROW(AddLinkToFile("https://i.test/b.png", "h2", "", "d2"), ELinkHistoryError);
  // Released before Bytes, which could not open the file either and would return an empty string.
  held.reset();
  EXPECT_EQ(Bytes(FFile), before);
  AddLinkToFile("https://i.test/b.png", "h2", "", "d2");
  const auto records = ReadLinkHistory();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Link, "https://i.test/b.png");
}

TEST_F(LinkHistoryWin, NothingIsWrittenWhenLinkSavingIsOff) {
  CheckNotLinkSave = true;
  AddLinkToFile("https://i.test/a.png", "h", "", "d");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ToWide(FFile))));
}

TEST(OpenLink, RefusesEverythingButWebLinks) {
  BrowserPath.clear();
  // Covers local and network paths, other schemes, a missing host, and characters that could break
  // up a command line: a quote could end the quoted link and turn --flag into a switch of its own.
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
  // A result left by an earlier run would end the wait below at once and be read as this one's.
  std::filesystem::remove(out);
  BrowserPath = FromWide((folder / "browser_probe.exe").wstring());
  ASSERT_TRUE(OpenLink("https://i.test/a.png?x=1&y=--new-window"));
  // The browser runs as a separate process, so its output is polled for, at most 100 times 50 ms,
  // about five seconds.
  for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i) Sleep(50);
  Sleep(200);  // the probe may still be writing
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::wstring args(reinterpret_cast<const wchar_t*>(bytes.data()),
                          bytes.size() / sizeof(wchar_t));
  EXPECT_EQ(args, L"https://i.test/a.png?x=1&y=--new-window\n");
  BrowserPath.clear();
  // Windows does not delete a file this stream still holds open, and remove would throw.
  in.close();
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace qv
