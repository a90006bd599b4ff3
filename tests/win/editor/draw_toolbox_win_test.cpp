#include "editor/draw_toolbox_win.h"

#include <gtest/gtest.h>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "editor/shell_windows_editor_win.h"
#include "platform/text/paths.h"
#include "platform/ui/message_handlers_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class TTopForm : public TForm {
 public:
  explicit TTopForm(TComponent* owner) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    FormStyle = TFormStyle::fsStayOnTop;
  }
  std::string ClassName() const override { return "TTopForm"; }
};

// The editor on a form over the whole screen, with its tool box, in a language.
class EditorToolbox : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    InstallMessageMulticast();
    ClearMessageHandlers();
    CheckPlaySound = false;
    SilentMode = false;
    CaptureAreaLeft = CaptureAreaTop = 0;
    CaptureAreaWidth = GetSystemMetrics(SM_CXSCREEN);
    CaptureAreaHeight = GetSystemMetrics(SM_CYSCREEN);
  }
  void TearDown() override {
    Editor.reset();
    LangManager.reset();
    LangCode.clear();
    TUiTest::TearDown();
  }
  void UseLanguage(const std::string& code) {
    LangCode = code;
    if (!LangManager)
      LangManager = std::make_unique<TLangManager>(
          Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
    LangManager->SetLangCode(LangCode);
  }
  void ShowEditor() {
    MainForm = new TTopForm(App.get());
    Editor = std::make_unique<TEditorShellWindows>(NotConnectedShellWindows());
    Editor->Attach(*MainForm, [this] { MainForm->Hide(); });
    Editor->CaptureScreenClick();
    Pump(300);
  }
  TMenuItem* MenuItem(TMenu& menu, const std::string& name) {
    for (size_t i = 0; i < menu.Items().Count(); ++i)
      if (menu.Items().Items(i)->Name() == name) return menu.Items().Items(i);
    ADD_FAILURE() << "no menu item " << name;
    return nullptr;
  }

  TTopForm* MainForm = nullptr;
  std::unique_ptr<TEditorShellWindows> Editor;
};

// Every item of the overlay's menu and of the numbers button's menu has its rows: in
// English none keeps its built-in Turkish text, back in Turkish each has it again.
TEST_F(EditorToolbox, TheMenusOfTheOverlayAndTheNumbersButtonFollowTheLanguage) {
  ShowEditor();  // no language yet: the built-in texts
  TMenu* const menus[] = {Editor->PopupMenu1, Editor->Toolbox->PopupNumbers};
  std::vector<std::pair<TMenuItem*, std::string>> builtIn;
  for (TMenu* menu : menus)
    for (size_t i = 0; i < menu->Items().Count(); ++i)
      if (!menu->Items().Items(i)->IsSeparator())
        builtIn.emplace_back(menu->Items().Items(i), menu->Items().Items(i)->Caption);
  ASSERT_EQ(builtIn.size(), 14u);

  UseLanguage("EN");
  Editor->ChangeLang();
  for (const auto& [item, turkish] : builtIn) EXPECT_NE(item->Caption, turkish) << item->Name();
  EXPECT_EQ(MenuItem(*Editor->PopupMenu1, "SetSizePos")->Caption, "Set Size / Position");
  EXPECT_EQ(MenuItem(*menus[1], "BtnResetSequence")->Caption, "Reset Numbering");

  UseLanguage("TR");
  Editor->ChangeLang();
  for (const auto& [item, turkish] : builtIn) EXPECT_EQ(item->Caption, turkish) << item->Name();
}

// An editor made while a language is in force starts in it.
TEST_F(EditorToolbox, AnEditorMadeInEnglishStartsInEnglish) {
  UseLanguage("EN");
  ShowEditor();
  EXPECT_EQ(MenuItem(*Editor->PopupMenu1, "SetSizePos")->Caption, "Set Size / Position");
}

}  // namespace
}  // namespace qv::test
