#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/control_pnl_win.h"
#include "app/file_names_win.h"
#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/settings_store_win.h"
#include "online/control_pnl_links_win.h"
#include "online/image_uploader.h"
#include "online/link_history_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/format.h"
#include "platform/ui/application_win.h"
#include "platform/ui/timer_win.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

// The Links page's "delete from the site" goes through the upload client to the host.
class SettingsDialogLinks : public TUploadServerSuite {
 protected:
  struct TBox {
    std::string Text;
    std::string Caption;
    UINT Icon;
  };
  void SetUp() override {
    TUploadServerSuite::SetUp();
    App = std::make_unique<TApplication>();
    ASSERT_TRUE(CreateRegistry(AppRegistry, HKEY_CURRENT_USER));
    SavePath = FFolder.File("Screen Images");
    RefreshMonitorList();
    UploadServerHost = ServiceSiteHost = ImageHostAPIHost = Server.Host();
    ImageHostClientID = Server.ClientID;
    CheckNotLinkSave = false;
    FHistory = GetLinksFileName();
    FSaved = ReadBytes(FHistory);
    std::filesystem::remove(PathFromUtf8(FHistory));
  }
  void TearDown() override {
    delete Dialog;
    std::filesystem::remove(PathFromUtf8(FHistory));
    if (!FSaved.empty()) WriteBytes(FHistory, FSaved);
    AppRegistry.reset();
    App.reset();
  }
  // An image on the host, its line last in the history after one that stays.
  std::string Upload() {
    TImageUploader uploader(std::make_shared<THttpClientWin>(kUserAgent),
                            TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()});
    uploader.ClientID = Server.ClientID;
    const auto upload = uploader.UploadImage(FixturesDir() + "online/upload.png");
    EXPECT_TRUE(upload && upload->Success);
    AddLinkToFile("https://i.test/kept.png", "keep", "", LinkDateText());
    AddLinkToFile("https://i.test/gone.png", upload->DeleteHash, "", LinkDateText());
    return upload->DeleteHash;
  }
  void Open() {
    Dialog = new TControlPnl(App.get(), Links);
    Dialog->OnMessageBox = [this](const std::string& text, const std::string& caption, UINT flags) {
      Boxes.push_back({text, caption, flags & MB_ICONMASK});
      return IDYES;
    };
    Dialog->SelectPage(cpLinks);
    Dialog->Show();
  }
  void DeleteOnHost(int row) {
    Dialog->LinkGrid->SetRow(row);
    Dialog->DeleteLinkFromServer->Click();
  }
  void After(int ms, std::function<void()> action) {
    auto* timer = new TTimer(App.get());
    timer->SetInterval(ms);
    timer->SetOnTimer([timer, action = std::move(action)](TObject*) {
      timer->SetEnabled(false);
      action();
    });
  }

  std::unique_ptr<TApplication> App;
  TTempFolder FFolder;
  std::string FHistory;
  std::string FSaved;
  TControlPnlLinks Links;
  TControlPnl* Dialog = nullptr;
  std::vector<TBox> Boxes;
};

TEST_F(SettingsDialogLinks, DeletingARowOnTheSiteReachesTheHostAndDropsItsLine) {
  const std::string hash = Upload();
  Open();
  ASSERT_EQ(Dialog->LinkGrid->RowCount(), 2);
  DeleteOnHost(1);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].Text, DeletedImage);
  EXPECT_EQ(Boxes[1].Caption, "Quenvarlix");
  EXPECT_EQ(Control("GET", "/state").find("\"" + hash + "\": {"), std::string::npos);
  ASSERT_EQ(Dialog->LinkGrid->RowCount(), 1);
  EXPECT_EQ(Dialog->LinkGrid->Cell(0, 0), "https://i.test/kept.png");
  const std::vector<TLinkRecord> left = ReadLinkHistory();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Link, "https://i.test/kept.png");
}

// What the user is told is what the host answered; the row stays unless it deleted.
TEST_F(SettingsDialogLinks, AFailedDeleteSaysWhatTheHostAnsweredAndKeepsTheRow) {
  Upload();
  AddLinkToFile("https://i.test/never.png", "nOtThere", "", LinkDateText());
  Open();
  const struct {
    const char* Script;
    int Row;
    std::string Text;
    UINT Icon;
  } cases[] = {
      {"", 2, ImageNotOnHost, MB_ICONWARNING},  // the host has no such image: a 404
      {"delete http500\n", 1,
       DeleteFailed + "\r\n" + NetErrorStatus + " (HTTP/1.1 500 Internal Server Error)",
       MB_ICONERROR},
      {"delete cut\n", 1, DeleteConnectionError + "\r\n" + NetConnectionFailed + " (12030)",
       MB_ICONERROR},
      {"delete nestedsuccess\n", 1, NotDeletedImage, MB_ICONERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    Boxes.clear();
    Control("POST", "/script", c.Script);
    DeleteOnHost(c.Row);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].Text, c.Text);
    EXPECT_EQ(Boxes[1].Icon, c.Icon);
    EXPECT_EQ(Dialog->LinkGrid->RowCount(), 3);
    EXPECT_EQ(ReadLinkHistory().size(), 3u);
    EXPECT_TRUE(Dialog->LinkGrid->Enabled());
    EXPECT_FALSE(Dialog->PnlLinkDelete->Visible());
  }
}

// A host that never answers: the page shows that the delete runs, and Cancel ends it
// at once, without a box, the row kept.
TEST_F(SettingsDialogLinks, CancelEndsADeleteTheHostDoesNotAnswer) {
  Upload();
  Open();
  Control("POST", "/script", "delete hang\n");
  bool seen = false;
  std::chrono::steady_clock::time_point cancelled;
  After(800, [&] {
    seen = true;
    EXPECT_TRUE(Dialog->PnlLinkDelete->Visible());
    EXPECT_TRUE(Dialog->LinkDeleteGif->Animate());
    EXPECT_FALSE(Dialog->LinkGrid->Enabled());
    EXPECT_TRUE(Dialog->BtnCancel->Enabled());
    for (int i = 0; i < 5; ++i) {
      App->ProcessMessages();
      Sleep(60);  // the list view paints from its own messages
    }
    RECT r;
    GetWindowRect(Dialog->Handle(), &r);
    TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    KeepScreenshot(shot, "settings_links_deleting");
    cancelled = std::chrono::steady_clock::now();
    Dialog->BtnCancel->Perform(BM_CLICK);
  });
  DeleteOnHost(1);
  EXPECT_TRUE(seen);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(2));
  EXPECT_EQ(Dialog->ModalResult(), mrCancel);
  EXPECT_EQ(Boxes.size(), 1u);  // only the question
  EXPECT_FALSE(Dialog->PnlLinkDelete->Visible());
  EXPECT_EQ(Dialog->LinkGrid->RowCount(), 2);
  EXPECT_EQ(ReadLinkHistory().size(), 2u);
}

// The busy panel's own Cancel ends the delete only: the dialog stays open, with what
// the user changed on its other pages, and the row stays.
TEST_F(SettingsDialogLinks, ThePanelsCancelEndsOnlyTheDelete) {
  Upload();
  Open();
  Dialog->CheckNotLinkSave->SetChecked(true);  // an unsaved change on another page
  Control("POST", "/script", "delete hang\n");
  bool seen = false;
  std::chrono::steady_clock::time_point cancelled;
  After(800, [&] {
    seen = true;
    EXPECT_TRUE(Dialog->PnlLinkDelete->Visible());
    EXPECT_TRUE(Dialog->BtnLinkDeleteCancel->Visible());
    cancelled = std::chrono::steady_clock::now();
    Dialog->BtnLinkDeleteCancel->Perform(BM_CLICK);
  });
  DeleteOnHost(1);
  EXPECT_TRUE(seen);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(2));
  EXPECT_EQ(Dialog->ModalResult(), mrNone);
  EXPECT_TRUE(Dialog->Visible());
  EXPECT_TRUE(Dialog->CheckNotLinkSave->Checked());
  EXPECT_EQ(Boxes.size(), 1u);  // only the question
  EXPECT_FALSE(Dialog->PnlLinkDelete->Visible());
  EXPECT_TRUE(Dialog->LinkGrid->Enabled());
  EXPECT_EQ(Dialog->LinkGrid->RowCount(), 2);
  EXPECT_EQ(ReadLinkHistory().size(), 2u);
  // The next delete runs afresh, not cancelled by the last one's Cancel.
  Control("POST", "/reset");
  Boxes.clear();
  DeleteOnHost(1);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].Text, ImageNotOnHost);  // the reset dropped the host's images
}

// A row without a delete hash, or with one the host could not take, cannot be deleted
// on the host: the user is told so instead of being asked, and nothing is sent.
TEST_F(SettingsDialogLinks, ARowWithoutADeleteHashSaysItCannotBeDeleted) {
  AddLinkToFile("https://i.test/nohash.png", "", "", LinkDateText());
  AddLinkToFile("https://i.test/edited.png", "../x?y", "", LinkDateText());
  Open();
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    Boxes.clear();
    DeleteOnHost(row);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, LinkNotDeletable);
    EXPECT_EQ(Boxes[0].Caption, WarningMsg);
    EXPECT_EQ(Boxes[0].Icon, UINT(MB_ICONWARNING));
  }
  EXPECT_EQ(JsonValue(Control("GET", "/state"), "deletes"), "0");
  EXPECT_EQ(Dialog->LinkGrid->RowCount(), 2);
  EXPECT_EQ(ReadLinkHistory().size(), 2u);
}

// The history held open by another program, which shares it for reading (`share`) or
// not at all (0), until the end of the scope.
class THeldFile {
 public:
  THeldFile(const std::string& file, DWORD share)
      : FHandle(CreateFileW(PathFromUtf8(file).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~THeldFile() {
    if (Held()) CloseHandle(FHandle);
  }
  bool Held() const { return FHandle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE FHandle;
};

// The host deleted the image, but its line cannot be rewritten: the user learns both,
// and the row stays with the line it shows.
TEST_F(SettingsDialogLinks, ADeletedImageWhoseLineStaysSaysBoth) {
  const std::string hash = Upload();
  Open();
  {
    const THeldFile held(FHistory, FILE_SHARE_READ);  // read, but never replaced
    ASSERT_TRUE(held.Held());
    DeleteOnHost(1);
  }
  ASSERT_EQ(Boxes.size(), 2u);
  const std::string lead = FormatText(LinkDeletedLineKept, {""});
  EXPECT_EQ(Boxes[1].Text.rfind(lead, 0), 0u) << Boxes[1].Text;
  EXPECT_GT(Boxes[1].Text.size(), lead.size()) << "and why";
  EXPECT_EQ(Boxes[1].Caption, WarningMsg);
  EXPECT_EQ(Control("GET", "/state").find("\"" + hash + "\": {"), std::string::npos);
  EXPECT_EQ(Dialog->LinkGrid->RowCount(), 2);
  EXPECT_EQ(ReadLinkHistory().size(), 2u);
  EXPECT_TRUE(Dialog->LinkGrid->Enabled());
}

// A history another program holds shut is not an empty history: opening the Links page
// says that it cannot be read, and why, once.
TEST_F(SettingsDialogLinks, AHistoryThatCannotBeReadSaysSo) {
  Upload();
  {
    const THeldFile held(FHistory, 0);
    ASSERT_TRUE(held.Held());
    Open();
  }
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, FormatText(LinkHistoryUnreadable,
                                      {FHistory, SysErrorMessage(ERROR_SHARING_VIOLATION)}));
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  EXPECT_EQ(Dialog->LinkGrid->RowCount(), 0);
  Dialog->SelectPage(cpGeneral);
  Dialog->SelectPage(cpLinks);
  EXPECT_EQ(Boxes.size(), 1u);
}

}  // namespace
}  // namespace qv::test
