/*
 * Drives the list of silent captures through its own click handlers and compares what the user
 * would see with what the loopback server recorded. The fixture points the global host settings at
 * that server, catches message boxes and questions in vectors instead of showing them, and starts
 * with no link history. A test adds records, scripts the server's next replies if it needs a
 * failure, then clicks; the click returns once the upload has ended, so rows, server state,
 * history and temporary files can be checked right after it. Texts are globals: a language has to
 * be loaded before the list is told to retranslate itself.
 */
#include "online/silent_win.h"

#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "online/link_history_win.h"
#include "platform/text/paths.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

// A capture of 640x400: bands of `colour` and white, as PNG (plain and dimmed) and in
// the upload format.
std::unique_ptr<TSilentRec> MakeRec(uint32_t colour) {
  auto encode = [&](uint32_t band) {
    TDibSection pixels(640, 400);
    const TPixelView& v = pixels.View();
    // Integer division makes squares of 80 pixels: (0,0) gives 0 and is white, (80,0) gives 1 and
    // takes the band colour, (80,80) gives 2 and is white again.
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) v.Row(y)[x] = (x / 80 + y / 80) % 2 ? band : 0xFFFFFFFFu;
    // GDI+ does not copy the pixels handed to this constructor, so `pixels` must outlive the
    // bitmap; being declared first, it is destroyed last.
    std::unique_ptr<Gdiplus::Bitmap> view = std::make_unique<Gdiplus::Bitmap>(
        640, 400, static_cast<INT>(v.Stride), PixelFormat32bppRGB, v.TopRow);
    std::vector<uint8_t> png;
    EncodeGPImage(view, "image/png", "", &png);
    return png;
  };
  auto rec = std::make_unique<TSilentRec>();
  rec->ScreenMem = encode(0xFF000000u | colour);
  // The same bytes serve as the upload because the fixture sets the upload format to PNG; a test
  // that wants another format must change the setting after this record is made.
  rec->UploadMem = rec->ScreenMem;
  rec->MatrixScreenMem = encode(0xFF202020u);
  return rec;
}

// The list against the loopback service; the prefix's link history is set aside.
class SilentWin : public TUploadServerSuite {
 protected:
  // The base set-up comes first, since the host and client ID are read from its server. The
  // settings are process-wide globals, so they are set afresh here for each test and do not depend
  // on what the previous one left.
  void SetUp() override {
    TUploadServerSuite::SetUp();
    App = std::make_unique<TApplication>();
    // An exception raised inside a message handler would not reach the test body; it is kept here
    // and makes TearDown fail.
    App->OnException = [this](TObject*, std::exception_ptr e) {
      Errors.push_back(ExceptionMessage(e));
    };
    UploadServerHost = ServiceSiteHost = ImageHostAPIHost = Server.Host();
    ImageHostClientID = Server.ClientID;
    FileType = 1;  // PNG
    CheckAfterGetLink = CheckCopyLink = CheckAfterGetOpenLink = CheckNotLinkSave = false;
    // With no dialog, date or time in the way, a save goes straight to SavePath under a
    // predictable name such as Qvarlix_1.png.
    CheckAskAlwaysSavePath = CheckAddDateInf = CheckAddTimeInf = false;
    CaptureAreaWidth = 640;
    CaptureAreaHeight = 400;
    SavePath = FFolder.Utf8();
    FHistory = GetLinksFileName();
    FSavedHistory = ReadBytes(FHistory);
    std::filesystem::remove(PathFromUtf8(FHistory));
    // FEarlierUploads is still empty at this point, so this call returns every upload file
    // present; later calls leave those out.
    FEarlierUploads = TempUploads();
    List = new TSilent(App.get());
    List->OnErrorBox = [this](const std::string& text, const std::string& caption) {
      Boxes.push_back(text);
      BoxCaptions.push_back(caption);
    };
    // Answers at once with `Answer` instead of waiting for a user, and keeps the text so that a
    // test can prove whether it was asked.
    List->OnAskYesNo = [this](const std::string& text, const std::string& caption) {
      Questions.push_back(text);
      QuestionCaptions.push_back(caption);
      return Answer;
    };
  }
  // The application goes first: the list's rows point at the records, which FreeSilentItems then
  // releases.
  void TearDown() override {
    App.reset();
    FreeSilentItems();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    // Loading a language overwrites the global message variables, so the defaults are put back for
    // tests that compare against them without choosing a language.
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    std::filesystem::remove(PathFromUtf8(FHistory));
    // An empty copy means there was no history, or nothing in it; the file then simply stays
    // removed.
    if (!FSavedHistory.empty()) WriteBytes(FHistory, FSavedHistory);
  }
  // Changes the global texts only; captions already on the controls stay as they are until
  // List->ChangeLang(). The assertion leaves just this helper, not the calling test.
  void UseLanguage(const std::string& code) {
    LangCode = code;
    LangManager = std::make_unique<TLangManager>(
        Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
    ASSERT_TRUE(LoadMessageTexts(*LangManager));
  }
  // SilentItems owns the record and the list gets a plain pointer to it. The returned reference is
  // to the record itself, so it survives further Add calls but not the record's deletion.
  TSilentRec& Add(uint32_t colour) {
    SilentItems.push_back(MakeRec(colour));
    List->AddSilentObject(SilentItems.back().get());
    return *SilentItems.back();
  }
  // Runs `action` once, `ms` from now, from the message loop a waiting call serves.
  void After(int ms, std::function<void()> action) {
    auto* timer = new TTimer(App.get());
    timer->SetInterval(ms);
    timer->SetOnTimer([timer, action = std::move(action)](TObject*) {
      // Switched off before the action runs: an action such as Shoot serves messages for about 300
      // ms, and a second tick in that time would start it again.
      timer->SetEnabled(false);
      action();
    });
  }
  void Shoot(const std::string& name) {
    for (int i = 0; i < 5; ++i) {
      App->ProcessMessages();
      Sleep(60);  // the system controls paint from their own messages
    }
    // The picture is taken from the screen and not from the window's own drawing, so the list must
    // already be shown.
    RECT r;
    GetWindowRect(List->Handle(), &r);
    TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    KeepScreenshot(shot, name);
  }
  std::vector<std::filesystem::path> TempUploads() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code overload a missing folder yields an empty range instead of an exception,
    // which counts as no uploads.
    for (const auto& e :
         std::filesystem::directory_iterator(PathFromUtf8(GetAppTempFolder()), error))
      if (e.path().filename().string().starts_with("Tmp_") &&
          std::find(FEarlierUploads.begin(), FEarlierUploads.end(), e.path()) ==
              FEarlierUploads.end())
        files.push_back(e.path());
    return files;
  }

  std::unique_ptr<TApplication> App;
  // Upload files other programs in this prefix left behind are not ours to count.
  std::vector<std::filesystem::path> FEarlierUploads;
  TSilent* List = nullptr;
  std::vector<std::string> Errors, Boxes, BoxCaptions, Questions, QuestionCaptions;
  bool Answer = true;
  TTempFolder FFolder;
  std::string FHistory, FSavedHistory;
};

TEST_F(SilentWin, CollectsCapturesAndUploadsOneIntoItsFieldAndTheHistory) {
  UseLanguage("EN");
  List->ChangeLang();
  TSilentRec& first = Add(0xC04040);
  TSilentRec& second = Add(0x4060C0);
  List->Show();
  ASSERT_EQ(List->Rows().size(), 2u);
  // Two rows of 70 each; the second therefore starts at 70.
  EXPECT_EQ(List->Cont->Height(), 140);
  const TSilent::TSilentRow& row = List->Rows()[1];
  EXPECT_EQ(row.Cont->Top(), 70);
  EXPECT_EQ(row.EdtObj->Text(), "<No Link Yet>");
  EXPECT_EQ(row.UploadLink->Caption(), "Get Link");
  EXPECT_EQ(row.UploadLink->Name2, "GetLink");
  // The thumbnail does not follow the capture's proportions: 640x400 at a width of 110 would be
  // 68.75 high, not 64.
  EXPECT_EQ(row.ImgObj->Picture().Width(), 110);
  EXPECT_EQ(row.ImgObj->Picture().Height(), 64);
  EXPECT_EQ(List->BtnDeleteAll->Caption(), "Delete All");
  EXPECT_EQ(List->Caption(), "Silent Mode");

  List->GetLinkClick(second);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  const std::string state = Control("GET", "/state");
  // The expected link is built from the id the server gave out, so a link made up on the client
  // side would not match.
  const std::string link = "https://" + Server.Host() + "/v/" + JsonValue(state, "id");
  EXPECT_EQ(JsonValue(state, "uploads"), "1") << state;
  EXPECT_TRUE(second.IsGetLink);
  EXPECT_EQ(second.LinkUrl, link);
  EXPECT_EQ(row.EdtObj->Text(), link);
  EXPECT_EQ(row.UploadLink->Caption(), "Open Link");
  EXPECT_FALSE(first.IsGetLink);
  EXPECT_EQ(List->Rows()[0].EdtObj->Text(), "<No Link Yet>");
  const auto history = ReadLinkHistory();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].Link, link);
  EXPECT_TRUE(TempUploads().empty());
  EXPECT_FALSE(List->Busy());
  EXPECT_TRUE(List->PnlMain->Visible());
  Shoot("silent_list_en");

  // Its label now opens the link (in the probe browser) instead of uploading again.
  const std::string browser = FFolder.File("browser_probe.exe");
  // The probe runs from the test's own folder because it leaves its record beside itself, where no
  // earlier run can have put one.
  std::filesystem::copy_file(ExeFolder() / "browser_probe.exe", PathFromUtf8(browser));
  BrowserPath = browser;
  const std::string opened = FFolder.File("browser_probe.txt");
  List->GetLinkClick(second);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!std::filesystem::exists(PathFromUtf8(opened)) && std::chrono::steady_clock::now() < until)
    Sleep(50);
  // The file exists before it is fully written; the pause lets the probe finish.
  Sleep(100);
  const std::string args = ReadBytes(opened);
  // The record is UTF-16, two bytes to a character, hence size / 2. A single line means the link
  // arrived as one argument.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / 2),
            ToWide(link) + L"\n");
  EXPECT_EQ(JsonValue(Control("GET", "/state"), "uploads"), "1");
  // TearDown does not reset this global, and the probe's folder is about to go.
  BrowserPath.clear();
}

// The capture was taken while the upload format was PNG; the setting changed since.
TEST_F(SilentWin, ACaptureIsUploadedInTheFormatItWasTakenIn) {
  TSilentRec& rec = Add(0x40C040);
  FileType = 0;  // JPEG now
  List->Show();
  List->GetLinkClick(rec);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  const std::string state = Control("GET", "/state");
  EXPECT_EQ(JsonValue(state, "uploads"), "1") << state;
  const std::string name = JsonValue(state, "name");
  EXPECT_TRUE(name.ends_with(".png")) << name;
  EXPECT_EQ(JsonValue(state, "type"), "image/png") << state;
}

TEST_F(SilentWin, FailedUploadsShowTheirBoxAndStoreNothing) {
  // Where a reply is scripted four times, repeated attempts fail as well. The refusals for status
  // 400 and 413 are scripted once: a further attempt would meet a working server and succeed, so
  // these rows also show that the client gives up at once.
  const struct {
    const char* Script;
    std::string Box;
    const char* Uploads;
  } cases[] = {
      {"upload status500\nupload status500\nupload status500\nupload status500\n", OutOfService,
       "0"},
      {"upload http500\nupload http500\nupload http500\nupload http500\n", OutOfService, "0"},
      // Led as the upload window leads it: what happened, then why; a file too large
      // without "try again later".
      {"upload status400\n", UploadRefused + "\r\nThe image was refused", "0"},
      {"upload http413\n", NetFileTooLarge + " (HTTP/1.1 413 Request Entity Too Large)", "0"},
      {"upload garbage\nupload garbage\nupload garbage\nupload garbage\n",
       ErrorUploadMsg + "\r\n" + NetInvalidReply, "0"},
      // A registration without a link is a failed attempt; the image went up once and is
      // deleted on the host again.
      {"site emptylink\nsite emptylink\nsite emptylink\nsite emptylink\n",
       ErrorUploadMsg + "\r\n" + NoLinkInReply + "\r\n" + UploadWithdrawn, "1"},
  };
  // One record serves all cases, because a failed upload leaves IsGetLink false and the next click
  // uploads again instead of opening a link.
  TSilentRec& rec = Add(0x30A030);
  List->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    // Clears the server's counters and leftover script, so `uploads` counts this case alone.
    Control("POST", "/reset");
    Control("POST", "/script", c.Script);
    Boxes.clear();
    BoxCaptions.clear();
    List->GetLinkClick(rec);
    // One box for the whole click, however many attempts it took; the indexing below relies on it.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], c.Box);
    EXPECT_EQ(BoxCaptions[0], GlobalErrorTitle);
    const std::string state = Control("GET", "/state");
    EXPECT_EQ(JsonValue(state, "uploads"), c.Uploads);
    // No image may remain on the host, not even in the last case, where one was uploaded.
    EXPECT_NE(state.find("\"images\": {}"), std::string::npos) << state;
    EXPECT_FALSE(rec.IsGetLink);
    EXPECT_EQ(List->Rows()[0].EdtObj->Text(), SilentNoYetGetLink);
    EXPECT_TRUE(ReadLinkHistory().empty());
    EXPECT_TRUE(TempUploads().empty());
  }
}

TEST_F(SilentWin, TheStopButtonCancelsAnUploadThatHangsAndNothingIsStored) {
  UseLanguage("TR");
  List->ChangeLang();
  TSilentRec& rec = Add(0xA040A0);
  Add(0x40A0A0);
  List->Show();
  Shoot("silent_list_tr");
  Control("POST", "/script", "upload hang\n");
  bool sawBusy = false;
  // GetLinkClick does not return while the upload hangs, so the busy state can be seen only from a
  // timer that fires inside the call. If it never fires, sawBusy stays false and the test fails.
  After(400, [&] {
    sawBusy = List->Busy() && !List->PnlMain->Visible() && List->BackGrImg->Visible() &&
              List->loadGif->Visible() && List->StopGif->Visible() &&
              !List->BackGrImg->Picture().Empty();
    Shoot("silent_list_busy_tr");
    List->StopGifClick();
  });
  List->GetLinkClick(rec);
  EXPECT_TRUE(sawBusy);
  EXPECT_FALSE(List->Busy());
  EXPECT_TRUE(List->PnlMain->Visible());
  EXPECT_FALSE(List->StopGif->Visible());
  // Cancelling is the user's own choice, not an error, so no box appears.
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(rec.IsGetLink);
  EXPECT_TRUE(ReadLinkHistory().empty());
  EXPECT_TRUE(TempUploads().empty());
}

TEST_F(SilentWin, TheBusyPictureInEnglish) {
  UseLanguage("EN");
  List->ChangeLang();
  TSilentRec& rec = Add(0x2080E0);
  List->Show();
  Shoot("silent_list_one_en");  // the user sees the list before clicking
  Control("POST", "/script", "upload hang\n");
  After(400, [&] {
    Shoot("silent_list_busy_en");
    List->StopGifClick();
  });
  List->GetLinkClick(rec);
  EXPECT_TRUE(Boxes.empty());
}

// The foot's buttons keep their captions under the mouse: they have nothing else.
TEST_F(SilentWin, TheFootButtonsKeepTheirCaptionsUnderTheMouse) {
  List->SetLeft(40);
  List->SetTop(40);
  List->Show();
  for (TExAlphaControls* button : {List->BtnDeleteAll, List->BtnClose}) {
    SCOPED_TRACE(button->Name());
    const TPoint at = button->ClientToScreen({0, 0});
    // Three pixels inside the lower right corner: the button is under the mouse, yet the pointer
    // stays clear of the caption that is about to be counted.
    MoveMouse(at.X + button->Width() - 3, at.Y + button->Height() - 3);
    for (int i = 0; i < 5; ++i) {
      App->ProcessMessages();
      Sleep(60);
    }
    TDibSection shot = GrabScreen(at.X, at.Y, button->Width(), button->Height());
    // Counts pixels within 40 of white, which lets the softened edges of the letters in; more than
    // 20 are taken as a caption.
    int white = 0;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x)
        if (Near(shot.View().At(x, y), 0xFFFFFF, 40)) ++white;
    EXPECT_GT(white, 20) << "no caption under the mouse";
  }
  // The list stands at (40, 40), so this point is outside it and no button stays highlighted.
  MoveMouse(0, 0);
}

// The always-ask save dialog opens in the save folder, read from the dialog itself.
TEST_F(SilentWin, TheAskingSaveDialogOpensInTheSaveFolder) {
  TSilentRec& rec = Add(0x806040);
  CheckAskAlwaysSavePath = true;
  List->Show();
  std::wstring shown;
  {
    // Set up before SaveClick, which stays in the modal dialog until it is closed; #32770 is the
    // window class of standard dialogs. The block ends before `shown` is read.
    TModalInput input(L"#32770", [&](HWND dialog) {
      Sleep(300);  // filled in
      wchar_t path[MAX_PATH] = {};
      // Sent, because the answer is needed in `path` before going on; the cancel below is posted,
      // so this callback need not wait for the dialog to close.
      SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
      shown = path;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    List->SaveClick(rec);
  }
  CheckAskAlwaysSavePath = false;
  EXPECT_EQ(FromWide(shown), SavePath);
}

TEST_F(SilentWin, DeleteAndDeleteAll) {
  // No rows: no question.
  List->BtnDeleteAllClick();
  EXPECT_TRUE(Questions.empty());

  TSilentRec& a = Add(0x101010);
  TSilentRec& b = Add(0x202020);
  Add(0x303030);
  // Points at the record about to be deleted, to show that the global is cleared and not left
  // dangling. After the click `a` must not be used.
  CurrentSilentRec = &a;
  List->DeleteClick(a);
  ASSERT_EQ(List->Rows().size(), 2u);
  EXPECT_EQ(SilentItems.size(), 2u);
  EXPECT_EQ(CurrentSilentRec, nullptr);
  EXPECT_EQ(List->Rows()[0].Rec, &b);
  EXPECT_EQ(List->Rows()[0].Cont->Top(), 0);  // the rows below move up
  EXPECT_EQ(List->Rows()[1].Cont->Top(), 70);
  EXPECT_EQ(List->Cont->Height(), 140);

  Answer = false;
  List->BtnDeleteAllClick();
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], SilentDelAllObj);
  EXPECT_EQ(QuestionCaptions[0], "?");  // the system's own title for the question
  EXPECT_EQ(List->Rows().size(), 2u);
  Answer = true;
  List->BtnDeleteAllClick();
  EXPECT_TRUE(List->Rows().empty());
  EXPECT_TRUE(SilentItems.empty());
  EXPECT_EQ(List->Cont->Height(), 0);
  App->ProcessMessages();  // the released rows go
}

TEST_F(SilentWin, ALanguageChangeRetranslatesLabelsAndEmptyFieldsNotLinks) {
  // Starting in Turkish makes every English text below proof of a retranslation rather than of a
  // default.
  UseLanguage("TR");
  List->ChangeLang();
  TSilentRec& linked = Add(0x808000);
  Add(0x008080);
  List->GetLinkClick(linked);
  ASSERT_TRUE(linked.IsGetLink);
  EXPECT_EQ(List->Rows()[1].UploadLink->Caption(), "Link Al");
  EXPECT_EQ(List->Rows()[1].EdtObj->Text(), "<Link Alınmamış>");
  EXPECT_EQ(List->BtnClose->Caption(), "Kapat");

  UseLanguage("EN");
  List->ChangeLang();
  EXPECT_EQ(List->Rows()[0].UploadLink->Caption(), "Open Link");
  EXPECT_EQ(List->Rows()[0].EdtObj->Text(), linked.LinkUrl);
  EXPECT_EQ(List->Rows()[1].UploadLink->Caption(), "Get Link");
  EXPECT_EQ(List->Rows()[1].EdtObj->Text(), "<No Link Yet>");
  EXPECT_EQ(List->Rows()[1].EditLink->Caption(), "Edit");
  EXPECT_EQ(List->Rows()[1].SaveLink->Caption(), "Save");
  EXPECT_EQ(List->Rows()[1].DeleteLink->Caption(), "Delete");
  EXPECT_EQ(List->BtnClose->Caption(), "Close");
  EXPECT_EQ(List->Caption(), "Silent Mode");
  // The labels stay 12 apart after their captions changed.
  const TSilent::TSilentRow& row = List->Rows()[1];
  EXPECT_EQ(row.EditLink->Left(), row.UploadLink->Left() + row.UploadLink->Width() + 12);
}

TEST_F(SilentWin, SaveWritesThePlainCaptureInTheSaveType) {
  TSilentRec& rec = Add(0x0000FF);
  const struct {
    uint8_t Index;
    const char* Ext;
    std::string Magic;
  } cases[] = {{2, ".png", "\x89PNG"},
               {3, ".jpg", "\xFF\xD8"},
               {4, ".bmp", "BM"},
               {1, ".gif", "GIF8"},
               {5, ".webp", "RIFF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ext);
    // Selects the save type by its one-based index: 1 is GIF, 2 PNG, 3 JPEG, 4 BMP and 5 WebP.
    FilterIndex = c.Index;
    List->SaveClick(rec);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    const std::string file = FFolder.File(std::string("Qvarlix_1") + c.Ext);
    // Compares the leading bytes of the file, so a wrong encoder behind a right extension is
    // noticed.
    EXPECT_EQ(ReadBytes(file).substr(0, c.Magic.size()), c.Magic);
  }
  // RIFF alone also begins WAV and AVI files; the four bytes after the size field name the real
  // format.
  EXPECT_EQ(ReadBytes(FFolder.File("Qvarlix_1.webp")).substr(8, 4), "WEBP");
  // SetUp does not set this global, so it is put back to PNG here.
  FilterIndex = 2;
}

}  // namespace
}  // namespace qv::test
