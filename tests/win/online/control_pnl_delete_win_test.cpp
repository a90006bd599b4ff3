#include <gtest/gtest.h>

#include <filesystem>

#include "app/control_pnl_win.h"
#include "app/file_names_win.h"
#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/settings_store_win.h"
#include "online/control_pnl_links_win.h"
#include "online/image_uploader.h"
#include "online/link_history_win.h"
#include "platform/ui/application_win.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

using SettingsDialogLinks = TUploadServerSuite;

// The Links page's "delete from the site" goes through the upload client to the host.
TEST_F(SettingsDialogLinks, DeletingARowOnTheSiteReachesTheHostAndDropsItsLine) {
  TApplication app;
  ASSERT_TRUE(CreateRegistry(AppRegistry, HKEY_CURRENT_USER));
  TTempFolder folder;
  SavePath = folder.File("Screen Images");
  RefreshMonitorList();
  UploadServerHost = ServiceSiteHost = ImageHostAPIHost = Server.Host();
  ImageHostClientID = Server.ClientID;
  CheckNotLinkSave = false;
  const std::string history = GetLinksFileName();
  const std::string saved = ReadBytes(history);
  std::filesystem::remove(PathFromUtf8(history));

  TImageUploader uploader(std::make_shared<THttpClientWin>(kUserAgent),
                          TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()});
  uploader.ClientID = Server.ClientID;
  const auto upload = uploader.UploadImage(FixturesDir() + "online/upload.png");
  ASSERT_TRUE(upload && upload->Success);
  AddLinkToFile("https://i.test/kept.png", "keep", "", LinkDateText());
  AddLinkToFile("https://i.test/gone.png", upload->DeleteHash, "", LinkDateText());

  TControlPnlLinks links;
  auto* dialog = new TControlPnl(&app, links);
  std::vector<std::string> boxes, captions;
  dialog->OnMessageBox = [&](const std::string& text, const std::string& caption, UINT) {
    boxes.push_back(text);
    captions.push_back(caption);
    return IDYES;
  };
  ASSERT_EQ(dialog->LinkGrid->RowCount(), 2);
  dialog->LinkGrid->SetRow(1);
  dialog->DeleteLinkFromServer->Click();
  EXPECT_EQ(boxes.back(), DeletedImage);
  EXPECT_EQ(captions.back(), "Quenvarlix");
  EXPECT_EQ(Control("GET", "/state").find("\"" + upload->DeleteHash + "\": {"), std::string::npos);
  ASSERT_EQ(dialog->LinkGrid->RowCount(), 1);
  EXPECT_EQ(dialog->LinkGrid->Cell(0, 0), "https://i.test/kept.png");
  const std::vector<TLinkRecord> left = ReadLinkHistory();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Link, "https://i.test/kept.png");
  delete dialog;

  std::filesystem::remove(PathFromUtf8(history));
  if (!saved.empty()) WriteBytes(history, saved);
  AppRegistry.reset();
}

}  // namespace
}  // namespace qv::test
