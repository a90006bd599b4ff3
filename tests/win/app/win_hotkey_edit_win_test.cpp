/*
 * Drives the hotkey edit with real key events and checks the combination it records and the text
 * it shows. SendInput feeds the system's input queue, so the keys reach whichever control has the
 * focus and pass through the hook as a user's would; the form must therefore be in front. Keys are
 * followed by pumping messages, either plainly or through the application's loop with idle
 * processing, which Print Screen needs. The last test follows the hook's lifetime as the focus
 * moves and the edit is deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win_hotkey_edit_win.h"
#include "platform/ui/timer_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Sends one key transition with its scan code filled in. The left Win key and Print Screen are
// extended keys, so they need the extra flag to look like the real ones.
void SendKey(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (vk == VK_LWIN || vk == VK_SNAPSHOT) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  SendInput(1, &input, sizeof(input));
}

class HotkeyEdit : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    Form = new TTestForm(App.get(), 300, 100);
    Edit = new TWinHotkeyEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 250, 22);
    Other = new TCustomEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 50, 250, 22);
    Form->Show();
    Form->BringToFront();
    // Comes after Show because a hidden window cannot take the focus. The pump that follows lets
    // the focus change settle before keys are sent.
    Edit->SetFocus();
    Pump(50);
  }
  // Keys one by one, each handled (down by the edit, up by the hook) before the next.
  void Press(const std::vector<std::pair<WORD, bool>>& keys) {
    for (const auto& [vk, up] : keys) {
      SendKey(vk, up);
      Pump(40);
    }
  }
  // The loop as the program runs it, with idle processing.
  void RunLoop(int milliseconds) {
    // The empty timer keeps messages arriving, so the loop goes on turning and reaches its end
    // time even when no key is pressed.
    TTimer timer(App.get());
    timer.SetInterval(10);
    timer.SetOnTimer([](TObject*) {});
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (GetTickCount() < end) App->HandleMessage();
  }

  TTestForm* Form = nullptr;
  TWinHotkeyEdit* Edit = nullptr;
  TCustomEdit* Other = nullptr;
};

// Readable names for the second half of a key pair, which SendKey takes as its up flag.
constexpr bool kDown = false, kUp = true;

TEST_F(HotkeyEdit, RecordsCombinationsFromRealKeyPresses) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<WORD, bool>> Keys;
    uint32_t Modifiers, VKey;
    std::string Text;
  };
  // The cases share one edit and are not reset in between, so each of them releases the keys it
  // pressed. The second case also shows that pressing modifiers alone clears the Ctrl + F5
  // recorded before it.
  const TCase cases[] = {
      {"a released modifier leaves before the key",
       {{VK_CONTROL, kDown},
        {VK_SHIFT, kDown},
        {VK_SHIFT, kUp},
        {VK_F5, kDown},
        {VK_F5, kUp},
        {VK_CONTROL, kUp}},
       MOD_CTRL_BIT,
       VK_F5,
       "Ctrl + F5"},
      {"modifiers alone commit nothing",
       {{VK_MENU, kDown}, {VK_SHIFT, kDown}, {VK_SHIFT, kUp}, {VK_MENU, kUp}},
       0,
       0,
       ""},
      {"Win is shown last whatever the order",
       {{VK_LWIN, kDown},
        {VK_MENU, kDown},
        {VK_SHIFT, kDown},
        {VK_CONTROL, kDown},
        {VK_F2, kDown},
        {VK_F2, kUp},
        {VK_CONTROL, kUp},
        {VK_SHIFT, kUp},
        {VK_MENU, kUp},
        {VK_LWIN, kUp}},
       MOD_CTRL_BIT | MOD_SHIFT_BIT | MOD_ALT_BIT | MOD_WIN_BIT,
       VK_F2,
       "Ctrl + Shift + Alt + Win + F2"},
      {"Tab is recorded, not used to move the focus",
       {{VK_SHIFT, kDown}, {VK_TAB, kDown}, {VK_TAB, kUp}, {VK_SHIFT, kUp}},
       MOD_SHIFT_BIT,
       VK_TAB,
       "Shift + Tab"},
  };
  for (const TCase& c : cases) {
    Press(c.Keys);
    EXPECT_EQ(Edit->Modifiers(), c.Modifiers) << c.Name;
    EXPECT_EQ(Edit->VKey(), c.VKey) << c.Name;
    EXPECT_EQ(Edit->Text(), c.Text) << c.Name;
    EXPECT_TRUE(Edit->Focused()) << c.Name;
  }
}

TEST_F(HotkeyEdit, ShowsTheHeldModifiersAndTypesNothingIntoTheEdit) {
  Press({{VK_CONTROL, kDown}});
  EXPECT_EQ(Edit->Text(), "Ctrl + ");
  Press({{'A', kDown}});
  // The scan code sits from bit 16 up, as in the lParam of a key message: on a US keyboard A has
  // scan code 0x1E, which gives 0x1E0000. Asking the layout for the name keeps the test
  // independent of the keyboard in use.
  const std::string name = TSystemKeyboardLayout().KeyNameText(
      static_cast<int32_t>(MapVirtualKeyW('A', MAPVK_VK_TO_VSC) << 16));
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(Edit->Text(), "Ctrl + " + name);  // the layout's name, no typed letter
  Press({{'A', kUp}, {VK_CONTROL, kUp}});
  EXPECT_EQ(Edit->Modifiers(), MOD_CTRL_BIT);
  EXPECT_EQ(Edit->VKey(), static_cast<uint32_t>('A'));
  EXPECT_EQ(Edit->Text(), "Ctrl + " + name);

  Press({{'B', kDown}, {'B', kUp}});  // a plain edit would insert the letter
  EXPECT_EQ(Edit->VKey(), static_cast<uint32_t>('B'));
  EXPECT_EQ(Edit->Text(), TSystemKeyboardLayout().KeyNameText(
                              static_cast<int32_t>(MapVirtualKeyW('B', MAPVK_VK_TO_VSC) << 16)));

  // Without these bits a dialog would take Tab and the arrow keys for moving the focus, and they
  // could not be recorded.
  const LRESULT code = SendMessageW(Edit->Handle(), WM_GETDLGCODE, 0, 0);
  EXPECT_EQ(code & (DLGC_WANTARROWS | DLGC_WANTTAB), DLGC_WANTARROWS | DLGC_WANTTAB);
}

TEST_F(HotkeyEdit, PrintScreenIsSeenByTheIdlePoll) {
  // Windows sends no key-down message for Print Screen, so the edit has to notice it by polling
  // while idle. RunLoop is used instead of Press because it includes the idle processing.
  SendKey(VK_CONTROL, kDown);
  RunLoop(50);
  SendKey(VK_SNAPSHOT, kDown);
  RunLoop(100);
  EXPECT_EQ(Edit->Text(), "Ctrl + Print Screen");
  SendKey(VK_SNAPSHOT, kUp);
  RunLoop(50);
  SendKey(VK_CONTROL, kUp);
  RunLoop(50);
  EXPECT_EQ(Edit->Modifiers(), MOD_CTRL_BIT);
  EXPECT_EQ(Edit->VKey(), static_cast<uint32_t>(VK_SNAPSHOT));
}

TEST_F(HotkeyEdit, SetHotkeyTextShowsAStoredCombinationOrRefusesIt) {
  struct TCase {
    uint32_t Modifiers, VKey;
    bool Result;
    std::string Text;  // after the call; refusals leave the previous one
  };
  // The order matters, since a refused case expects the text of the one before. 15 sets all four
  // modifier bits, as its text shows, while 16 lies outside them and is refused.
  const TCase cases[] = {
      {MOD_CTRL_BIT, VK_SNAPSHOT, true, "Ctrl + Print Screen"},
      {16, VK_SNAPSHOT, false, "Ctrl + Print Screen"},
      {0, 0xE8, false, "Ctrl + Print Screen"},  // no name, no character
      {15, VK_F1, true, "Ctrl + Shift + Alt + Win + F1"},
      {0, VK_NUMPAD7, true, "Num 7"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Edit->SetHotkeyText(c.Modifiers, c.VKey), c.Result) << c.VKey;
    EXPECT_EQ(Edit->Text(), c.Text) << c.VKey;
  }
  // The last accepted case has to replace the modifiers too, and not leave the 15 from the case
  // before it.
  EXPECT_EQ(Edit->Modifiers(), 0u);
  EXPECT_EQ(Edit->VKey(), static_cast<uint32_t>(VK_NUMPAD7));
}

TEST_F(HotkeyEdit, TheHookLivesOnlyWhileTheEditHasTheFocusAndGoesWithIt) {
  ASSERT_NE(Edit->HookHandle(), nullptr);
  Other->SetFocus();
  Pump(30);
  EXPECT_EQ(Edit->HookHandle(), nullptr);
  Press({{VK_F7, kDown}, {VK_F7, kUp}});  // keys of another control change nothing
  EXPECT_EQ(Edit->Text(), "");

  Edit->SetFocus();
  Pump(30);
  // Kept so that the handle can still be tested after the edit is gone.
  const HHOOK hook = Edit->HookHandle();
  ASSERT_NE(hook, nullptr);
  Press({{VK_F8, kDown}});
  delete Edit;  // while focused and a key is down
  Edit = nullptr;
  EXPECT_FALSE(UnhookWindowsHookEx(hook));              // already removed
  // Releases F8, which would otherwise stay down for later tests, and sends another key to show
  // that input still flows after the deletion.
  Press({{VK_F8, kUp}, {VK_F9, kDown}, {VK_F9, kUp}});  // nothing left to call into
}

}  // namespace
}  // namespace qv::test
