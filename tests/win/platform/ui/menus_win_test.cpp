#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/menus_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

void PressKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

using PopupMenu = TUiTest;

TEST_F(PopupMenu, OnPopupRunsFirstAndTheChosenItemClicksAfterTheMenuClosed) {
  TPopupMenu menu(App.get());
  std::vector<std::string> log;
  menu.OnPopup = [&](TObject*) {
    log.push_back("popup");
    menu.Items().Items(1)->Enabled = true;  // decided while opening
  };
  const char* captions[] = {"Kayıt Klasörünü Aç", "Ekran Görüntüsü Yakala", "-",
                            "Uygulamayı Kapat"};
  for (const char* caption : captions) {
    auto* item = new TMenuItem(App.get());
    item->Caption = caption;
    item->OnClick = [&log, caption](TObject*) { log.push_back(caption); };
    menu.Items().Add(item);
  }
  menu.Items().Items(1)->Enabled = false;
  std::thread keys([] {
    Sleep(400);
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
  });
  menu.Popup(640, 360);
  keys.join();
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "Ekran Görüntüsü Yakala"}));
}

}  // namespace
}  // namespace qv::test
