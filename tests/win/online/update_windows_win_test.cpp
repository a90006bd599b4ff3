// The update road through the real windows against the loopback server: the popup for a
// newer version, the download window, the checks of the downloaded setup and its start.
#include "online/update_windows_win.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "online/update_routines_win.h"
#include "platform/text/format.h"
#include "platform/ui/application_win.h"
#include "tests/support/error_of.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Each test drives the real update windows inside its own TApplication, with the loopback server
// answering for the service site. The windows advance only while messages are pumped, so every
// wait goes through PumpUntil. Message boxes land in Boxes and Captions and stray exceptions in
// Errors, where the tests can compare them. The site host, publisher, language and message texts
// are process-wide globals: SetUp points them at the test's values and TearDown puts them back for
// the next test.
class UpdateWindowsWin : public TUploadServerSuite {
 protected:
  void SetUp() override {
    TUploadServerSuite::SetUp();
    App = std::make_unique<TApplication>();
    // Exceptions that reach the application's handler are collected here, so that a test can
    // assert at its end that there were none.
    App->OnException = [this](TObject*, std::exception_ptr e) {
      Errors.push_back(ExceptionMessage(e));
    };
    PrimaryMonitorLeft = PrimaryMonitorTop = 0;
    PrimaryMonitorWidth = GetSystemMetrics(SM_CXSCREEN);
    PrimaryMonitorHeight = GetSystemMetrics(SM_CYSCREEN);
    ServiceSiteHost = Server.Host();
    // The signer a setup must carry to be started. Clearing it makes even the correctly signed
    // setup be refused.
    UpdatePublisher = "CN=Quenvarlix Test Publisher, O=Quenvarlix Test, C=TR";
    UpgradeInfo = TUpgradeInfo{};
    // In the test's own temporary folder, so that neither the setup nor the ".args" record beside
    // it outlives the test.
    FTarget = FFolder.File("quenvarlix_setup.exe");
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, so either window may still be open here.
    // Deleting a null pointer does nothing.
    delete UpdateNotification;
    delete UpdateDownloadForm;
    FreeUpdateManager();
    App.reset();
    // English() overwrites these global texts. Without this the tests that expect the Turkish
    // defaults would depend on the order they run in.
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    ServiceSiteHost.clear();
    UpdatePublisher.clear();
    UpgradeInfo = TUpgradeInfo{};
  }
  void English() {
    LangCode = "EN";
    LangManager = std::make_unique<TLangManager>(
        Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
    // An ASSERT in a void helper returns from the helper only: the test is marked failed but its
    // body goes on. The same holds in Publish.
    ASSERT_TRUE(LoadMessageTexts(*LangManager));
  }
  // Puts one of the prepared setups on the server, under the same name each time, so a later call
  // replaces the earlier file for every path that serves it. QV_UPLOAD_SERVER_DIR must be set, as
  // getenv's result goes straight into a string.
  void Publish(const std::string& setup) {
    const std::string bytes =
        ReadText(UnixToWine(std::string(std::getenv("QV_UPLOAD_SERVER_DIR")) + "/setup/" + setup));
    ASSERT_FALSE(bytes.empty());
    Control("POST", "/files/setup.exe", bytes);
  }
  std::string Link(const char* path = "/files/setup.exe") const {
    return "https://" + Server.Host() + path;
  }
  void Announce(const char* rebuild) {
    Control("POST", "/version",
            std::string("<version><major>2</major><minor>0</minor><build>1</build><rebuild>") +
                rebuild + "</rebuild><linkfile>" + Link() + "</linkfile></version>");
  }
  // Serves the message loop until done() holds or the limit passes, then asks done() once more, so
  // a condition met by the very last message still counts. With a predicate that is always false
  // it is a plain wait that keeps the windows alive.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      App->ProcessMessages();
      Sleep(5);
    }
    return done();
  }
  // Opens the download window and answers its boxes; true once it has closed.
  bool Download(const std::string& link) {
    if (!DownloadUpdating(link, FTarget)) return false;
    // Set before the first message is pumped here. It records the box instead of showing one that
    // would need somebody to answer it.
    UpdateDownloadForm->OnMessageBox = [this](const std::string& text, const std::string& caption) {
      Boxes.push_back(text);
      Captions.push_back(caption);
    };
    return PumpUntil([] { return UpdateDownloadForm == nullptr; });
  }
  // A started setup records its arguments within a moment (the start itself is over
  // before the window closes).
  bool Started(std::chrono::milliseconds limit = 3s) {
    // The result of the wait is not used: the comparison below decides, and it also fails when the
    // file never appeared.
    PumpUntil([&] { return std::filesystem::exists(PathFromUtf8(FTarget + ".args")); }, limit);
    // The file exists from the moment it is created, which may be before its lines are written.
    Sleep(100);
    return ReadText(FTarget + ".args") == "/SILENT\n/SUPPRESSMSGBOXES\n";
  }
  void Shoot(TForm* form, const std::string& name) {
    App->ProcessMessages();
    // Pumped before and after the pause, so that paint messages arriving during it are handled
    // before the screen is copied.
    Sleep(150);
    App->ProcessMessages();
    RECT r;
    GetWindowRect(form->Handle(), &r);
    TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    KeepScreenshot(shot, name);
  }

  std::unique_ptr<TApplication> App;
  std::vector<std::string> Errors;
  std::vector<std::string> Boxes;
  std::vector<std::string> Captions;
  TTempFolder FFolder;
  std::string FTarget;
};

TEST_F(UpdateWindowsWin, ANewerVersionIsOfferedDownloadedCheckedAndStarted) {
  Announce("1");
  ASSERT_TRUE(CheckForUpdate());
  ASSERT_TRUE(PumpUntil([] { return !UpdateManager->IsRunning(); }));
  // The check is over, but a popup could still be waiting in the message queue. This gives it time
  // to show before its absence is asserted.
  PumpUntil([] { return false; }, 200ms);
  EXPECT_EQ(UpdateNotification, nullptr) << "the same version was offered";

  Announce("2");
  Publish("signed.exe");
  ASSERT_TRUE(CheckForUpdate());
  // Without callbacks a call during a running check returns false. With one, the call is accepted
  // and gets that check's outcome, as a later test shows.
  EXPECT_FALSE(CheckForUpdate()) << "a second check while one runs";
  EXPECT_FALSE(DownloadUpdating(Link(), FTarget)) << "a download while the check runs";
  EXPECT_EQ(UpdateDownloadForm, nullptr);
  ASSERT_TRUE(PumpUntil([] { return UpdateNotification != nullptr; }));
  EXPECT_EQ(UpdateNotification->LblVersionInfo->Caption(), "Yeni sürüm numarası: 2.0.1.2");
  EXPECT_TRUE(UpgradeInfo.NewUpgrade);
  EXPECT_EQ(UpgradeInfo.Link, Link());
  Shoot(UpdateNotification, "update_notification_tr");
  RECT r;
  GetWindowRect(UpdateNotification->Handle(), &r);
  // The popup's upper left corner must lie in the lower right quarter: on a 1920 by 1080 screen,
  // left above 960 and top above 540.
  EXPECT_GT(r.left, PrimaryMonitorWidth / 2) << "not beside the taskbar";
  EXPECT_GT(r.top, PrimaryMonitorHeight / 2);

  // A new offer replaces the popup.
  // (By its window: the new object may well take the old one's address.)
  const HWND first = UpdateNotification->Handle();
  ShowUpdateNotification(UpdateNotification->VersionInfo());
  ASSERT_NE(UpdateNotification, nullptr);
  EXPECT_NE(UpdateNotification->Handle(), first);

  ASSERT_TRUE(DownloadUpdating(Link(), FTarget));
  EXPECT_EQ(UpdateDownloadForm->Caption(), "Yeni Sürüm İndiriliyor");
  UpdateDownloadForm->OnMessageBox = [this](const std::string& text, const std::string& caption) {
    Boxes.push_back(text);
    Captions.push_back(caption);
  };
  // An accepted setup takes both windows away, the popup as well as the download window.
  ASSERT_TRUE(PumpUntil([] { return UpdateDownloadForm == nullptr && !UpdateNotification; }));
  EXPECT_TRUE(Started());
  // The streamed text is evaluated only when the expectation fails, that is when Boxes has an
  // entry, so front() is never called on an empty vector.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(UpdateWindowsWin, ASetupThatFailsACheckIsRefusedWithItsReasonAndNeverStarted) {
  // The reasons are held as pointers to the global texts. Two pairs share a reason: a self-signed
  // setup counts as untrusted, and an impostor as another publisher.
  const struct {
    const char* setup;
    const std::string* reason;
  } cases[] = {{"unsigned.exe", &SetupNotSigned},     {"tampered.exe", &SetupBadSignature},
               {"untrusted.exe", &SetupUntrusted},    {"expired.exe", &SetupNotTimeValid},
               {"self_signed.exe", &SetupUntrusted},  {"other_publisher.exe", &SetupOtherPublisher},
               {"impostor.exe", &SetupOtherPublisher}};
  for (const auto& c : cases) {
    Boxes.clear();
    Publish(c.setup);
    ASSERT_TRUE(Download(Link())) << c.setup;
    EXPECT_EQ(Boxes, std::vector<std::string>{FormatText(SetupRefused, {*c.reason})}) << c.setup;
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(FTarget))) << c.setup << " was kept";
  }
  EXPECT_EQ(SetupCheckText(TSetupCheck::scOtherPublisher),
            "İndirilen kurulum dosyası reddedildi ve silindi: beklenen yayıncı tarafından "
            "imzalanmamış.");
  // Cut short on the way: the transport's reason, and nothing started.
  Boxes.clear();
  Publish("signed.exe");
  ASSERT_TRUE(Download(Link("/cut/setup.exe")));
  ASSERT_EQ(Boxes.size(), 1u);
  // Only the first 20 bytes of the refusal are looked for, since the full text has a reason put
  // into it. The box must not read as a refused setup when the transfer itself failed.
  EXPECT_EQ(Boxes[0].find(SetupRefused.substr(0, 20)), std::string::npos) << Boxes[0];
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(FTarget))) << "the part was kept";
  // The right file, but no publisher configured.
  Boxes.clear();
  UpdatePublisher.clear();
  ASSERT_TRUE(Download(Link()));
  EXPECT_EQ(Boxes, std::vector<std::string>{FormatText(SetupRefused, {SetupOtherPublisher})});
  // One look covers every download above, because nothing in this test removes the ".args" file a
  // start would have left.
  EXPECT_FALSE(Started(1500ms)) << "one of them was started";
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Where setups are commonly served from: behind a redirect to a download host, and
// sent chunked with no size announced. Each is downloaded, checked and started; without
// a size only its signature and publisher judge it.
TEST_F(UpdateWindowsWin, ASetupFromADownloadHostOrSentWithoutASizeIsCheckedAndStarted) {
  Publish("signed.exe");
  for (const char* path :
       {"/redirect-elsewhere/files/setup.exe", "/chunked/setup.exe", "/hops/5/chunked/setup.exe"}) {
    SCOPED_TRACE(path);
    Boxes.clear();
    // The record of the previous round would otherwise pass for a start in this one.
    std::filesystem::remove(PathFromUtf8(FTarget + ".args"));
    ASSERT_TRUE(Download(Link(path)));
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    EXPECT_TRUE(Started());
  }
  Publish("tampered.exe");
  Boxes.clear();
  ASSERT_TRUE(Download(Link("/chunked/setup.exe")));
  EXPECT_EQ(Boxes, std::vector<std::string>{FormatText(SetupRefused, {SetupBadSignature})});
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(FTarget)));
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// A standard user cannot write the program's folder: the setup goes to the user's own.
TEST_F(UpdateWindowsWin, TheSetupIsDownloadedIntoTheUsersOwnFolderAndStarted) {
  const std::string target = UpdateSetupFileName();
  wchar_t appData[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, appData)));
  EXPECT_EQ(target, FromWide(appData) + "\\Qvarlix\\Update\\quenvarlix_setup.exe");
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(target).parent_path()));
  EXPECT_NE(PathFromUtf8(target).parent_path(), ExeFolder());
  Publish("signed.exe");
  // Download and Started both work on FTarget, so they now follow the real location instead of the
  // temporary folder.
  FTarget = target;
  ASSERT_TRUE(Download(Link()));
  EXPECT_TRUE(Started());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  std::error_code ignored;
  std::filesystem::remove(PathFromUtf8(target + ".args"), ignored);
  // The started setup may still be running and hold its file, so removal is tried up to 50 times,
  // 50 ms apart, about 2.5 s in all. The folder is the user's real one, which no fixture cleans
  // up.
  for (int i = 0; i < 50 && !std::filesystem::remove(PathFromUtf8(target), ignored); ++i) Sleep(50);
}

// Stop during a download as fast as the loopback goes: the click is served at once,
// the transfer ends there and its part is removed.
TEST_F(UpdateWindowsWin, StopEndsAFastDownloadAtOnceAndRemovesThePart) {
  ASSERT_TRUE(DownloadUpdating(Link("/big/256"), FTarget));
  UpdateDownloadForm->OnMessageBox = [this](const std::string& text, const std::string& caption) {
    Boxes.push_back(text);
    Captions.push_back(caption);
  };
  // The window may close by itself while this waits, hence the null test before its progress bar
  // is read.
  ASSERT_TRUE(PumpUntil(
      [] { return UpdateDownloadForm && UpdateDownloadForm->ProgressBarPercent->Position() > 0; }));
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(FTarget)));
  Shoot(UpdateDownloadForm, "update_download_fast");  // painted whole while it runs
  ASSERT_NE(UpdateDownloadForm, nullptr) << "the download ended before the stop";
  // Posted rather than called, so the click has to pass through the same message queue as the
  // download's progress.
  PostMessageW(UpdateDownloadForm->BtnStop->Handle(), BM_CLICK, 0, 0);
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([] { return UpdateDownloadForm == nullptr; }, 20s));
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, 1s) << "the click waited";
  // The window goes before the transfer has ended, so the two are timed apart: 1 s for the window
  // and 2 s for the transfer. The 20 s limits are wider, so that a slow stop is reported by the
  // timing checks.
  ASSERT_TRUE(PumpUntil([] { return !UpdateManager->IsRunning(); }, 20s));
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, 2s) << "the transfer went on";
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(FTarget))) << "the part was kept";
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(UpdateWindowsWin, StopClosesTheWindowWithoutABoxOrAStart) {
  ASSERT_TRUE(DownloadUpdating(Link("/hang"), FTarget));
  UpdateDownloadForm->OnMessageBox = [this](const std::string& text, const std::string& caption) {
    Boxes.push_back(text);
    Captions.push_back(caption);
  };
  EXPECT_EQ(UpdateDownloadForm->LblStatus->Caption(), "Durum: İndiriliyor");
  // The server sends nothing on this path, so the progress is fed by hand: 1048576 of 3145728
  // bytes is one third, which is why Position times 3 must equal Max.
  UpdateDownloadForm->OnDownloadBegin(nullptr, 3 << 20);
  UpdateDownloadForm->OnDownloading(nullptr, 1 << 20);
  Shoot(UpdateDownloadForm, "update_download_tr");
  // rfind with position 0 tests only the start of the caption, so the progress figures after the
  // dash are left open.
  EXPECT_EQ(UpdateDownloadForm->LblStatus->Caption().rfind("Durum: İndiriliyor - ", 0), 0u);
  EXPECT_EQ(UpdateDownloadForm->ProgressBarPercent->Position() * 3,
            UpdateDownloadForm->ProgressBarPercent->Max());
  UpdateDownloadForm->BtnStop->OnClick(UpdateDownloadForm->BtnStop);
  ASSERT_TRUE(PumpUntil([] { return UpdateDownloadForm == nullptr; }));
  PumpUntil([] { return !UpdateManager->IsRunning(); });
  // Time for a late box or start to show itself once the manager has stopped.
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(Started(1s));
}

// A failed download is told in the interface's language: a lead, the plain reason
// and its detail, under a translated caption; never the transport's own words.
TEST_F(UpdateWindowsWin, AFailedDownloadIsToldPlainlyInTheInterfacesLanguage) {
  // Turkish has to come first: English() changes the global texts, and they stay changed until
  // TearDown.
  for (const bool english : {false, true}) {
    if (english) English();
    // Built inside the loop, after the language is chosen, because the strings copy the global
    // texts at that moment.
    const struct {
      const char* Path;
      std::string Text;
    } cases[] = {
        {"/files/missing.exe",
         SetupDownloadFailed + "\r\n" + NetErrorStatus + " (HTTP/1.1 404 Not Found)"},
        {"/redirect-to-http", SetupDownloadFailed + "\r\n" + NetRedirected + " (HTTP/1.1 302)"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Path) + (english ? " EN" : " TR"));
      Boxes.clear();
      Captions.clear();
      ASSERT_TRUE(Download(Link(c.Path)));
      EXPECT_EQ(Boxes, std::vector<std::string>{c.Text});
      EXPECT_EQ(Captions, std::vector<std::string>{FileErrorCaption});
    }
    EXPECT_EQ(FileErrorCaption, english ? "Quenvarlix - File Error" : "Quenvarlix - Dosya Hatası");
  }
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Asking while the start-up check still waits on the server: the asker is told that
// check's outcome, rather than nothing.
TEST_F(UpdateWindowsWin, ACheckAskedForWhileOneRunsReportsThatChecksOutcome) {
  Announce("1");  // the version running
  // The server holds its version reply until "/release", which keeps the first check running while
  // the second is asked for.
  Control("POST", "/net-script", "version held\n");
  ASSERT_TRUE(CheckForUpdate());  // the start-up one, which reports nothing
  PumpUntil([] { return false; }, 300ms);
  ASSERT_TRUE(UpdateManager->IsRunning());
  int noUpdates = 0;
  EXPECT_TRUE(CheckForUpdate({}, [&](TUpdateManager*) { ++noUpdates; }, {}));
  Control("POST", "/release");
  EXPECT_TRUE(PumpUntil([&] { return noUpdates == 1; }));
  // Reaching 1 is not enough: a second report for the same check would arrive in this extra time.
  PumpUntil([] { return false; }, 200ms);
  EXPECT_EQ(noUpdates, 1);
  EXPECT_EQ(UpdateNotification, nullptr);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(UpdateWindowsWin, TheStartUpCheckFailsSilentlyAndTheWindowsSpeakEnglish) {
  ServiceSiteHost = Server.RogueHost();  // a certificate nobody trusts
  ASSERT_TRUE(CheckForUpdate());
  ASSERT_TRUE(PumpUntil([] { return !UpdateManager->IsRunning(); }));
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(UpdateNotification, nullptr);
  // With no site the start-up check asks nobody and says nothing.
  ServiceSiteHost.clear();
  EXPECT_FALSE(CheckForUpdate());

  English();
  ShowUpdateNotification(MakeVersionInfo(2, 1, 0, 3));
  EXPECT_EQ(UpdateNotification->LblVersionInfo->Caption(), "New version number: 2.1.0.3");
  EXPECT_EQ(UpdateNotification->BtnUpdateNow->Caption(), "Update Now");
  Shoot(UpdateNotification, "update_notification_en");
  // The download takes its host from the link, so it starts although ServiceSiteHost is empty by
  // now.
  ASSERT_TRUE(DownloadUpdating(Link("/hang"), FTarget));
  EXPECT_EQ(UpdateDownloadForm->Caption(), "Downloading the New Version");
  EXPECT_EQ(UpdateDownloadForm->BtnStop->Caption(), "Stop");
  EXPECT_EQ(UpdateDownloadForm->LblStatus->Caption(), "Status: Downloading");
  EXPECT_EQ(SetupCheckText(TSetupCheck::scUntrusted),
            "The downloaded setup was refused and deleted: its signer's certificate does not "
            "lead to a trusted root.");
  UpdateDownloadForm->OnDownloadBegin(nullptr, 3 << 20);
  UpdateDownloadForm->OnDownloading(nullptr, 1 << 20);
  Shoot(UpdateDownloadForm, "update_download_en");
  UpdateDownloadForm->Close();
  ASSERT_TRUE(PumpUntil([] { return UpdateDownloadForm == nullptr; }));
}

}  // namespace
}  // namespace qv::test
