#include "app/file_dialogs_win.h"

#include <commdlg.h>

#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "platform/text/wide_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

using FileDialogs = TUiTest;

// The folder the save dialog shows when it opens, read from the dialog itself.
TEST_F(FileDialogs, TheSaveDialogOpensInTheSaveFolder) {
  TTempFolder folder;
  SavePath = folder.Utf8();
  std::wstring shown;
  int index = 2;
  std::string typed;
  {
    TModalInput input(L"#32770", [&](HWND dialog) {
      Sleep(300);  // filled in
      wchar_t path[MAX_PATH] = {};
      SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
      shown = path;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(PromptForSaveFile(nullptr, "", "shot", "PNG (*.png)|*.png", index, typed));
  }
  EXPECT_EQ(FromWide(shown), SavePath);
  SavePath.clear();
}

}  // namespace
}  // namespace qv::test
