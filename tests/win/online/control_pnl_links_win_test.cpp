#include "online/control_pnl_links_win.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/message_texts.h"
#include "app/settings_store.h"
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
    FSaved = ReadBytes(FHistory);
    std::filesystem::remove(PathFromUtf8(FHistory));
  }
  void TearDown() override {
    std::filesystem::remove(PathFromUtf8(FHistory));
    if (!FSaved.empty()) WriteBytes(FHistory, FSaved);
    App.reset();
  }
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
  const auto upload = uploader.UploadImage(FixturesDir() + "online/upload.png");
  ASSERT_TRUE(upload && upload->Success);

  const auto never = [] { return false; };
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
  EXPECT_TRUE(IsLinkDate(rows[1].Date)) << rows[1].Date;
  EXPECT_FALSE(IsLinkDate("not a date"));

  Links.UpdateLinkTitle("https://i.test/a.png", "<b>new</b>\r\n");
  Links.DeleteLinkFromFile("https://i.test/b.png");
  const std::vector<TLinkEntry> after = Links.LoadLinkHistory();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].Title, "bnew/b");
}

}  // namespace
}  // namespace qv::test
