/*
 * Opens popup menus and steers them with real keyboard and mouse input. A menu runs its own
 * message loop and holds up the test's thread until it closes, so the keys come from a second
 * thread that is joined afterwards. One test checks the order of OnPopup and the item's click, the
 * other that the keyboard returns to the form once the menu is gone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/menus_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Sends press and release in one SendInput call, so no other input can come between them. The two
// entries differ only in the key-up flag.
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
    // The caption is captured by value because the loop variable changes with each item; the log
    // is shared by reference.
    item->OnClick = [&log, caption](TObject*) { log.push_back(caption); };
    menu.Items().Add(item);
  }
  // Disabled up to the moment of opening: the item can be chosen only if the change made in
  // OnPopup takes effect for this very showing.
  menu.Items().Items(1)->Enabled = false;
  std::thread keys([] {
    // Gives the menu time to open, as Popup below starts only after this thread was created. The
    // first Down then highlights item 0, the second item 1, and Enter chooses it.
    Sleep(400);
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
  });
  menu.Popup(640, 360);
  keys.join();
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "Ekran Görüntüsü Yakala"}));
}

// A menu opened by a right click on a form's control, closed with Escape or by its
// item, leaves the keyboard with that form: the next keys reach it, not the hidden
// application window.
TEST_F(PopupMenu, TheKeysGoBackToTheFormWhoseControlOpenedTheMenu) {
  auto* form = new TTestForm(App.get());
  auto* probe = new TProbeControl(form, "Probe", clBlue);
  probe->SetParent(form);
  probe->SetBounds(20, 20, 100, 80);
  TPopupMenu menu(App.get());
  auto* item = new TMenuItem(App.get());
  item->Caption = "Kopyala";
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  menu.Items().Add(item);
  probe->PopupMenu = &menu;
  std::vector<uint16_t> keys;
  form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { keys.push_back(key); };
  form->Show();
  form->BringToFront();
  form->SetFocus();
  Pump(300);
  // Form point (60, 60) lies inside the probe, which covers 20 to 120 across and 20 to 100 down.
  const TPoint at = form->ClientToScreen({60, 60});
  const auto menuShown = [] {
    // #32768 is the window class Windows uses for menus.
    HWND m = FindWindowW(L"#32768", nullptr);
    return m && IsWindowVisible(m);
  };
  // Escape closes the menu without a click and Down with Enter chooses the item, so the two rounds
  // together give exactly one click.
  for (const std::vector<WORD>& closing :
       {std::vector<WORD>{VK_ESCAPE}, std::vector<WORD>{VK_DOWN, VK_RETURN}}) {
    keys.clear();
    std::thread input([&] {
      // Waits up to 3 seconds (300 times 10 ms) for the menu, so the keys are not sent to the form
      // before it opens.
      for (int i = 0; i < 300 && !menuShown(); ++i) Sleep(10);
      Sleep(150);
      for (WORD key : closing) PressKey(key);
      for (int i = 0; i < 300 && menuShown(); ++i) Sleep(10);
    });
    MoveMouse(at.X, at.Y);
    Pump(100);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    Pump(300);  // the menu runs in here until the key closes it
    input.join();
    Pump(100);
    ASSERT_FALSE(menuShown());
    // Drops whatever was recorded while the menu was up, so the wait below can only be met by a
    // key pressed after it closed.
    keys.clear();
    PressKey('A');
    EXPECT_TRUE(PumpUntil([&] { return !keys.empty(); }, 2000))
        << "no key reached the form after the menu closed with " << closing.back();
    EXPECT_EQ(GetForegroundWindow(), form->Handle());
  }
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace qv::test
