#include "online/upload_form_win.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "online/link_history_win.h"
#include "online/upload_screen_win.h"
#include "platform/text/format.h"
#include "platform/ui/clipboard_win.h"
#include "tests/support/error_of.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    text = FromWide(static_cast<const wchar_t*>(GlobalLock(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// The real window against the loopback service. The prefix's link history is set
// aside for each test and put back afterwards.
class UploadFormWin : public TUploadServerSuite {
 protected:
  void SetUp() override {
    TUploadServerSuite::SetUp();
    App = std::make_unique<TApplication>();
    App->OnException = [this](TObject*, std::exception_ptr e) {
      Errors.push_back(ExceptionMessage(e));
    };
    SetHosts(Server.Host());
    ImageHostClientID = Server.ClientID;
    FileType = 1;  // PNG
    CheckAfterGetLink = CheckCopyLink = true;
    CheckAfterGetOpenLink = CheckCloseLinkWindow = CheckNotLinkSave = false;
    UploadInProgress = false;
    FHistory = GetLinksFileName();
    FSavedHistory = ReadBytes(FHistory);
    std::filesystem::remove(PathFromUtf8(FHistory));
    FSavePath = SavePath;
    SavePath = FFolder.File("Saved");
    FFile = FFolder.File("Tmp_Qvarlix_1.png");
    std::filesystem::copy_file(PathFromUtf8(FixturesDir() + "online/upload.png"),
                               PathFromUtf8(FFile));
  }
  void TearDown() override {
    App.reset();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    std::filesystem::remove(PathFromUtf8(FHistory));
    if (!FSavedHistory.empty()) WriteBytes(FHistory, FSavedHistory);
    UploadInProgress = false;
    SavePath = FSavePath;
  }
  static void SetHosts(const std::string& host) {
    UploadServerHost = ServiceSiteHost = ImageHostAPIHost = host;
  }

  TUploadForm* Make() {
    auto* form = new TUploadForm(App.get());
    form->SetLeft(200);
    form->SetTop(200);
    form->SetUploadFile(FFile);
    form->KeepPictureOnFailure = true;  // a screenshot's
    form->OnMessageBox = [this](const std::string& text, const std::string& caption, UINT icon) {
      Boxes.push_back({text, caption, icon});
    };
    form->Show();
    return form;
  }
  // Runs `action` once, `ms` from now, from the message loop a waiting call serves.
  void After(int ms, std::function<void()> action) {
    auto* timer = new TTimer(App.get());
    timer->SetInterval(ms);
    timer->SetOnTimer([timer, action = std::move(action)](TObject*) {
      timer->SetEnabled(false);
      action();
    });
  }
  bool Exists(const TForm* form) {
    for (size_t i = 0; i < Screen().FormCount(); ++i)
      if (Screen().Forms(i) == form) return true;
    return false;
  }
  // Pumps until the released window is gone.
  bool Freed(const TForm* form) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Exists(form) && std::chrono::steady_clock::now() < end) App->ProcessMessages();
    return !Exists(form);
  }
  void Shoot(TForm* form, const std::string& name) {
    App->ProcessMessages();
    Sleep(150);  // the system controls paint from their own messages
    App->ProcessMessages();
    RECT r;
    GetWindowRect(form->Handle(), &r);
    TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    KeepScreenshot(shot, name);
  }
  bool TempFileGone() const { return !std::filesystem::exists(PathFromUtf8(FFile)); }
  std::vector<std::filesystem::path> SavedPictures() const {
    std::vector<std::filesystem::path> files;
    std::error_code none;
    for (const auto& e : std::filesystem::directory_iterator(PathFromUtf8(SavePath), none))
      files.push_back(e.path());
    return files;
  }
  void QuitWhileWaiting(const char* script, const char* uploads) {
    Control("POST", "/script", script);
    TUploadForm* form = Make();
    After(600, [&] { App->Terminate(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(form->StartUploadImage());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(App->Terminated());
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    EXPECT_EQ(JsonValue(Control("GET", "/state"), "uploads"), uploads);
    EXPECT_TRUE(TempFileGone());
    delete form;
  }

  struct TBox {
    std::string Text, Caption;
    UINT Icon;
  };
  std::unique_ptr<TApplication> App;
  std::vector<std::string> Errors;
  std::vector<TBox> Boxes;
  TTempFolder FFolder;
  std::string FFile;
  std::string FHistory;
  std::string FSavedHistory;
  std::string FSavePath;
};

TEST_F(UploadFormWin, UploadsRegistersKeepsTheLinkInTheHistoryAndCopiesIt) {
  // In English, from the built language file.
  LangCode = "EN";
  LangManager =
      std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
  ASSERT_TRUE(LoadMessageTexts(*LangManager));
  TUploadForm* form = Make();
  EXPECT_EQ(form->Caption(), "Uploading...");
  EXPECT_EQ(form->BtnCancel->Caption(), "Cancel");

  std::string link;
  ASSERT_TRUE(form->StartUploadImage(&link));
  const std::string state = Control("GET", "/state");
  const std::string id = JsonValue(state, "id");
  EXPECT_EQ(link, "https://" + Server.Host() + "/v/" + id);
  EXPECT_EQ(form->State(), TUploadFormState::ufsDone);
  EXPECT_EQ(form->Caption(), "Uploaded");
  EXPECT_EQ(form->edtLink->Text(), link);
  EXPECT_TRUE(form->edtLink->Visible());
  EXPECT_FALSE(form->ProgressBar->Visible());
  EXPECT_FALSE(form->BtnCancel->Visible());
  EXPECT_TRUE(form->PnlSuccBtn->Visible());
  EXPECT_EQ(form->PnlSuccBtn->Left(), (form->ClientWidth() - 249) / 2);
  EXPECT_EQ(form->BtnCopy->Caption(), "Copy");
  EXPECT_EQ(form->BtnDeleteLink->Caption(), "Delete Link");
  EXPECT_EQ(ClipboardText(), link);
  EXPECT_TRUE(TempFileGone());
  EXPECT_TRUE(UploadInProgress);  // until the window closes
  const auto history = ReadLinkHistory();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].Link, link);
  EXPECT_NE(state.find("\"" + history[0].DeleteHash + "\": {\"id\": \"" + id + "\""),
            std::string::npos)
      << state;
  EXPECT_TRUE(Boxes.empty());
  Shoot(form, "upload_form_done");

  form->BtnCopy->Perform(BM_CLICK);
  EXPECT_TRUE(Freed(form));
  EXPECT_FALSE(UploadInProgress);
}

TEST_F(UploadFormWin, SendsTheFileItIsGivenAsAGIFWhenTold) {
  TUploadForm* missing = Make();
  missing->SetUploadFile(FFolder.File("gone.png"));
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { missing->StartUploadImage(); }),
            "Temporary file not found for upload");
  EXPECT_FALSE(UploadInProgress);
  delete missing;  // as the creator does

  TUploadForm* form = Make();
  SendMessageW(form->Handle(), WM_SET_GIF_TYPE, 0, 0);
  ASSERT_TRUE(form->StartUploadImage());
  const std::string state = Control("GET", "/state");
  EXPECT_NE(state.find("\"name\": \"Tmp_Qvarlix_1.png\", \"type\": \"image/gif\""),
            std::string::npos)
      << state;
  form->Close();
  EXPECT_TRUE(Freed(form));
}

TEST_F(UploadFormWin, TheAfterUploadSettingsCopyOpenAndClose) {
  // A stand-in browser of our own, in this test's folder: it writes what it was given.
  const std::filesystem::path probe = ExeFolder() / "browser_probe.exe";
  const std::string browser = FFolder.File("browser_probe.exe");
  std::filesystem::copy_file(probe, PathFromUtf8(browser));
  BrowserPath = browser;
  const std::string opened = FFolder.File("browser_probe.txt");
  const struct {
    bool AfterGetLink, Copy, Open, Close;
  } cases[] = {
      {false, true, true, true},  // off: the link only stays in the window
      {true, true, true, true},
      {true, false, true, false},
      {true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.AfterGetLink << c.Copy << c.Open << c.Close);
    std::filesystem::remove(PathFromUtf8(opened));
    std::filesystem::copy_file(PathFromUtf8(FixturesDir() + "online/upload.png"),
                               PathFromUtf8(FFile),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(SetClipboardText("before"));
    CheckAfterGetLink = c.AfterGetLink;
    CheckCopyLink = c.Copy;
    CheckAfterGetOpenLink = c.Open;
    CheckCloseLinkWindow = c.Close;
    TUploadForm* form = Make();
    std::string link;
    ASSERT_TRUE(form->StartUploadImage(&link));
    const bool on = c.AfterGetLink;
    EXPECT_EQ(ClipboardText(), on && c.Copy ? link : "before");
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(on && c.Open ? 5 : 1);
    while (!std::filesystem::exists(PathFromUtf8(opened)) &&
           std::chrono::steady_clock::now() < until)
      Sleep(50);
    Sleep(100);  // the probe may still be writing
    const std::string args = ReadBytes(opened);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / 2),
              on && c.Open ? ToWide(link) + L"\n" : L"");
    App->ProcessMessages();
    EXPECT_EQ(Exists(form), !(on && c.Close));
    if (Exists(form)) form->Close();
    EXPECT_TRUE(Freed(form));
  }
  BrowserPath.clear();
}

TEST_F(UploadFormWin, AHistoryThatCannotBeWrittenStillShowsTheLinkAndRegistersOnce) {
  // A folder where the file should be: the line cannot be written.
  std::filesystem::create_directory(PathFromUtf8(FHistory));
  TUploadForm* form = Make();
  std::string link;
  EXPECT_TRUE(form->StartUploadImage(&link));
  EXPECT_EQ(form->edtLink->Text(), link);
  EXPECT_EQ(ClipboardText(), link);
  ASSERT_EQ(Boxes.size(), 1u);  // the history's own failure, not an upload failure
  EXPECT_EQ(Boxes[0].Text.find(ErrorUploadMsg), std::string::npos) << Boxes[0].Text;
  const std::string state = Control("GET", "/state");
  size_t registrations = 0;  // each one's fields hold the delete hash
  for (size_t at = state.find("\"deletehash\""); at != std::string::npos;
       at = state.find("\"deletehash\"", at + 1))
    ++registrations;
  EXPECT_EQ(registrations, 1u) << state;
  form->Close();
  EXPECT_TRUE(Freed(form));
  std::filesystem::remove(PathFromUtf8(FHistory));
}

TEST_F(UploadFormWin, FailedAttemptsAreRetriedWithoutUploadingTheImageAgain) {
  // The first upload, then the first registration fail; the third attempt succeeds.
  Control("POST", "/script", "upload http500\nsite http500\n");
  CheckCloseLinkWindow = true;
  TUploadForm* form = Make();
  std::string link;
  EXPECT_TRUE(form->StartUploadImage(&link));
  EXPECT_FALSE(link.empty());
  // The host answered each time: no "connection error".
  EXPECT_EQ(form->lblConErr->Caption(), FormatText(RetryErrorNotice, {2, 2}));
  const std::string state = Control("GET", "/state");
  EXPECT_EQ(JsonValue(state, "uploads"), "1") << state;
  EXPECT_EQ(ReadLinkHistory().size(), 1u);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Freed(form));  // CheckCloseLinkWindow
}

TEST_F(UploadFormWin, FailuresEndTheUploadWithTheirMessage) {
  const struct {
    const char* Script;
    std::string Box;
    const char* Uploads;
  } cases[] = {
      // Refused: the service's own message, and no second attempt, nor "try again later".
      {"upload status400\n", UploadRefused + "\r\nThe image was refused", "0"},
      {"upload http400\n", UploadRefused + "\r\n" + NetErrorStatus + " (HTTP/1.1 400 Bad Request)",
       "0"},
      {"upload http500\nupload http500\nupload http500\n", OutOfService, "0"},
      {"upload garbage\nupload garbage\nupload garbage\n",
       ErrorUploadMsg + "\r\n" + NetInvalidReply, "0"},
      // A registration that never gives a link fails like any other attempt; the image
      // that went up is deleted on the host again.
      {"site emptylink\nsite emptylink\nsite emptylink\n",
       ErrorUploadMsg + "\r\n" + NoLinkInReply + "\r\n" + UploadWithdrawn, "1"},
      // Links that would read as another where they are shown are no links.
      {"site bidilink\nsite bidilink\nsite bidilink\n",
       ErrorUploadMsg + "\r\n" + NoLinkInReply + "\r\n" + UploadWithdrawn, "1"},
      {"site userinfolink\nsite userinfolink\nsite userinfolink\n",
       ErrorUploadMsg + "\r\n" + NoLinkInReply + "\r\n" + UploadWithdrawn, "1"},
      {"upload redirect307\nupload redirect307\nupload redirect307\n",
       ErrorUploadMsg + "\r\n" + NetRedirected + " (HTTP/1.1 307)", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    Control("POST", "/reset");
    Control("POST", "/script", c.Script);
    Boxes.clear();
    std::filesystem::copy_file(PathFromUtf8(FixturesDir() + "online/upload.png"),
                               PathFromUtf8(FFile),
                               std::filesystem::copy_options::overwrite_existing);
    TUploadForm* form = Make();
    EXPECT_FALSE(form->StartUploadImage());
    ASSERT_EQ(Boxes.size(), 1u);
    // The picture is not lost with the upload: it is in the save folder, as said.
    const std::vector<std::filesystem::path> saved = SavedPictures();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(ReadBytes(Utf8FromPath(saved[0])), ReadBytes(FixturesDir() + "online/upload.png"));
    EXPECT_EQ(Boxes[0].Text,
              c.Box + "\r\n\r\n" + FormatText(UploadPictureSaved, {Utf8FromPath(saved[0])}));
    std::filesystem::remove(saved[0]);
    EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
    EXPECT_EQ(Boxes[0].Icon, UINT(MB_ICONERROR));
    const std::string state = Control("GET", "/state");
    EXPECT_EQ(JsonValue(state, "uploads"), c.Uploads);
    EXPECT_NE(state.find("\"images\": {}"), std::string::npos) << state;
    EXPECT_EQ(Control("GET", "/elsewhere-state"), "{\"elsewhere\": []}");
    EXPECT_TRUE(ReadLinkHistory().empty());
    EXPECT_TRUE(TempFileGone());
    EXPECT_FALSE(UploadInProgress);
    EXPECT_TRUE(Freed(form));
  }
}

// A save folder that cannot be made: the picture stays where it was, and the box says
// where, so that it can still be uploaded later.
TEST_F(UploadFormWin, AFailedUploadWithoutASaveFolderKeepsThePictureWhereItIs) {
  WriteBytes(FFolder.File("file"), std::string_view("x"));
  SavePath = FFolder.File("file") + "\\Saved";  // under a file: no folder there
  Control("POST", "/script", "upload status400\n");
  TUploadForm* form = Make();
  EXPECT_FALSE(form->StartUploadImage());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, UploadRefused + "\r\nThe image was refused\r\n\r\n" +
                               FormatText(UploadPictureKept, {FFile}));
  EXPECT_TRUE(Freed(form));
  EXPECT_EQ(ReadBytes(FFile), ReadBytes(FixturesDir() + "online/upload.png"));
}

// What the host refuses is not sent again; a host that asks for a moment gets it.
TEST_F(UploadFormWin, RefusalsAreNotSentAgainAndABusyHostIsWaitedFor) {
  const struct {
    const char* Script;
    std::string Box;  // empty: linked
    const char* Attempts;
    std::chrono::milliseconds Least;
  } cases[] = {
      {"upload http429after1\n", "", "2", std::chrono::milliseconds(1000)},
      // How long the host asked for, or that no retry helps, instead of "try again later".
      {"upload http429after600\n",
       FormatText(UploadHostBusy, {FormatText(WaitMinutes, {10})}) + "\r\n" + NetErrorStatus +
           " (HTTP/1.1 429 ",
       "1", std::chrono::milliseconds(0)},
      {"upload http404\n", UploadRefused + "\r\n" + NetErrorStatus + " (HTTP/1.1 404 ", "1",
       std::chrono::milliseconds(0)},
      // Said as what it is, without "try again later".
      {"upload http413\n", NetFileTooLarge + " (HTTP/1.1 413 ", "1", std::chrono::milliseconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    Control("POST", "/reset");
    Control("POST", "/script", c.Script);
    Boxes.clear();
    std::filesystem::copy_file(PathFromUtf8(FixturesDir() + "online/upload.png"),
                               PathFromUtf8(FFile),
                               std::filesystem::copy_options::overwrite_existing);
    TUploadForm* form = Make();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(form->StartUploadImage(), c.Box.empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, c.Least);
    if (c.Box.empty()) {
      EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    } else {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text.rfind(c.Box, 0), 0u) << Boxes[0].Text;
    }
    const std::string state = Control("GET", "/state");
    EXPECT_NE(state.find(std::string("\"attempts\": {\"upload\": ") + c.Attempts + ","),
              std::string::npos)
        << state;
    if (!c.Box.empty()) {
      EXPECT_TRUE(Freed(form));
    } else {
      form->Close();
      EXPECT_TRUE(Freed(form));
    }
  }
}

TEST_F(UploadFormWin, AnUntrustedServerEndsAsATLSFailureWithNothingSent) {
  SetHosts(Server.RogueHost());
  TUploadForm* form = Make();
  EXPECT_FALSE(form->StartUploadImage());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(
      Boxes[0].Text.rfind(ErrorUploadMsg + "\r\n" + NetCertificateRefused + " (12157)\r\n\r\n", 0),
      0u)
      << Boxes[0].Text;
  EXPECT_EQ(Control("GET", "/rogue-state"), "{\"requests\": 0, \"uploads\": 0}");
  EXPECT_TRUE(Freed(form));
}

TEST_F(UploadFormWin, ClosingDuringARequestThatNeverEndsCancelsItAtOnce) {
  const struct {
    const char* Script;
    TUploadFormState State;
    const char* Shot;
  } cases[] = {
      {"upload hang\n", TUploadFormState::ufsUploading, "upload_form_uploading"},
      {"upload http500\nupload hang\n", TUploadFormState::ufsRetrying, "upload_form_retrying"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    Control("POST", "/reset");
    Control("POST", "/script", c.Script);
    std::filesystem::copy_file(PathFromUtf8(FixturesDir() + "online/upload.png"),
                               PathFromUtf8(FFile),
                               std::filesystem::copy_options::overwrite_existing);
    TUploadForm* form = Make();
    bool shown = false;
    After(800, [&] {
      EXPECT_EQ(form->State(), c.State);
      EXPECT_TRUE(form->ProgressBar->Visible());
      EXPECT_EQ(form->lblConErr->Visible(), c.State == TUploadFormState::ufsRetrying);
      // The whole body is out and the reply never comes: the bar says it waits,
      // rather than standing full.
      EXPECT_TRUE(form->Progress().Marquee);
      EXPECT_EQ(form->Progress().Position, form->Progress().Max);
      EXPECT_TRUE(form->ProgressBar->Marquee());
      EXPECT_TRUE(GetWindowLongPtrW(form->ProgressBar->Handle(), GWL_STYLE) & PBS_MARQUEE);
      Shoot(form, c.Shot);
      shown = true;
      form->BtnCancel->Perform(BM_CLICK);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(form->StartUploadImage());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(TempFileGone());
    EXPECT_FALSE(UploadInProgress);
    EXPECT_TRUE(Freed(form));
  }
}

// Reads and closes the first message box of this process that opens within 5 s.
std::string AnswerBox(std::atomic<bool>& stop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!stop && std::chrono::steady_clock::now() < end) {
    HWND box = nullptr;
    while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr))) {
      DWORD pid = 0;
      GetWindowThreadProcessId(box, &pid);
      if (pid != GetCurrentProcessId() || !IsWindowVisible(box)) continue;
      wchar_t text[1024] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 1024);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return FromWide(text);
    }
    Sleep(20);
  }
  return {};
}

// With no service set (a fresh install) an upload says so, and where to set it, before
// a file is written or an upload window opens.
TEST_F(UploadFormWin, WithNoUploadServiceTheUploadSaysSoBeforeAnything) {
  LangCode = "EN";
  LangManager =
      std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
  ASSERT_TRUE(LoadMessageTexts(*LangManager));
  const std::string temp = GetAppTempFolder();
  const auto files = [&] {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(temp))) {
      (void)entry;
      ++n;
    }
    return n;
  };
  const std::vector<uint8_t> png(100, 1);
  for (const char* blank : {"upload", "site"}) {
    SCOPED_TRACE(blank);
    SetHosts(Server.Host());
    (std::string(blank) == "upload" ? UploadServerHost : ServiceSiteHost).clear();
    const size_t before = files();
    const size_t forms = Screen().FormCount();
    std::atomic<bool> stop{false};
    std::string shown;
    std::thread watcher([&] { shown = AnswerBox(stop); });
    bool hidden = false;
    EXPECT_FALSE(
        UploadScreen(App.get(), png, TUploadType::utPreDefined, nullptr, [&] { hidden = true; }));
    stop = true;
    watcher.join();
    EXPECT_EQ(shown, NoUploadService);
    EXPECT_EQ(shown.rfind("No upload service is set.", 0), 0u) << shown;
    EXPECT_NE(shown.find("UploadServerHost"), std::string::npos) << shown;
    EXPECT_NE(shown.find("HKEY_CURRENT_USER\\Software\\Qvarlix"), std::string::npos) << shown;
    EXPECT_FALSE(hidden) << "the editor went away";
    EXPECT_EQ(files(), before) << "a file was written";
    EXPECT_EQ(Screen().FormCount(), forms) << "a window opened";
  }
  EXPECT_EQ(Control("GET", "/state").find("\"uploads\": 0"), 1u);
}

// A screenshot that could not be uploaded is saved in the save folder; a GIF, whose row
// keeps it, is not saved twice.
TEST_F(UploadFormWin, AFailedScreenshotUploadSavesThePictureAndAGIFsDoesNot) {
  const std::string picture = ReadBytes(FixturesDir() + "online/upload.png");
  const std::vector<uint8_t> bytes(picture.begin(), picture.end());
  for (const TUploadType type : {TUploadType::utPreDefined, TUploadType::utGIF}) {
    SCOPED_TRACE(int(type));
    Control("POST", "/script", "upload status400\n");
    std::atomic<bool> stop{false};
    std::string shown;
    std::thread watcher([&] { shown = AnswerBox(stop); });
    EXPECT_FALSE(UploadScreen(App.get(), bytes, type, nullptr, {}));
    stop = true;
    watcher.join();
    const std::vector<std::filesystem::path> saved = SavedPictures();
    if (type == TUploadType::utGIF) {
      EXPECT_TRUE(saved.empty());
      EXPECT_EQ(shown.find(FormatText(UploadPictureSaved, {""})), std::string::npos) << shown;
      continue;
    }
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(ReadBytes(Utf8FromPath(saved[0])), picture);
    EXPECT_NE(shown.find(FormatText(UploadPictureSaved, {Utf8FromPath(saved[0])})),
              std::string::npos)
        << shown;
    std::filesystem::remove(saved[0]);
  }
}

// Quitting from the tray while an upload waits on a server that never answers: the
// process sits out no time-outs and shows no error box on its way out, and leaves no
// temporary file behind that a later start would not know.
TEST_F(UploadFormWin, QuittingCancelsAWaitingUploadAtOnce) {
  QuitWhileWaiting("upload hang\nupload hang\nupload hang\n", "0");
}

// The image is online by then: its line with the delete hash stays in the history,
// so that the Links page can delete it.
TEST_F(UploadFormWin, QuittingWhileTheRegistrationWaitsLeavesNoTemporaryFile) {
  QuitWhileWaiting("site hang\nsite hang\nsite hang\n", "1");
  const std::string state = Control("GET", "/state");
  const size_t at = state.find("\"images\": {\"");
  ASSERT_NE(at, std::string::npos) << state;
  const std::string hash = state.substr(at + 12, state.find('"', at + 12) - at - 12);
  const std::string history = ReadBytes(FHistory);
  EXPECT_NE(history.find("/i/" + JsonValue(state, "id") + ".png</link><deletehash>" + hash +
                         "</deletehash>"),
            std::string::npos)
      << history;
  EXPECT_EQ(history.find("<link>", history.find("<link>") + 1), std::string::npos) << history;
}

TEST_F(UploadFormWin, DeleteRemovesTheImageAndItsLineOrRestoresTheLink) {
  TUploadForm* form = Make();
  std::string link;
  ASSERT_TRUE(form->StartUploadImage(&link));

  const std::string hash = ReadLinkHistory().at(0).DeleteHash;
  // The host's refusal, or an answer that confirms nothing, is told as what came
  // back; only a host out of reach is a connection error. The line stays.
  const struct {
    const char* Script;
    std::string Text;
  } failures[] = {
      {"delete http500\n",
       DeleteFailed + "\r\n" + NetErrorStatus + " (HTTP/1.1 500 Internal Server Error)"},
      {"delete cut\n", DeleteConnectionError + "\r\n" + NetConnectionFailed + " (12030)"},
      // The host's JSON says no, and not why; nor does a "success" nested in it count.
      {"delete unconfirmed\n", NotDeletedImage},
      {"delete nestedsuccess\n", NotDeletedImage},
      // An answer that is not the host's is told as such, never as its bytes.
      {"delete noise200\n", DeleteFailed + "\r\n" + NetInvalidReply},
      {"delete redirect307\n", DeleteFailed + "\r\n" + NetRedirected + " (HTTP/1.1 307)"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.Script);
    Boxes.clear();
    Control("POST", "/script", f.Script);
    form->BtnDeleteLink->Perform(BM_CLICK);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, f.Text);
    EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
    EXPECT_EQ(Boxes[0].Icon, UINT(MB_ICONERROR));
    // Back to the link, as it was.
    EXPECT_EQ(form->State(), TUploadFormState::ufsDone);
    EXPECT_TRUE(form->edtLink->Visible());
    EXPECT_TRUE(form->PnlFoot->Visible());
    EXPECT_FALSE(form->lblConErr->Visible());
    EXPECT_FALSE(form->loadGif->Visible());
    EXPECT_EQ(ReadLinkHistory().size(), 1u);
    EXPECT_NE(Control("GET", "/state").find("\"" + hash + "\": {"), std::string::npos);
  }
  EXPECT_EQ(Control("GET", "/elsewhere-state"), "{\"elsewhere\": []}");

  Boxes.clear();
  form->BtnDeleteLink->Perform(BM_CLICK);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, DeletedImage);
  EXPECT_EQ(Boxes[0].Caption, "Quenvarlix");
  EXPECT_EQ(Boxes[0].Icon, UINT(MB_ICONINFORMATION));
  EXPECT_TRUE(ReadLinkHistory().empty());
  EXPECT_EQ(Control("GET", "/state").find("\"" + hash + "\": {"), std::string::npos);
  EXPECT_TRUE(Freed(form));
}

// A deletion that succeeds on the host but whose history line cannot be removed
// says the image is deleted, and why the line stays.
TEST_F(UploadFormWin, ADeletedImageWhoseLineStaysIsToldAsDeleted) {
  TUploadForm* form = Make();
  ASSERT_TRUE(form->StartUploadImage());
  const HANDLE locked = CreateFileW(PathFromUtf8(FHistory).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  form->BtnDeleteLink->Perform(BM_CLICK);
  CloseHandle(locked);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.rfind(DeletedImage + "\r\n", 0), 0u) << Boxes[0].Text;
  EXPECT_GT(Boxes[0].Text.size(), DeletedImage.size() + 2);
  EXPECT_EQ(Boxes[0].Icon, UINT(MB_ICONINFORMATION));
  EXPECT_EQ(JsonValue(Control("GET", "/state"), "deletes"), "1");
  EXPECT_TRUE(Freed(form));
}

// A host that never answers a deletion: Cancel stays, and ends the wait at once.
TEST_F(UploadFormWin, CancelWhileDeletingEndsTheWaitWithoutAMessage) {
  TUploadForm* form = Make();
  ASSERT_TRUE(form->StartUploadImage());
  Control("POST", "/script", "delete hang\n");
  bool shown = false;
  std::chrono::steady_clock::time_point clicked;
  After(800, [&] {
    EXPECT_EQ(form->State(), TUploadFormState::ufsDeleting);
    EXPECT_TRUE(form->loadGif->Visible());
    EXPECT_TRUE(form->loadGif->Animate());
    ASSERT_TRUE(form->PnlFoot->Visible());
    ASSERT_TRUE(form->BtnCancel->Visible());
    EXPECT_FALSE(form->PnlSuccBtn->Visible()) << "a second request could start";
    EXPECT_LE(form->loadGif->Top() + form->loadGif->Height(), form->PnlFoot->Top());
    Shoot(form, "upload_form_deleting");
    shown = true;
    clicked = std::chrono::steady_clock::now();
    form->BtnCancel->Perform(BM_CLICK);
  });
  form->BtnDeleteLink->Perform(BM_CLICK);
  EXPECT_TRUE(shown);
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(2));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(ReadLinkHistory().size(), 1u);
  EXPECT_TRUE(Freed(form));
}

}  // namespace
}  // namespace qv::test
