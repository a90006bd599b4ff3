/*
 * Checks link deletion on the image host, the link history file and the dialog page that shows it,
 * with a loopback server standing in for the hosts. The fixture points the host globals at that
 * server and sets any existing history file aside, so a test starts without one and fills it
 * through AddLinkToFile or with raw bytes. Reads then go through Links, directly or by way of the
 * dialog. The last two tests measure cost: processor time for many short lines, peak memory for
 * one very long line.
 */
#include "online/control_pnl_links_win.h"

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/control_pnl_win.h"
#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/settings_store.h"
#include "app/settings_store_win.h"
#include "online/image_uploader.h"
#include "online/link_history_win.h"
#include "platform/ui/application_win.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

class ControlPnlLinksWin : public TUploadServerSuite {
 protected:
  void SetUp() override {
    TUploadServerSuite::SetUp();
    App = std::make_unique<TApplication>();
    UploadServerHost = ServiceSiteHost = ImageHostAPIHost = Server.Host();
    ImageHostClientID = Server.ClientID;
    CheckNotLinkSave = false;
    FHistory = GetLinksFileName();
    // The old content must be read before the file is removed, since TearDown writes it back from
    // this copy.
    FSaved = ReadBytes(FHistory);
    std::filesystem::remove(PathFromUtf8(FHistory));
  }
  void TearDown() override {
    std::filesystem::remove(PathFromUtf8(FHistory));
    // An empty copy is not written back, so a history that was empty before the test ends up as no
    // file.
    if (!FSaved.empty()) WriteBytes(FHistory, FSaved);
    App.reset();
  }
  // The server's own count of deletions, which shows whether a request arrived whatever the client
  // reports. std::stoi throws if the state holds no number there.
  int Deletes() { return std::stoi(JsonValue(Control("GET", "/state"), "deletes")); }

  std::unique_ptr<TApplication> App;
  std::string FHistory;
  std::string FSaved;
  TControlPnlLinks Links;
};

TEST_F(ControlPnlLinksWin, DeletesOnTheHostOnlyWithAHashThatCannotChangeThePath) {
  TImageUploader uploader(std::make_shared<THttpClientWin>(kUserAgent),
                          TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()});
  uploader.ClientID = Server.ClientID;
  // A real upload is needed because its DeleteHash is the one value below that the server will
  // accept for deletion.
  const auto upload = uploader.UploadImage(FixturesDir() + "online/upload.png");
  ASSERT_TRUE(upload && upload->Success);

  const auto never = [] { return false; };
  // Each of these holds a character that would alter a request path: a slash, a question mark or a
  // space.
  for (const char* hash : {"../../upload", "abc?x=1", "a/b", "ab cd"})
    EXPECT_EQ(Links.DeleteImageFromHost(hash, never).Result, THostDeleteResult::hdNotDeleted)
        << hash;
  EXPECT_EQ(Deletes(), 0);  // nothing was sent

  EXPECT_EQ(Links.DeleteImageFromHost(upload->DeleteHash, never).Result,
            THostDeleteResult::hdDeleted);
  EXPECT_EQ(Deletes(), 1);
  // Gone already: the host says it has no such image.
  const THostDeleteReply again = Links.DeleteImageFromHost(upload->DeleteHash, never);
  EXPECT_EQ(again.Result, THostDeleteResult::hdGone);
  EXPECT_EQ(again.Message, ImageNotOnHost);
}

TEST_F(ControlPnlLinksWin, HistoryRowsKeepTheirDateOrShowTheTimeOfLoading) {
  const std::string now = LinkDateText();
  AddLinkToFile("https://i.test/a.png", "h1", "", now);
  AddLinkToFile("https://i.test/b.png", "h2", "café", "not a date");  // the ANSI code page holds it
  const std::vector<TLinkEntry> rows = Links.LoadLinkHistory();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Date, now);
  EXPECT_EQ(rows[1].Title, "café");
  // The stored text is no date, so the row carries the time of loading instead, which does pass
  // IsLinkDate.
  EXPECT_TRUE(IsLinkDate(rows[1].Date)) << rows[1].Date;
  EXPECT_FALSE(IsLinkDate("not a date"));

  Links.UpdateLinkTitle("https://i.test/a.png", "<b>new</b>\r\n");
  Links.DeleteLinkFromFile("https://i.test/b.png");
  const std::vector<TLinkEntry> after = Links.LoadLinkHistory();
  ASSERT_EQ(after.size(), 1u);
  // The angle brackets and the line break are dropped and the rest stays, so "<b>new</b>\r\n"
  // becomes "bnew/b". Kept, they could be taken for the record's own tags or its end.
  EXPECT_EQ(after[0].Title, "bnew/b");
}

// The history as the program writes it, one line a link: the page is there at once.
TEST_F(ControlPnlLinksWin, AHundredThousandLinesOpenTheLinksPageWithinTwoSeconds) {
  ASSERT_TRUE(CreateRegistry(AppRegistry, HKEY_CURRENT_USER));
  TTempFolder folder;
  SavePath = folder.File("Screen Images");
  RefreshMonitorList();
  constexpr int kLines = 100000;
  const std::string date = LinkDateText();
  std::string text = "\xEF\xBB\xBF";
  for (int i = 0; i < kLines; ++i)
    text += FormatLinkLine({"https://i.test/" + std::to_string(i) + ".png", "h" + std::to_string(i),
                            "", date}) +
            "\r\n";

  // The main thread's own time: what the user waits for on a machine that does
  // nothing else (the tests share theirs).
  const auto busy = [] {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
      // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. The
      // unsigned low half then fills the lower bits.
      return int64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    };
    // FILETIME counts in units of 100 ns, so 10000 of them make a millisecond: 20,000,000 ticks
    // give 2000 ms.
    return std::chrono::milliseconds((ticks(kernel) + ticks(user)) / 10000);
  };
  // What the history adds to opening the dialog, which costs what it costs without.
  const auto open = [&] {
    const auto start = busy();
    auto* dialog = new TControlPnl(App.get(), Links);
    dialog->SelectPage(cpLinks);
    dialog->Show();
    App->ProcessMessages();
    // The caller owns the returned dialog and deletes it.
    return std::pair{dialog, busy() - start};
  };
  // This has to run before the history is written: SetUp removed the file, so it gives the cost of
  // the dialog with no links.
  const auto [empty, base] = open();
  delete empty;
  WriteBytes(FHistory, text);
  const auto wall = std::chrono::steady_clock::now();
  const auto [dialog, took] = open();
  RecordProperty("open_ms", int(took.count()));
  RecordProperty("open_empty_ms", int(base.count()));
  // Wall time is only recorded, since other processes can stretch it; the limit below applies to
  // the thread's own time.
  RecordProperty("open_wall_ms", int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - wall)
                                         .count()));
  EXPECT_LT(took - base, std::chrono::seconds(2));
  ASSERT_EQ(dialog->LinkGrid->RowCount(), kLines);
  EXPECT_EQ(dialog->LinkGrid->Cell(kLines - 1, 0), "https://i.test/99999.png");
  EXPECT_EQ(dialog->LinkGrid->Cell(kLines - 1, 2), date);
  delete dialog;
  // Opening the page must leave the file byte for byte as it was, the byte order mark included.
  EXPECT_EQ(ReadBytes(FHistory), text);
  AppRegistry.reset();
}

// A line of 200 MB (a hole in the file: nothing on the disk) between two records: it
// is no record, and reading it costs nothing; the page shows the newest 32 MB, where
// only the later record lies.
TEST_F(ControlPnlLinksWin, AHugeLineCostsNoMemoryAndTheFileStays) {
  constexpr int64_t kHuge = 200 * 1024 * 1024;
  const std::string a = FormatLinkLine({"https://i.test/a.png", "ha", "", "x"}) + "\r\n";
  const std::string b = FormatLinkLine({"https://i.test/b.png", "hb", "", "x"}) + "\r\n";
  {
    std::ofstream out(PathFromUtf8(FHistory), std::ios::binary);
    out << a << "<link>";
    // The position counts from the start of the line, so the gap begins after the six characters
    // of "<link>" and reads as zeros up to the closing tag.
    out.seekp(std::streamoff(a.size()) + kHuge);
    out << "</link>\r\n" << b;
  }
  const auto size = std::filesystem::file_size(PathFromUtf8(FHistory));
  PROCESS_MEMORY_COUNTERS before{}, after{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  const std::vector<TLinkEntry> rows = Links.LoadLinkHistory();
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
  // The peak is compared, not the current size, so a large buffer that was already freed when the
  // call returned still counts.
  const auto grew = int64_t(after.PeakWorkingSetSize) - int64_t(before.PeakWorkingSetSize);
  RecordProperty("peak_growth_mb", int(grew / (1024 * 1024)));
  EXPECT_LT(grew, 32 * 1024 * 1024);
  // The first record lies over 200 MB before the end of the file, outside the 32 MB that are read,
  // so one row is left.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Link, "https://i.test/b.png");

  // Changing a record keeps the long line as it was.
  Links.UpdateLinkTitle("https://i.test/b.png", "t");
  // The title grows from empty to "t", one byte, so any other difference in size would mean that
  // the long line or another record was altered.
  EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(FHistory)), size + 1);
  EXPECT_EQ(Links.LoadLinkHistory().at(0).Title, "t");
}

}  // namespace
}  // namespace qv::test
