// The settings dialog's update link against the loopback server: the question for a
// newer version and the download it starts, the no-update box, and silence when the
// check fails, with the busy picture running exactly while a check does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/control_pnl_win.h"
#include "app/file_names_win.h"
#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/settings_store_win.h"
#include "online/control_pnl_links_win.h"
#include "online/control_pnl_updates_win.h"
#include "online/update_routines_win.h"
#include "online/update_windows_win.h"
#include "platform/ui/application_win.h"
#include "tests/support/test_paths.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

struct TBox {
  std::string Text;
  std::string Caption;
  UINT Flags;
};

class SettingsDialogUpdates : public TUploadServerSuite {
 protected:
  void SetUp() override {
    TUploadServerSuite::SetUp();
    App = std::make_unique<TApplication>();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qvarlix");
    ASSERT_TRUE(CreateRegistry(AppRegistry, HKEY_CURRENT_USER));
    SavePath = FFolder.File("Screen Images");
    RefreshMonitorList();
    ServiceSiteHost = Server.Host();
    Dialog = new TControlPnl(App.get(), Links, &Updates);
    Dialog->OnMessageBox = [this](const std::string& text, const std::string& caption, UINT flags) {
      Boxes.push_back({text, caption, flags});
      return Answer;
    };
    Dialog->Show();
  }
  void TearDown() override {
    delete Dialog;
    delete UpdateDownloadForm;
    FreeUpdateManager();
    App.reset();
    ServiceSiteHost.clear();
    AppRegistry.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qvarlix");
  }
  void Announce(int major, int rebuild, const std::string& setupPath = "/files/setup.exe") {
    Control("POST", "/version",
            "<version><major>" + std::to_string(major) +
                "</major><minor>0</minor><build>1</build><rebuild>" + std::to_string(rebuild) +
                "</rebuild><linkfile>https://" + Server.Host() + setupPath +
                "</linkfile></version>");
  }
  // Clicks the link and waits for the check's report, which ends the busy picture.
  void CheckNow() {
    Dialog->LblUpgrade->Click();
    EXPECT_TRUE(Dialog->UpGif->Visible() && Dialog->UpGif->Animate()) << "no busy picture";
    Dialog->LblUpgrade->Click();  // again, while the check runs: it stays busy
    EXPECT_TRUE(Dialog->UpGif->Visible() && Dialog->UpGif->Animate()) << "a second click";
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (Dialog->UpGif->Visible() && std::chrono::steady_clock::now() < end) {
      App->ProcessMessages();
      Sleep(5);
    }
    EXPECT_FALSE(Dialog->UpGif->Visible() || Dialog->UpGif->Animate()) << "still busy";
  }

  std::unique_ptr<TApplication> App;
  TTempFolder FFolder;
  TControlPnlLinks Links;
  TControlPnlUpdates Updates;
  TControlPnl* Dialog = nullptr;
  std::vector<TBox> Boxes;
  int Answer = IDNO;
};

TEST_F(SettingsDialogUpdates, TheCheckAsksForANewerVersionAndTellsWhenThereIsNone) {
  EXPECT_TRUE(Dialog->LblUpgrade->Visible());
  EXPECT_FALSE(Dialog->UpGif->Visible());
  struct TCase {
    const char* What;
    int Major, ReBuild;  // against the program's 2.0.1.1
    bool Newer;
  } const cases[] = {{"newer", 2, 2, true}, {"equal", 2, 1, false}, {"older", 1, 9, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Boxes.clear();
    Announce(c.Major, c.ReBuild);
    CheckNow();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Quenvarlix");
    if (c.Newer) {
      EXPECT_EQ(Boxes[0].Text, DownloadUpgrade + "\r\n\r\nYeni sürüm numarası: 2.0.1.2");
      EXPECT_EQ(Boxes[0].Flags & MB_TYPEMASK, UINT(MB_YESNO));
    } else {
      EXPECT_EQ(Boxes[0].Text, NoUpdate);
      EXPECT_EQ(Boxes[0].Flags & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    }
    // "No" leaves the dialog as it was.
    EXPECT_EQ(Dialog->ModalResult(), mrNone);
    EXPECT_EQ(UpdateDownloadForm, nullptr);
  }
}

TEST_F(SettingsDialogUpdates, YesStartsTheDownloadAndCancelsTheDialog) {
  Announce(2, 2, "/hang");  // a download that stays open until the window closes
  Answer = IDYES;
  Dialog->CheckPlaySound->SetChecked(false);
  CheckNow();
  ASSERT_EQ(Boxes.size(), 1u);
  ASSERT_NE(UpdateDownloadForm, nullptr);
  EXPECT_EQ(Dialog->ModalResult(), mrCancel);
  EXPECT_FALSE(Dialog->SavedForm);
  EXPECT_EQ(ReadRegistryValue(AppRegistry, kSettingsKey, "CheckPlaySound", TVarType::varBoolean,
                              TVariant::Integer(-1), false, false)
                .AsInt64(),
            -1)
      << "something was saved";
  UpdateDownloadForm->Close();
  App->ProcessMessages();
}

TEST_F(SettingsDialogUpdates, YesWhileTheManagerIsBusyKeepsTheDialogOpen) {
  Announce(2, 2);
  Dialog->OnMessageBox = [this](const std::string& text, const std::string& caption, UINT flags) {
    Boxes.push_back({text, caption, flags});
    // Meanwhile another download has started (the popup's button, say).
    EXPECT_TRUE(DownloadUpdating("https://" + Server.Host() + "/hang", FFolder.File("setup.exe")));
    return IDYES;
  };
  CheckNow();
  ASSERT_EQ(Boxes.size(), 1u);
  ASSERT_NE(UpdateDownloadForm, nullptr);  // the other one
  EXPECT_EQ(Dialog->ModalResult(), mrNone) << "cancelled for a download that never started";
  UpdateDownloadForm->Close();
  App->ProcessMessages();
}

// A check the user asked for says what failed.
TEST_F(SettingsDialogUpdates, AFailedOrRefusedCheckSaysWhy) {
  const struct {
    std::string Host;
    std::string Reason;
  } cases[] = {{"127.0.0.1:1", NetConnectionFailed + " (12029)"},          // nobody listens
               {Server.RogueHost(), NetCertificateRefused + " (12157)"}};  // nobody trusts it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Host);
    Boxes.clear();
    ServiceSiteHost = c.Host;
    CheckNow();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Güncelleme denetlenemedi: " + c.Reason);
    EXPECT_EQ(Boxes[0].Flags & MB_ICONMASK, UINT(MB_ICONERROR));
  }
  Boxes.clear();
  EXPECT_EQ(Dialog->ModalResult(), mrNone);

  // While the manager downloads, the link starts nothing and shows no busy picture.
  ServiceSiteHost = Server.Host();
  ASSERT_TRUE(DownloadUpdating("https://" + Server.Host() + "/hang", FFolder.File("setup.exe")));
  Dialog->LblUpgrade->Click();
  EXPECT_FALSE(Dialog->UpGif->Visible());
  UpdateDownloadForm->Close();
  App->ProcessMessages();
}

// A click while the start-up check still waits on the server: the busy picture shows,
// and that check's outcome is told when it comes.
TEST_F(SettingsDialogUpdates, AClickDuringTheStartUpCheckTellsItsOutcome) {
  Announce(2, 1);
  Control("POST", "/net-script", "version held\n");
  ASSERT_TRUE(CheckForUpdate());  // the start-up one
  const auto wait = [this](std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      App->ProcessMessages();
      Sleep(5);
    }
  };
  wait(300ms, [] { return false; });
  Dialog->LblUpgrade->Click();
  EXPECT_TRUE(Dialog->UpGif->Visible() && Dialog->UpGif->Animate()) << "no busy picture";
  Control("POST", "/release");
  wait(10s, [this] { return !Dialog->UpGif->Visible(); });
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, NoUpdate);
  EXPECT_FALSE(Dialog->UpGif->Visible());
}

TEST_F(SettingsDialogUpdates, AReportAfterTheDialogHasGoneIsDropped) {
  Announce(2, 2);
  Dialog->LblUpgrade->Click();
  delete Dialog;
  Dialog = nullptr;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (UpdateManager->IsRunning() && std::chrono::steady_clock::now() < end) {
    App->ProcessMessages();
    Sleep(5);
  }
  App->ProcessMessages();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(UpdateNotification, nullptr);
}

}  // namespace
}  // namespace qv::test
