#include "app/main_form_win.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "app/settings_store_win.h"
#include "platform/db/database.h"
#include "tests/support/shell_windows_double_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class MainFormWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    for (bool* flag : {&CheckTakeScrShot, &CheckNowScrSave, &CheckNowGetScrLink,
                       &CheckHKeyGIFCapture, &CheckHKeyGIFStopAndSave, &CheckHKeyGIFPauseAndResume})
      *flag = false;  // no global hotkey of the test's
    NotifyWindows.clear();
  }
  void TearDown() override {
    NotifyWindows.clear();
    SilentMode = false;
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    TUiTest::TearDown();
  }
  static void UseLanguage(const std::string& code) {
    LangCode = code;
    if (LangManager) {
      LangManager->SetLangCode(code);
      return;
    }
    LangManager =
        std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), code);
  }
  TShellWindowsDouble Windows;  // the later parts' windows, none of them open
};

// The language file holds the item's switch-on text; after a change of language the
// item still says what a click does.
TEST_F(MainFormWin, TheSilentModeItemFollowsTheStateThroughALanguageChange) {
  struct TCase {
    bool Silent;
    const char* Code;
    const char* Caption;
  } const cases[] = {{true, "EN", "Turn Off Silent Mode"},
                     {false, "EN", "Turn On Silent Mode"},
                     {true, "TR", "Sessiz Modu Kapat"}};
  for (const TCase& c : cases) {
    UseLanguage("TR");
    SilentMode = c.Silent;
    auto* form = new TMainForm(App.get(), Windows);
    UseLanguage(c.Code);
    NotifyRegisteredWindows();  // as the settings dialog's OK tells the main window
    EXPECT_EQ(form->BtnSilentMod->Caption, c.Caption) << c.Silent << " " << c.Code;
    form->BtnSilentMod->Click();  // and a click does what the item says
    EXPECT_NE(SilentMode, c.Silent);
    delete form;
    NotifyWindows.clear();
  }
}

// Of a key the language file repeats, each rule holds as the translator's is: a message
// text takes its first row; a menu's rows are applied in the file's order, so a later
// row of an item overrides an earlier one while the menu has not yet taken as many rows
// as it has items.
TEST_F(MainFormWin, ARepeatedKeyKeepsTheFirstMessageTextAndTheMenusLastRow) {
  TTempFolder folder;
  const std::filesystem::path file = folder.Path() / "Langs.db3";
  std::filesystem::copy_file(ExeFolder() / "Locales" / "Langs.db3", file);
  {
    TSqlDatabase db = TSqlDatabase::Open(Utf8FromPath(file), TOpenMode::omReadWriteCreate);
    db.Execute(
        "INSERT INTO EN (FN, CN, PN, TT) VALUES "
        "('MainForm', 'SilentModOn', '', 'second switch-on text'), "
        "('MainForm', 'Settings2', 'Caption', 'second settings row')");
  }
  LangCode = "EN";
  LangManager = std::make_unique<TLangManager>(Utf8FromPath(file), "EN");
  auto* form = new TMainForm(App.get(), Windows);
  EXPECT_EQ(SilentModOn, "Turn On Silent Mode");
  EXPECT_EQ(form->BtnSilentMod->Caption, "Turn On Silent Mode");
  EXPECT_EQ(form->Settings2->Caption, "second settings row");
  EXPECT_EQ(form->LinkHistory->Caption, "Link History");
  delete form;
}

}  // namespace
}  // namespace qv::test
