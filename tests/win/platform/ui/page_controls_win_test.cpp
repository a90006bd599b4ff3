/*
 * Exercises a page control, a group box, radio buttons and the folder browser on real windows.
 * State is read from the objects and also from the system, through window visibility, button
 * messages and screen pixels. The folder browser is modal and blocks its caller, so a helper
 * thread finds the dialog and answers it while the test waits for the result.
 */
#include "platform/ui/page_controls_win.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <thread>

#include "platform/text/wide_win.h"
#include "platform/ui/std_controls_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

using PageControls = TUiTest;

TEST_F(PageControls, OnlyTheActivePageShowsAndFillsTheControl) {
  auto* form = new TTestForm(App.get(), 300, 200);
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  pages->SetBounds(10, 10, 200, 120);
  auto* first = new TTabSheet(form);
  first->SetPageControl(pages);
  auto* second = new TTabSheet(form);
  second->SetPageControl(pages);
  auto* button = new TButton(form);
  // A child of the second page, so its window becomes visible only together with that page.
  button->SetParent(second);
  int changes = 0;
  pages->OnChange = [&](TObject*) { ++changes; };
  form->Show();

  EXPECT_EQ(pages->ActivePage(), first);  // the first page added is active
  EXPECT_TRUE(IsWindowVisible(first->Handle()));
  EXPECT_FALSE(IsWindowVisible(second->Handle()));
  pages->SetActivePageIndex(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_FALSE(IsWindowVisible(first->Handle()));
  EXPECT_TRUE(IsWindowVisible(button->Handle()));
  pages->SetBounds(10, 10, 250, 150);
  // The page takes the whole area of the control from (0, 0), with no room kept for tabs, and
  // follows a resize.
  EXPECT_EQ(second->BoundsRect(), TRect::Bounds(0, 0, 250, 150));
  pages->SetActivePageIndex(7);  // no such page: nothing changes
  EXPECT_EQ(changes, 1);

  delete second;  // the active page goes: the first takes over
  EXPECT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(pages->ActivePage(), first);
}

TEST_F(PageControls, GroupBoxPaintsItsCaptionAndFrameAroundItsChildren) {
  auto* form = new TTestForm(App.get(), 240, 120);
  form->SetColor(clWhite);
  auto* group = new TGroupBox(form);
  group->SetParent(form);
  group->SetBounds(10, 10, 200, 90);
  group->SetColor(clWhite);
  group->SetCaption("Kısayollar");
  auto* label = new TLabel(form);
  label->SetParent(group);
  label->SetBounds(12, 30, 80, 16);
  label->SetCaption("Dil");
  form->Show();
  Pump(200);
  TDibSection shot = GrabScreen(TTestForm::X, TTestForm::Y, 240, 120);
  KeepScreenshot(shot, "group_box");
  // Some dark pixels where the caption and the label are, the frame's left edge below.
  auto darkIn = [&](int x0, int y0, int x1, int y1) {
    // Counts pixels whose low byte, the blue part, is below 0x60. The right and bottom limits are
    // exclusive.
    int dark = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((shot.View().At(x, y) & 0xFF) < 0x60) ++dark;
    return dark;
  };
  EXPECT_GT(darkIn(20, 10, 80, 24), 10);  // caption
  // The label's place in the form is its position plus the group's: 12 + 10 = 22 across and 30 +
  // 10 = 40 down.
  EXPECT_GT(darkIn(22, 40, 60, 56), 5);   // label
  int edge = 0;  // the etched left edge: grey and white, not the face's white alone
  for (int y = 40; y < 90; ++y)
    if ((shot.View().At(10, y) & 0xFFFFFF) != 0xFFFFFF ||
        (shot.View().At(11, y) & 0xFFFFFF) != 0xFFFFFF)
      ++edge;
  // The loop visits 50 rows (40 to 89), so the frame must show in more than 40 of them; a few
  // caught by chance would not do.
  EXPECT_GT(edge, 40);
}

TEST_F(PageControls, RadioButtonsOfOneParentExcludeEachOther) {
  auto* form = new TTestForm(App.get());
  auto* a = new TRadioButton(form);
  a->SetParent(form);
  a->SetBounds(10, 10, 100, 20);
  a->SetCaption("JPEG");
  auto* b = new TRadioButton(form);
  b->SetParent(form);
  b->SetBounds(10, 40, 100, 20);
  b->SetCaption("PNG");
  int clicks = 0;
  b->OnClick = [&](TObject*) {
    ++clicks;
    EXPECT_TRUE(b->Checked());  // the state is set before the handler runs
    EXPECT_FALSE(a->Checked());
  };
  // Set before the form is shown; the check that follows makes sure the native button carries the
  // state too.
  a->SetChecked(true);
  form->Show();
  EXPECT_EQ(SendMessageW(a->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  // BM_CLICK acts like a user's click, so it runs OnClick and also clears the other button.
  b->Perform(BM_CLICK);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(SendMessageW(a->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(b->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Finds the folder browser, selects `select` in it (unless empty) and presses `button`.
void AnswerFolderDialog(std::atomic<bool>& stop, const std::wstring& select, int button) {
  // Polls every 50 ms until the dialog is visible or the caller sets stop, which is atomic because
  // the two threads share it.
  while (!stop) {
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (dialog && IsWindowVisible(dialog)) {
      if (!select.empty()) {
        // TRUE says that the text is a path and not an item identifier list. The send returns only
        // after the dialog has handled it, so the string stays valid throughout.
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(select.c_str()));
        Sleep(300);
      }
      // The command carries the button's identifier, as a press of that button would: IDOK accepts
      // and IDCANCEL gives up.
      PostMessageW(dialog, WM_COMMAND, button, 0);
      return;
    }
    Sleep(50);
  }
}

TEST_F(PageControls, BrowseForFolderGivesTheChosenFolderWithoutADelimiterOrNothing) {
  auto* form = new TTestForm(App.get());
  form->Show();
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  {
    std::atomic<bool> stop{false};
    std::thread answer(AnswerFolderDialog, std::ref(stop), std::wstring(windows) + L"\\", IDOK);
    const std::optional<std::string> folder = BrowseForFolder(form->Handle(), "Kayıt yeri");
    // Set before the join, so the helper ends even if it never found a dialog; otherwise the join
    // could wait forever.
    stop = true;
    answer.join();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, FromWide(windows));
  }
  {
    std::atomic<bool> stop{false};
    std::thread answer(AnswerFolderDialog, std::ref(stop), std::wstring(), IDCANCEL);
    EXPECT_FALSE(BrowseForFolder(form->Handle(), "Kayıt yeri").has_value());
    stop = true;
    answer.join();
  }
}

}  // namespace
}  // namespace qv::test
