/*
 * Checks two helpers that work across the application's forms: one posts a message to all of them,
 * the other lends the main form role to another form and gives it back. The first test counts what
 * each form's window procedure receives. The second follows App->MainForm() through a successful
 * loan and one whose OnShow throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/ui/form_helpers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Lies in the range Windows reserves for application messages (WM_APP, 0x8000, and up), so no
// system message is counted by mistake.
constexpr UINT WM_DISPLAY_PROBE = 0x8001;

class TListeningForm : public TTestForm {
 public:
  using TTestForm::TTestForm;
  std::vector<std::pair<WPARAM, LPARAM>> Received;

 protected:
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_DISPLAY_PROBE) Received.push_back({message.WParam, message.LParam});
    TTestForm::WndProc(message);
  }
};

using FormHelpers = TUiTest;

TEST_F(FormHelpers, PostMessageToAllFormsReachesEveryFormAlsoOneWithoutAWindowYet) {
  auto* shown = new TListeningForm(App.get());
  shown->Show();
  auto* hidden = new TListeningForm(App.get());
  hidden->HandleNeeded();
  auto* noWindow = new TListeningForm(App.get());
  ASSERT_FALSE(noWindow->HandleAllocated());
  PostMessageToAllForms(WM_DISPLAY_PROBE, 32, 0x03200500);
  // A message can only be posted to a window, so the helper had to create this form's handle
  // first.
  EXPECT_TRUE(noWindow->HandleAllocated());
  // Posted messages wait in the queue, so nothing is recorded until the loop runs.
  Pump(50);
  for (TListeningForm* form : {shown, hidden, noWindow}) {
    ASSERT_EQ(form->Received.size(), 1u);
    EXPECT_EQ(form->Received[0].first, 32u);
    EXPECT_EQ(form->Received[0].second, 0x03200500);
  }
  delete hidden;  // a destroyed form is no longer in the list
  PostMessageToAllForms(WM_DISPLAY_PROBE, 1, 2);
  Pump(50);
  EXPECT_EQ(shown->Received.size(), 2u);
  EXPECT_EQ(noWindow->Received.size(), 2u);
}

TEST_F(FormHelpers, ShowAsMainFormLendsTheRoleAndRestoreMainFormTakesItBack) {
  auto* main = new TTestForm(App.get());
  AppMainForm = main;
  App->SetMainForm(main);
  auto* stand = new TTestForm(App.get());
  EXPECT_TRUE(ShowAsMainForm(stand));
  EXPECT_EQ(App->MainForm(), stand);
  EXPECT_TRUE(IsWindowVisible(stand->Handle()));
  EXPECT_TRUE(RestoreMainForm());
  EXPECT_EQ(App->MainForm(), main);

  auto* failing = new TTestForm(App.get());
  failing->OnShow = [](TObject*) { throw std::runtime_error("cannot show"); };
  // The exception from OnShow does not reach the caller: it turns into a false result, and
  // RestoreMainForm still brings back the first form.
  EXPECT_FALSE(ShowAsMainForm(failing));
  EXPECT_TRUE(RestoreMainForm());
  EXPECT_EQ(App->MainForm(), main);
  // This global outlives the test, so it must not keep pointing at a form of this test.
  AppMainForm = nullptr;
}

}  // namespace
}  // namespace qv::test
