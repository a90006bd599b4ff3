/*
 * Checks that an edit control is a real system edit whose messages pass through the class's own
 * window procedure first. TProbeEdit notes chosen messages before handing them to TCustomEdit and
 * can change one on the way. The tests work from both sides, through the control's methods and
 * through raw messages or keys sent to its window, and compare the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ui/custom_edit_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Sees the messages first, as the hotkey edit does.
class TProbeEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  std::string ClassName() const override { return "TProbeEdit"; }
  std::vector<UINT> Seen;
  bool SwallowChars = false;

 protected:
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_CHAR || message.Msg == WM_KEYDOWN || message.Msg == WM_NCCREATE ||
        message.Msg == WM_SETFOCUS)
      Seen.push_back(message.Msg);
    // The message still goes on to the base, but with character 0, for which the system edit
    // inserts nothing.
    if (message.Msg == WM_CHAR && SwallowChars) message.WParam = 0;
    TCustomEdit::WndProc(message);
  }
};

// Presses and releases each key through the system's input queue. The keys go to whichever window
// has the keyboard, so the edit must be focused first. The codes are virtual keys: 'X' without
// Shift types x.
void Type(const std::vector<WORD>& keys) {
  for (WORD key : keys) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
  }
}

using CustomEdit = TUiTest;

TEST_F(CustomEdit, IsTheSystemEditUnderItsOwnClassAndTypingReachesItThroughOurProcedure) {
  auto* form = new TTestForm(App.get());
  auto* edit = new TProbeEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 150, 22);
  edit->SetText("ab");
  form->Show();
  HWND hwnd = edit->Handle();
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  EXPECT_STREQ(className, L"TProbeEdit");
  EXPECT_EQ(edit->Seen.front(), static_cast<UINT>(WM_NCCREATE));  // ours from the first message
  EXPECT_EQ(edit->Text(), "ab");

  // The system's edit behaviour: selection and replacement messages.
  SendMessageW(hwnd, EM_SETSEL, 2, 2);
  SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"cd"));
  EXPECT_EQ(edit->Text(), "abcd");

  form->BringToFront();
  edit->SetFocus();
  Pump(50);
  ASSERT_TRUE(edit->Focused());
  Type({'X', 'Y'});
  // Injected keys arrive later, so the test waits for the six characters of "abcd" plus "xy".
  ASSERT_TRUE(PumpUntil([&] { return edit->Text().size() == 6; }));
  EXPECT_EQ(edit->Text(), "abcdxy");
  EXPECT_NE(std::count(edit->Seen.begin(), edit->Seen.end(), static_cast<UINT>(WM_CHAR)), 0);

  // What our procedure changes is what the system edit gets.
  edit->SwallowChars = true;
  Type({'Z'});
  // Nothing should change, so there is no condition to wait for, only a time in which a stray z
  // would appear.
  Pump(100);
  EXPECT_EQ(edit->Text(), "abcdxy");
}

TEST_F(CustomEdit, SetTextWinsOverTypedTextAndTheFontReachesTheWindow) {
  auto* form = new TTestForm(App.get());
  auto* edit = new TCustomEdit(form);
  edit->SetParent(form);
  edit->SetText("one");
  form->Show();
  HWND hwnd = edit->Handle();
  // Changes the window without going through the control, as typing does: the window now says
  // "typed" while the last text set is "one".
  SetWindowTextW(hwnd, L"typed");
  edit->SetText("one");  // equal to the stale caption: the window changes anyway
  EXPECT_EQ(edit->Text(), "one");

  edit->Font().SetName("Courier New");
  edit->Font().SetSize(14);
  auto* font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTW lf{};
  GetObjectW(font, sizeof(lf), &lf);
  EXPECT_STREQ(lf.lfFaceName, L"Courier New");
  // The size was given as 14 but LOGFONT holds a height in pixels, so the font's own conversion is
  // compared.
  EXPECT_EQ(lf.lfHeight, edit->Font().Height());

  edit->SetReadOnly(true);
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY);
}

TEST_F(CustomEdit, DestroyingAFocusedEditLeavesNoWindowBehind) {
  auto* form = new TTestForm(App.get());
  auto* edit = new TCustomEdit(form);
  edit->SetParent(form);
  form->Show();
  form->BringToFront();
  edit->SetFocus();
  Pump(30);
  // Kept in a local, as the control cannot be asked for it after the delete.
  HWND hwnd = edit->Handle();
  delete edit;
  EXPECT_FALSE(IsWindow(hwnd));
  // Messages left over from the focus change are served now, with the edit already gone.
  Pump(30);
  EXPECT_EQ(form->ControlCount(), 0u);
}

}  // namespace
}  // namespace qv::test
