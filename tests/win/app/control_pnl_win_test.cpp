#include "app/control_pnl_win.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/hotkeys_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/settings_store_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class TFakeLinks final : public IControlPnlLinks {
 public:
  std::vector<TLinkEntry> Rows{{"https://i.test/a.png", "hashA", "", "16.12.2026 10:00"},
                               {"https://i.test/b.png", "hashB", "eski", "16.12.2026 11:00"}};
  bool FailLoading = false;
  std::vector<std::string> Calls;

  std::vector<TLinkEntry> LoadLinkHistory() override {
    if (FailLoading) throw std::runtime_error("the history folder cannot be made");
    return Rows;
  }
  void UpdateLinkTitle(const std::string& link, const std::string& title) override {
    Calls.push_back("title " + link + " " + title);
  }
  void DeleteLinkFromFile(const std::string& link) override { Calls.push_back("file " + link); }
  THostDeleteResult DeleteImageFromHost(const std::string& hash) override {
    Calls.push_back("host " + hash);
    return THostDeleteResult::hdDeleted;
  }
  void OpenLink(const std::string& link) override { Calls.push_back("open " + link); }
};

class ControlPnlWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qvarlix");
    ASSERT_TRUE(CreateRegistry(AppRegistry, HKEY_CURRENT_USER));
    ResetSettingsToDefaults(FFolder.File("") + "\\");
    SavePath = FFolder.File("Screen Images");
    SettingsFolder = FFolder.File("Settings");
    ForceDirectories(SettingsFolder);
    RefreshMonitorList();
    CheckMonitorLayoutFile(SettingsFolder);
    Main = new TTestForm(App.get());
    HotkeyWindow = Main->Handle();
    Holder = new TTestForm(App.get());
    ASSERT_TRUE(AddHotkeyAtoms());
    ASSERT_TRUE(RegisterHotkeys(true, true, true, true, true, true));
  }
  void TearDown() override {
    UnregisterHotkeys();
    DeleteHotkeyAtoms();
    HotkeyWindow = nullptr;
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    AppRegistry.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qvarlix");
    TUiTest::TearDown();
  }
  // Another window takes the combination; true when it was free.
  bool Free(uint32_t value) {
    if (!RegisterHotKey(Holder->Handle(), 77, HotkeyModifiers(value), HotkeyVKey(value)))
      return false;
    UnregisterHotKey(Holder->Handle(), 77);
    return true;
  }
  void UseLanguage(const std::string& code) {
    LangCode = code;
    LangManager =
        std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), code);
    ASSERT_TRUE(LoadMessageTexts(*LangManager));
  }
  TControlPnl* Make() {
    auto* dialog = new TControlPnl(App.get(), Links);
    dialog->OnMessageBox = [this](const std::string& text, const std::string&, UINT) {
      Boxes.push_back(text);
      return IDYES;
    };
    return dialog;
  }

  TTempFolder FFolder;
  TTestForm* Main = nullptr;
  TTestForm* Holder = nullptr;
  TFakeLinks Links;
  std::vector<std::string> Boxes;
};

// Every control lies inside its parent and clear of its siblings: a caption that
// does not fit would be cut or run under the next control.
void ExpectInsideParents(TWinControl* container, const std::string& where) {
  for (size_t i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    if (!c->Visible()) continue;
    EXPECT_LE(c->Left() + c->Width(), container->Width()) << where << " " << c->Name();
    EXPECT_LE(c->Top() + c->Height(), container->Height()) << where << " " << c->Name();
    for (size_t j = i + 1; j < container->ControlCount(); ++j) {
      TControl* d = container->Controls(j);
      if (!d->Visible() || c->Name() == "ImgMonBack" || d->Name() == "ImgMonBack") continue;
      EXPECT_FALSE(c->BoundsRect().Intersects(d->BoundsRect()))
          << where << " " << c->Name() << " and " << d->Name();
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) ExpectInsideParents(w, where);
  }
}

TEST_F(ControlPnlWin, EveryPageInBothLanguagesFitsAndIsKeptAsAScreenshot) {
  for (const char* code : {"TR", "EN"}) {
    UseLanguage(code);
    TControlPnl* dialog = Make();
    dialog->SetLeft(20);
    dialog->SetTop(20);
    dialog->Show();
    static constexpr const char* kPages[] = {"general", "links", "about",
                                             "custom",  "gif",   "monitors"};
    for (uint8_t page = 0; page < 6; ++page) {
      dialog->SelectPage(page);
      Pump(250);
      ExpectInsideParents(dialog, std::string(code) + " " + kPages[page]);
      RECT r;
      GetWindowRect(dialog->Handle(), &r);
      TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
      KeepScreenshot(shot, std::string("settings_") + code + "_" + kPages[page]);
    }
    EXPECT_EQ(dialog->CheckPlaySound->Caption(),
              std::string(code) == "EN" ? "Play the program's sounds" : "Uygulama seslerini çal");
    delete dialog;
  }
}

TEST_F(ControlPnlWin, OKWritesTheSettingsAndRegistersTheNewHotkeys) {
  TControlPnl* dialog = Make();
  EXPECT_TRUE(dialog->CheckSaveGIF->Checked());  // the dialog's own default
  dialog->CheckPlaySound->SetChecked(false);
  const uint32_t newKey = HotkeyValue(VK_F8, MOD_CTRL_BIT);
  ASSERT_TRUE(dialog->HKeyNowScrSave->SetHotkeyText(MOD_CTRL_BIT, VK_F8));
  dialog->cmbGIFOutputSize->SetItemIndex(-1);
  dialog->cmbGIFOutputSize->SetText("1280x0720");
  UnregisterHotkeys();  // as the guard does while the dialog is open
  dialog->BtnOKClick();
  EXPECT_TRUE(dialog->SavedForm);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(HKeyNowScrSave, newKey);
  EXPECT_FALSE(CheckPlaySound);
  EXPECT_EQ(GIFOutputSize, 1280u | (720u << 16));
  EXPECT_FALSE(Free(newKey));                                 // registered, by us
  EXPECT_TRUE(Free(HotkeyValue(VK_SNAPSHOT, MOD_CTRL_BIT)));  // the old one is gone
  auto read = [](const char* name, TVarType type) {
    return ReadRegistryValue(AppRegistry, kSettingsKey, name, type, TVariant::Integer(-1), false,
                             false)
        .AsInt64();
  };
  EXPECT_EQ(read("HKeyNowScrSave", TVarType::varLongWord), int64_t(newKey));
  EXPECT_EQ(read("CheckPlaySound", TVarType::varBoolean), 0);
  EXPECT_EQ(read("CheckSaveGIF", TVarType::varBoolean), 1);
  EXPECT_EQ(read("GIFOutputSize", TVarType::varLongWord), int64_t(1280u | (720u << 16)));
  delete dialog;
}

TEST_F(ControlPnlWin, ARefusedCheckSavesNothingAndShowsItsMessage) {
  TControlPnl* dialog = Make();
  dialog->cmbGIFOutputSize->SetItemIndex(-1);
  dialog->cmbGIFOutputSize->SetText("12800x7200");
  dialog->BtnOKClick();
  EXPECT_FALSE(dialog->SavedForm);
  EXPECT_EQ(Boxes, std::vector<std::string>{InvalidOutputSize});
  EXPECT_EQ(dialog->PageControl->ActivePageIndex(), cpGIFSettings);
  EXPECT_EQ(GIFOutputSize, 0u);

  Boxes.clear();
  dialog->cmbGIFOutputSize->SetItemIndex(0);
  dialog->HKeyGIFPauseAndResume->SetHotkeyText(0, VK_F9);  // the stop hotkey's
  dialog->CheckHKeyGIFPauseAndResume->SetChecked(false);
  dialog->BtnOKClick();
  EXPECT_EQ(Boxes, std::vector<std::string>{HotkeyAlreadyUsed});
  EXPECT_EQ(ReadRegistryValue(AppRegistry, kSettingsKey, "HKeyGIFPauseAndResume",
                              TVarType::varLongWord, TVariant::Integer(-1), false, false)
                .AsInt64(),
            -1);
  delete dialog;
}

TEST_F(ControlPnlWin, HotkeysComeBackWhenTheDialogCannotBeBuiltOrIsCancelled) {
  Links.FailLoading = true;
  EXPECT_THROW(ShowControlPnl(cpGeneral, Links), std::runtime_error);
  EXPECT_FALSE(ControlPnlOpen());
  EXPECT_FALSE(Free(HKeyTakeScrShot));  // ours again

  Links.FailLoading = false;
  bool wasFree = false;
  std::thread escape([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 200 && !dialog; ++i) {
      Sleep(20);
      dialog = FindWindowW(L"TControlPnl", nullptr);
    }
    Sleep(200);
    wasFree = dialog && RegisterHotKey(nullptr, 78, HotkeyModifiers(HKeyTakeScrShot),
                                       HotkeyVKey(HKeyTakeScrShot));
    if (wasFree) UnregisterHotKey(nullptr, 78);
    if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  ShowControlPnl(cpLinks, Links);
  escape.join();
  EXPECT_TRUE(wasFree);  // off while the dialog was open
  EXPECT_FALSE(Free(HKeyTakeScrShot));
}

TEST_F(ControlPnlWin, TheLinkGridEditsTitlesAndDeletesOnTheHost) {
  TControlPnl* dialog = Make();
  dialog->Show();
  ASSERT_EQ(dialog->LinkGrid->RowCount(), 2);
  EXPECT_EQ(dialog->LinkGrid->Cell(1, 1), "eski");
  dialog->SelectPage(cpLinks);
  dialog->LinkGrid->SetRow(0);
  dialog->LinkGrid->BeginEdit(1);
  SetWindowTextW(dialog->LinkGrid->EditorHandle(), L"yeni başlık");
  SendMessageW(dialog->LinkGrid->EditorHandle(), WM_KEYDOWN, VK_RETURN, 0);
  dialog->LinkGrid->SetRow(1);
  dialog->DeleteLinkFromServer->Click();
  EXPECT_EQ(Links.Calls, (std::vector<std::string>{"title https://i.test/a.png yeni başlık",
                                                   "host hashB", "file https://i.test/b.png"}));
  EXPECT_EQ(Boxes, (std::vector<std::string>{SilentDelAllObj, DeletedImage}));
  EXPECT_EQ(dialog->LinkGrid->RowCount(), 1);
  Pump(50);
  delete dialog;
}

TEST_F(ControlPnlWin, TheFrameColourComesFromThePickerAndOKStoresIt) {
  TControlPnl* dialog = Make();
  dialog->Show();
  {
    TModalInput input(L"TColorForm", [](HWND) {
      for (int i = 0; i < 3; ++i) TapKey(VK_TAB);  // R, G, B, then the hexadecimal field
      TypeChars(L"1A2B3C");
      TapKey(VK_RETURN);
    });
    dialog->FrameColorBtn->Click();
  }
  EXPECT_EQ(dialog->FrameColor->Color(), TColor(0x3C2B1A));
  UnregisterHotkeys();
  dialog->BtnOKClick();
  EXPECT_EQ(GIFFrameColor, 0x3C2B1Au);
  delete dialog;
}

int* Told = nullptr;
WNDPROC Chained = nullptr;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LANGUAGE_CHANGED) ++*Told;
  return CallWindowProcW(Chained, hwnd, msg, wParam, lParam);
}

TEST_F(ControlPnlWin, AnotherLanguageIsStoredAndTheRegisteredWindowsAreTold) {
  UseLanguage("TR");
  int told = 0;
  auto* listener = new TTestForm(App.get());
  NotifyWindows.clear();
  RegisterNotifyWindow(reinterpret_cast<intptr_t>(listener->Handle()));
  auto* previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(listener->Handle(), GWLP_WNDPROC));
  Told = &told;
  Chained = previous;
  SetWindowLongPtrW(listener->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc));
  TControlPnl* dialog = Make();
  dialog->ComboBoxEx1->SetItemIndex(1);  // English
  dialog->ComboBoxEx1->OnChange(dialog->ComboBoxEx1);
  UnregisterHotkeys();
  dialog->BtnOKClick();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(LangCode, "EN");
  EXPECT_EQ(LangManager->LangCode(), "EN");
  std::string stored = ReadRegistryValue(AppRegistry, kSettingsKey, "LangCode", TVarType::varString,
                                         TVariant::String(""), false, false)
                           .AsString();
  EXPECT_EQ(stored, "EN");
  SetWindowLongPtrW(listener->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  NotifyWindows.clear();
  delete dialog;
}

}  // namespace
}  // namespace qv::test
