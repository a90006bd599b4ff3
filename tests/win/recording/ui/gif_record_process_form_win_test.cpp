#include "recording/ui/gif_record_process_form_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "platform/text/paths.h"
#include "platform/ui/clipboard_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"
#include "widgets/image_source_form_win.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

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

class GIFRecordProcessFormWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    PrimaryMonitorLeft = PrimaryMonitorTop = 0;
    PrimaryMonitorWidth = GetSystemMetrics(SM_CXSCREEN);
    PrimaryMonitorHeight = GetSystemMetrics(SM_CYSCREEN);
    ImageSourceForm = new TImageSourceForm(App.get());
  }
  void TearDown() override {
    App.reset();  // the windows with it
    ImageSourceForm = nullptr;
    EXPECT_EQ(GIFRecordProcessForm, nullptr);
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
  }
  TProcessElement* AddRow(const std::string& title = "Görüntü kareleri kodlanıyor") {
    return AddProcessElement(title, &ImageSourceForm->Img_BlueGIFIcon->Picture(),
                             TProgressBarStyle::pbstNormal, 100, 0, 0);
  }
  void Shot(const std::string& name) {
    Pump(150);
    RECT r;
    GetWindowRect(GIFRecordProcessForm->Handle(), &r);
    TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    KeepScreenshot(shot, name);
  }
  void English() {
    LangCode = "EN";
    LangManager = std::make_unique<TLangManager>(
        Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
    ASSERT_TRUE(LoadMessageTexts(*LangManager));
  }
};

TEST_F(GIFRecordProcessFormWin, ARowGoesFromInProgressToCompletedAndTheTitleFollowsItsToken) {
  TProcessElement* row = AddRow();
  ASSERT_NE(GIFRecordProcessForm, nullptr);
  TGIFRecordProcessForm* form = GIFRecordProcessForm;
  Pump(100);
  EXPECT_TRUE(form->Showing());
  const auto exStyle = GetWindowLongW(form->Handle(), GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_NE(GetForegroundWindow(), form->Handle());
  RECT placed;
  GetWindowRect(form->Handle(), &placed);  // at the primary monitor's bottom-right corner
  EXPECT_EQ(placed.right - placed.left, 280);
  EXPECT_GT(placed.left, PrimaryMonitorWidth / 2);
  EXPECT_GT(placed.top, PrimaryMonitorHeight / 3);

  const void* token = row->Push(row);
  EXPECT_EQ(form->LblProcessing->Caption(), "İşleniyor");
  EXPECT_EQ(row->PopupMenu, form->Popup_SavedGIF);
  row->SetProgress(40);
  row->SetPercentText("40.0");
  EXPECT_TRUE(row->ObjectPercentText->Visible());
  EXPECT_TRUE(row->ProgressBar()->Visible());
  EXPECT_FALSE(row->ObjectThreeDotMenu->Visible());
  // The cancel button shows under the mouse while the job runs.
  row->ShowCancelButton();
  EXPECT_TRUE(row->ObjectOpCancel->Visible());
  EXPECT_FALSE(row->ObjectImage->Visible());
  Shot("gif_process_in_progress_tr");
  row->HideCancelButton();

  row->SetTitle("Kaydedildi");
  row->SetFileSizeByte(int64_t{5} << 30);  // 5 GiB: all 64 bits kept
  row->SetProcessType(TProcessElementType::petCompleted);
  EXPECT_EQ(row->FileSizeByte(), int64_t{5} << 30);
  EXPECT_TRUE(row->ObjectFileSize->Visible());
  EXPECT_TRUE(row->ObjectThreeDotMenu->Visible());
  EXPECT_FALSE(row->ProgressBar()->Visible());
  EXPECT_EQ(row->ObjectThreeDotMenu->BoundsRect(),
            TRect::Bounds(row->ObjectContainer->Width() - 20, 0, 18, 45));
  row->ShowCancelButton();  // a finished row has no cancel button
  EXPECT_FALSE(row->ObjectOpCancel->Visible());
  EXPECT_TRUE(row->Pop(token));
  EXPECT_EQ(form->LblProcessing->Caption(), "İşlem tamamlandı");
  EXPECT_FALSE(row->Pop(token));

  TProcessElement* failed = AddRow("İnternete yüklenemedi");
  failed->SetProcessType(TProcessElementType::petError);
  EXPECT_EQ(failed->ObjectContainer->Top(), 50);
  EXPECT_FALSE(failed->ProgressBar()->Visible());
  EXPECT_FALSE(failed->ObjectThreeDotMenu->Visible());
  EXPECT_EQ(AddRow()->ObjectContainer->Top(), 95);
  Shot("gif_process_done_tr");
}

TEST_F(GIFRecordProcessFormWin, TheMenuShowsTheRowsItemsAndItsCommandsAct) {
  TProcessElement* row = AddRow();
  TGIFRecordProcessForm* form = GIFRecordProcessForm;
  row->SetProcessType(TProcessElementType::petCompleted);
  row->PopupMenu = form->Popup_SavedGIF;
  row->SetVisibilityMenuItems({2, 5});  // uploaded only
  form->Popup_SavedGIF->Tag = reinterpret_cast<intptr_t>(row);
  form->Popup_SavedGIF->OnPopup(form->Popup_SavedGIF);
  EXPECT_FALSE(form->Menu_OpenFile->Visible);
  EXPECT_FALSE(form->Menu_BrowsePath->Visible);
  EXPECT_FALSE(form->Menu_Shell->Visible);
  EXPECT_TRUE(form->Menu_OpenLink->Visible);
  EXPECT_TRUE(form->Menu_CopyLink->Visible);

  // Only a web link from the server reaches the clipboard.
  const struct {
    const char* link;
    bool copied;
  } links[] = {{"https://i.example.test/v/abc.gif", true},
               {"file:///C:/windows/notepad.exe", false},
               {"C:\\windows\\notepad.exe", false},
               {"https://example.test/a\r\nb", false},
               {"", false}};
  for (const auto& l : links) {
    SetClipboardText("before");
    row->Link = l.link;
    form->Popup_SavedMenuClick(form->Menu_CopyLink);
    EXPECT_EQ(ClipboardText(), l.copied ? l.link : "before") << l.link;
  }

  // A file that was deleted or moved.
  row->FileName = (std::filesystem::temp_directory_path() / "qv_no_such.gif").string();
  try {
    form->Popup_SavedMenuClick(form->Menu_OpenFile);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Dosya silinmiş veya taşınmış");
  }
  // A stale tag acts on nothing.
  form->Popup_SavedGIF->Tag = 12345;
  form->Popup_SavedMenuClick(form->Menu_OpenFile);
}

TEST_F(GIFRecordProcessFormWin, AFailedRowThatKeptItsFileOpensItsMenu) {
  const struct {
    TProcessElementType type;
    TVisiblityMenuItemTypes items;
    bool button;
  } cases[] = {{TProcessElementType::petError, {1, 3, 4}, true},
               {TProcessElementType::petAborted, {1, 3, 4}, true},
               {TProcessElementType::petError, {}, false}};
  for (const auto& c : cases) {
    TProcessElement* row = AddRow();
    TGIFRecordProcessForm* form = GIFRecordProcessForm;
    row->PopupMenu = form->Popup_SavedGIF;
    row->SetVisibilityMenuItems(c.items);
    row->SetProcessType(c.type);
    EXPECT_EQ(row->ObjectThreeDotMenu->Visible(), c.button) << c.items.size();
    if (!c.button) continue;
    EXPECT_EQ(row->ObjectThreeDotMenu->BoundsRect(),
              TRect::Bounds(row->ObjectContainer->Width() - 20, 0, 18, 45));
    form->Popup_SavedGIF->Tag = reinterpret_cast<intptr_t>(row);
    form->Popup_SavedGIF->OnPopup(form->Popup_SavedGIF);
    EXPECT_TRUE(form->Menu_OpenFile->Visible);
    EXPECT_TRUE(form->Menu_BrowsePath->Visible);
    EXPECT_FALSE(form->Menu_OpenLink->Visible);
  }
}

// A row names its file where its title leaves room (a saved one), and one that did not save
// or upload but kept its GIF shows its size as a saved one does; a row without a file shows
// neither.
TEST_F(GIFRecordProcessFormWin, ARowShowsItsFileAndTheSizeOfAKeptOne) {
  const std::string file = Utf8FromPath(fs::temp_directory_path() / "Qvarlix_7.gif");
  { std::ofstream(PathFromUtf8(file), std::ios::binary) << std::string(3000, 'x'); }
  const struct {
    TProcessElementType type;
    std::string title, file;
    bool size, name;
  } cases[] = {
      {TProcessElementType::petCompleted, "Kaydedildi", file, true, true},
      // A failed row's title is centred: no room for the name beside it.
      {TProcessElementType::petError, "Kaydedilemedi", file, true, false},
      {TProcessElementType::petAborted, "Yükleme iptal edildi", file, true, false},
      {TProcessElementType::petError, "Kaydedilemedi", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " " + c.file);
    TProcessElement* row = AddRow();
    row->SetTitle(c.title);
    row->SetProcessType(c.type);
    row->SetFileSizeByte(c.file.empty() ? 0 : GetFileSizeByName(c.file));
    row->SetFileName(c.file);
    EXPECT_EQ(row->ObjectFileSize->Visible(), c.size);
    if (c.size) {
      EXPECT_EQ(row->ObjectFileSize->Caption(), FormatFileSize(3000));
    }
    EXPECT_EQ(row->ObjectOpenFile->Visible(), c.name);
    if (!c.name) continue;
    EXPECT_EQ(row->ObjectOpenFile->Caption(), "Qvarlix_7.gif");
    // Clear of the title and the size, inside the row.
    const TRect name = row->ObjectOpenFile->BoundsRect();
    EXPECT_GE(name.Left, row->ObjectTitle->BoundsRect().Right);
    EXPECT_GE(name.Left, row->ObjectFileSize->BoundsRect().Right);
    EXPECT_LE(name.Right, row->ObjectThreeDotMenu->BoundsRect().Left);
  }
  fs::remove(PathFromUtf8(file));
}

// At the next start, every GIF an earlier run kept has a row again, which offers what the
// job's row offered: open it, show it in its folder, save it elsewhere or upload it.
TEST_F(GIFRecordProcessFormWin, AStartShowsTheGIFsAnEarlierRunKept) {
  const fs::path kept = PathFromUtf8(KeptGIFFolder());
  fs::create_directories(kept);
  const std::vector<fs::path> mine{kept / "QvKeptTest_1.gif", kept / "QvKeptTest_2.gif"};
  for (const fs::path& file : mine) std::ofstream(file, std::ios::binary) << "GIF89a-kept";
  const fs::path other = kept / "QvKeptTest_3.txt";  // not a GIF: no row
  std::ofstream(other) << "x";
  size_t gifs = 0;
  for (const auto& e : fs::directory_iterator(kept)) gifs += e.path().extension() == ".gif";

  EXPECT_EQ(ShowKeptGIFs(), static_cast<int>(gifs));
  ASSERT_NE(GIFRecordProcessForm, nullptr);
  EXPECT_TRUE(GIFRecordProcessForm->Visible());
  TProcessElement& rows = GIFRecordProcessForm->ProcessElements();
  ASSERT_EQ(rows.ItemCount(), static_cast<int>(gifs));
  int found = 0;
  for (int i = 0; i < rows.ItemCount(); ++i) {
    TProcessElement* row = rows.GetItem(i);
    EXPECT_NE(PathFromUtf8(row->FileName).extension(), ".txt");
    if (std::find(mine.begin(), mine.end(), PathFromUtf8(row->FileName)) == mine.end()) continue;
    ++found;
    EXPECT_EQ(row->Title(), GIFKeptEarlier);
    EXPECT_EQ(row->ProcessType(), TProcessElementType::petError);
    EXPECT_EQ(row->MenuItems(), (TVisiblityMenuItemTypes{1, 3, 4, 6, 7}));
    EXPECT_TRUE(row->ObjectThreeDotMenu->Visible());
    EXPECT_TRUE(row->ObjectFileSize->Visible());
    EXPECT_EQ(row->FileSizeByte(), 11);
    EXPECT_FALSE(row->IsPushed());  // nothing runs: the window may close at once
  }
  EXPECT_EQ(found, 2);
  for (const fs::path& file : mine) fs::remove(file);
  fs::remove(other);
}

// The close button while a job goes on (an encode): the window hides at once, the job is
// not cancelled, and the window goes once the job is done, unless the job failed but kept
// its GIF: then the row that saves or uploads it is shown again.
TEST_F(GIFRecordProcessFormWin, CloseHidesTheWindowWhileAJobGoesOnAndGoesAfterIt) {
  const struct {
    const char* End;
    TProcessElementType Type;
    TVisiblityMenuItemTypes Items;
    bool Stays;
  } cases[] = {{"saved", TProcessElementType::petCompleted, {1, 3, 4}, false},
               {"aborted", TProcessElementType::petAborted, {}, false},
               {"failed, no file", TProcessElementType::petError, {}, false},
               {"failed, GIF kept", TProcessElementType::petError, {1, 3, 4, 6, 7}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.End);
    TProcessElement* row = AddRow();
    TGIFRecordProcessForm* form = GIFRecordProcessForm;
    const HWND window = form->Handle();
    Pump(50);
    ASSERT_TRUE(IsWindowVisible(window));
    const void* token = row->Push(row);
    int cancels = 0, closes = 0;
    row->SetOperationCancelProc([&](TObject*) { ++cancels; });
    form->SetCloseJobProc(row, [&] {
      ++closes;
      return true;
    });
    form->ClosePrompt = [](const std::string&) { return true; };
    form->BtnCloseClick();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(form->IsWaitDestroyingProcessForClose());
    form->BtnCloseClick();  // a second click meanwhile does nothing
    EXPECT_EQ(closes, 1);
    Pump(100);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GIFRecordProcessForm, form);

    // The job ends as the encoder's end does: it sets the row, pops, then still touches it.
    row->SetProcessType(c.Type);
    row->SetVisibilityMenuItems(c.Items);
    EXPECT_TRUE(row->Pop(token));
    row->SetOperationCancelProc(nullptr);
    row->SetTitle("Kaydedildi");
    EXPECT_EQ(GIFRecordProcessForm, form);  // not freed under the job
    if (c.Stays) {
      Pump(100);
      ASSERT_EQ(GIFRecordProcessForm, form);
      EXPECT_TRUE(IsWindowVisible(window));
      EXPECT_EQ(form->ProcessElements().GetItem(0), row);
      EXPECT_FALSE(form->IsWaitDestroyingProcessForClose());
      form->BtnCloseClick();  // nothing runs now: it closes at once
    }
    ASSERT_TRUE(PumpUntil([&] { return GIFRecordProcessForm == nullptr; }));
    EXPECT_FALSE(IsWindow(window));
  }
  // The next job opens a new, empty window.
  AddRow();
  ASSERT_NE(GIFRecordProcessForm, nullptr);
  EXPECT_EQ(GIFRecordProcessForm->ProcessElements().ItemCount(), 1);
}

// A job that stops when the window is closed (an upload, cancelled, its GIF kept) leaves
// its row in the open window, also once it is done.
TEST_F(GIFRecordProcessFormWin, CloseLeavesTheWindowOpenForAJobThatStopped) {
  TProcessElement* row = AddRow();
  TGIFRecordProcessForm* form = GIFRecordProcessForm;
  const HWND window = form->Handle();
  const void* token = row->Push(row);
  int cancels = 0, stops = 0;
  row->SetOperationCancelProc([&](TObject*) { ++cancels; });
  form->SetCloseJobProc(row, [&] {
    ++stops;
    return false;
  });
  form->ClosePrompt = [](const std::string&) { return true; };
  form->BtnCloseClick();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(cancels, 0);
  EXPECT_FALSE(form->IsWaitDestroyingProcessForClose());
  Pump(100);
  EXPECT_TRUE(IsWindowVisible(window));
  row->SetProcessType(TProcessElementType::petError);
  row->SetVisibilityMenuItems({1, 3, 4, 6, 7});
  EXPECT_TRUE(row->Pop(token));
  row->SetOperationCancelProc(nullptr);
  Pump(100);
  ASSERT_EQ(GIFRecordProcessForm, form);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(row->ObjectThreeDotMenu->Visible());
}

TEST_F(GIFRecordProcessFormWin, CloseGoesWhenTheJobIsDoneInsideItsCloseProcedure) {
  TProcessElement* row = AddRow();
  const HWND window = GIFRecordProcessForm->Handle();
  const void* token = row->Push(row);
  row->SetOperationCancelProc([](TObject*) {});
  // The job ends at once when told: it pops its row inside the close procedure.
  GIFRecordProcessForm->SetCloseJobProc(row, [row, token] {
    row->SetOperationCancelProc(nullptr);
    row->Pop(token);
    return true;
  });
  GIFRecordProcessForm->ClosePrompt = [](const std::string&) { return true; };
  GIFRecordProcessForm->BtnCloseClick();
  ASSERT_TRUE(PumpUntil([&] { return GIFRecordProcessForm == nullptr; }));
  EXPECT_FALSE(IsWindow(window));
}

// The close button asks before it closes over a running job; "No" leaves the job and the
// window alone, and a job that ends while the question is open lets the window close.
TEST_F(GIFRecordProcessFormWin, CloseAsksBeforeItGoesOverARunningJob) {
  TProcessElement* row = AddRow();
  TGIFRecordProcessForm* form = GIFRecordProcessForm;
  const void* token = row->Push(row);
  int cancels = 0, closes = 0;
  row->SetOperationCancelProc([&](TObject*) { ++cancels; });
  form->SetCloseJobProc(row, [&] {
    ++closes;
    return true;
  });
  std::vector<std::string> asked;
  form->ClosePrompt = [&](const std::string& question) {
    asked.push_back(question);
    form->BtnCloseClick();  // a click meanwhile does nothing
    return false;
  };
  form->BtnCloseClick();
  EXPECT_EQ(asked, std::vector<std::string>{GIFCloseDuringJob});
  EXPECT_EQ(cancels + closes, 0);
  EXPECT_FALSE(form->IsWaitDestroyingProcessForClose());
  Pump(100);
  ASSERT_EQ(GIFRecordProcessForm, form);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));

  const HWND window = form->Handle();
  form->ClosePrompt = [&](const std::string&) {
    row->SetOperationCancelProc(nullptr);  // the job is done before the answer
    row->Pop(token);
    return true;
  };
  form->BtnCloseClick();
  EXPECT_EQ(cancels + closes, 0);
  ASSERT_TRUE(PumpUntil([&] { return GIFRecordProcessForm == nullptr; }));
  EXPECT_FALSE(IsWindow(window));
}

// The title says "Completed" once no row's job holds a token, whatever came between:
// a second job, a failure, a change of language.
TEST_F(GIFRecordProcessFormWin, TheTitleFollowsEveryRowsTokenAndSurvivesALanguageChange) {
  TProcessElement* first = AddRow();
  TGIFRecordProcessForm* form = GIFRecordProcessForm;
  const void* firstToken = first->Push(first);
  TProcessElement* second = AddRow();
  const void* secondToken = second->Push(second);
  EXPECT_TRUE(first->Pop(firstToken));
  EXPECT_EQ(form->LblProcessing->Caption(), "İşleniyor");  // the second still runs
  second->SetProcessType(TProcessElementType::petError);
  EXPECT_TRUE(second->Pop(secondToken));
  EXPECT_EQ(form->LblProcessing->Caption(), "İşlem tamamlandı");
  English();
  form->ChangeLang();
  EXPECT_EQ(form->LblProcessing->Caption(), "Completed");
  const void* third = AddRow()->Push(nullptr);
  form->ChangeLang();
  EXPECT_EQ(form->LblProcessing->Caption(), "Processing");
  GIFRecordProcessForm->ProcessElements().GetItem(2)->Pop(third);
  EXPECT_EQ(form->LblProcessing->Caption(), "Completed");
}

// A failed job's kept GIF, saved elsewhere or uploaded from its row's menu: the row then
// looks done, and the kept copy is gone (moved, or no longer needed once online).
TEST_F(GIFRecordProcessFormWin, ARescuedRowLooksDoneAndItsKeptCopyGoes) {
  const fs::path keptFolder = PathFromUtf8(KeptGIFFolder());
  const std::string temp = Utf8FromPath(fs::temp_directory_path());
  EXPECT_EQ(keptFolder.string().find(temp), std::string::npos)
      << "kept GIFs lie in the temp folder, which disk clean-up empties: " << keptFolder;
  fs::create_directories(keptFolder);
  TTempFolder elsewhere{"-rescued"};
  const TPicture& plain = ImageSourceForm->Img_GrayGIFIcon->Picture();
  const TPicture& failed = ImageSourceForm->Img_GrayGIFAbortedIcon->Picture();
  const auto failedRow = [&](const char* name) {
    const fs::path file = keptFolder / name;
    std::ofstream(file, std::ios::binary) << "GIF89a kept";
    TProcessElement* row = AddRow();
    row->PopupMenu = GIFRecordProcessForm->Popup_SavedGIF;
    row->ObjectImage->Picture().Assign(failed);
    row->FileName = Utf8FromPath(file);
    row->SetVisibilityMenuItems({1, 3, 4, 6, 7});
    row->SetProcessType(TProcessElementType::petError);
    GIFRecordProcessForm->Popup_SavedGIF->Tag = reinterpret_cast<intptr_t>(row);
    return row;
  };
  const struct {
    const char* name;
    TMenuItem* TGIFRecordProcessForm::*item;
    TVisiblityMenuItemTypes items;
    bool keepsAFile;
  } cases[] = {{"qv_rescue_save.gif", &TGIFRecordProcessForm::Menu_SaveAs, {1, 3, 4, 7}, true},
               {"qv_rescue_upload.gif", &TGIFRecordProcessForm::Menu_Upload, {2, 5}, false}};
  for (const auto& c : cases) {
    TProcessElement* row = failedRow(c.name);
    TGIFRecordProcessForm* form = GIFRecordProcessForm;
    form->SaveAsPrompt = [&](const std::string&, std::string& to) {
      to = Utf8FromPath(elsewhere.Path() / "mine.gif");
      return true;
    };
    form->RowUploader = [](const std::vector<uint8_t>&, std::string& link) {
      link = "https://i.test/again.gif";
      return true;
    };
    form->Popup_SavedMenuClick(form->*c.item);
    EXPECT_FALSE(fs::exists(keptFolder / c.name)) << c.name;
    EXPECT_EQ(row->ProcessType(), TProcessElementType::petCompleted) << c.name;
    EXPECT_EQ(row->MenuItems(), c.items) << c.name;
    EXPECT_EQ(row->FileName.empty(), !c.keepsAFile) << c.name;
    EXPECT_EQ(row->ObjectImage->Picture().Graphic(), plain.Graphic()) << c.name;
  }
  EXPECT_TRUE(fs::exists(elsewhere.Path() / "mine.gif"));
}

TEST_F(GIFRecordProcessFormWin, RowsMakeRoomForTheScrollBar) {
  std::vector<TProcessElement*> rows;
  for (int i = 0; i < 8; ++i) {
    rows.push_back(AddRow());
    rows.back()->SetProcessType(TProcessElementType::petCompleted);
  }
  TScrollBox* box = GIFRecordProcessForm->ItemBox;
  ASSERT_TRUE(box->ScrollBarShown());
  const int width = box->ClientRect().Width();
  EXPECT_LT(width, 278);
  for (TProcessElement* row : rows) {
    EXPECT_EQ(row->ObjectContainer->Width(), width);
    // The menu button lies beside the scroll bar, not under it.
    EXPECT_LE(row->ObjectThreeDotMenu->BoundsRect().Right, width);
  }
}

TEST_F(GIFRecordProcessFormWin, CloseWithOnlyFinishedRowsClosesAtOnce) {
  TProcessElement* row = AddRow();
  row->SetProcessType(TProcessElementType::petCompleted);
  const HWND window = GIFRecordProcessForm->Handle();
  GIFRecordProcessForm->BtnCloseClick();
  ASSERT_TRUE(PumpUntil([&] { return GIFRecordProcessForm == nullptr; }));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(GIFRecordProcessFormWin, InEnglishFromTheLanguageFile) {
  English();
  TProcessElement* row = AddRow("Encoding the frames");
  TGIFRecordProcessForm* form = GIFRecordProcessForm;
  EXPECT_EQ(form->LblProcessing->Caption(), "Processing");
  EXPECT_EQ(form->Menu_OpenFile->Caption, "Open File");
  EXPECT_EQ(form->Menu_CopyLink->Caption, "Copy Link");
  const void* token = row->Push(row);
  row->SetProgress(70);
  row->SetPercentText("70.0");
  Shot("gif_process_in_progress_en");
  row->SetTitle("Saved");
  row->SetFileSizeByte(1536);
  row->SetProcessType(TProcessElementType::petCompleted);
  row->Pop(token);
  EXPECT_EQ(form->LblProcessing->Caption(), "Completed");
  Shot("gif_process_done_en");
}

}  // namespace
}  // namespace qv::test
