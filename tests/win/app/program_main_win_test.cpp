#include "app/program_main_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/app_globals.h"
#include "app/settings_store.h"
#include "platform/text/wide_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The first instance's forms as test forms; the loop ends as soon as it runs.
class ProgramMainWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    SavePath = FFolder.Utf8();  // an existing folder: no warning box is queued
    Forms.CreateMainForm = [this](TComponent* owner) -> TForm* {
      MainForm = new TTestForm(owner);
      PostMessageW(MainForm->Handle(), WM_NULL, 0, 0);
      Application().Terminate();
      return MainForm;
    };
    Forms.CreateOtherForms = [this](TComponent*) { OtherForms = true; };
  }
  void TearDown() override {
    SavePath.clear();
    TUiTest::TearDown();
  }

  TTempFolder FFolder;
  TProgramForms Forms;
  TForm* MainForm = nullptr;
  bool OtherForms = false;
};

TEST_F(ProgramMainWin, ASplashThatCannotDrawIsLeftOutAndTheProgramStarts) {
  Forms.ShowSplash = [](TComponent*) {
    throw std::runtime_error("Splash font: FontFamilyNotFound");
  };
  EXPECT_EQ(ProgramMain(Forms), 0);
  ASSERT_NE(MainForm, nullptr);
  EXPECT_EQ(App->MainForm(), MainForm);
  EXPECT_TRUE(OtherForms);
  EXPECT_EQ(MainForm->Caption(), MainWindowTitle);
  EXPECT_TRUE(Errors.empty());
}

// The mutex's name held by another kind of object: the mutex cannot be made.
TEST_F(ProgramMainWin, AMutexThatCannotBeMadeEndsWithTheBoxAndExitCode1) {
  HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, ToWide(InstanceMutexName).c_str());
  ASSERT_NE(squatter, nullptr);
  std::atomic<bool> done{false};
  std::wstring shown = L"|";
  std::thread answer([&] {
    HWND box = nullptr;
    while (!done && !(box = FindWindowW(L"#32770", L"Quenvarlix"))) Sleep(20);
    if (!box) return;
    Sleep(200);  // its text comes a moment after the window
    EnumChildWindows(
        box,
        [](HWND child, LPARAM texts) CALLBACK -> BOOL {
          wchar_t text[64] = {};
          GetWindowTextW(child, text, 64);
          *reinterpret_cast<std::wstring*>(texts) += std::wstring(text) + L"|";
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  const int code = ProgramMain(Forms);
  done = true;
  answer.join();
  CloseHandle(squatter);
  EXPECT_EQ(code, 1);
  EXPECT_NE(shown.find(L"|error mutex|"), std::wstring::npos) << FromWide(shown);
  EXPECT_EQ(MainForm, nullptr);  // no form is made
}

}  // namespace
}  // namespace qv::test
