/*
 * Shows a hint window over a form and checks that it is only something to look at: activation and
 * focus stay where they were, and a click on it lands on the control underneath. Screen pixels
 * confirm that the hint is drawn while showing and that the control's red is back after
 * ReleaseHint.
 */
#include "platform/ui/hint_window_win.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class HintWindow : public TUiTest {};

// A hint over the focused window lies above it, leaves it active and focused, and a
// press on the hint reaches the control below.
TEST_F(HintWindow, AHintTakesNeitherTheFocusNorTheMouse) {
  std::vector<std::string> log;
  auto* form = new TTestForm(App.get());
  auto* probe = new TProbeControl(form, "A", clRed, &log);
  probe->SetParent(form);
  probe->SetBounds(0, 0, 200, 150);
  form->Show();
  SetForegroundWindow(form->Handle());
  form->SetFocus();
  Pump();
  const HWND active = GetForegroundWindow(), focus = GetFocus();
  ASSERT_EQ(focus, form->Handle());

  THintWindow hint;
  const std::string text = "Düz Çizgi (L)";
  const TSize size = hint.CalcHintSize(text);
  EXPECT_GT(size.cx, hint.CalcHintSize("L").cx);
  EXPECT_EQ(size.cy, hint.CalcHintSize("L").cy);  // one line whatever its length
  // Starts 20 pixels inside the form, over the probe, so the click at the hint's centre has the
  // probe beneath it.
  const TRect at = TRect::Bounds(TTestForm::X + 20, TTestForm::Y + 20, size.cx, size.cy);
  hint.ActivateHint(at, text);
  Pump();
  ASSERT_TRUE(hint.Showing());
  EXPECT_EQ(hint.BoundsRect(), at);
  EXPECT_EQ(GetForegroundWindow(), active);
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_TRUE(GetWindowLongPtrW(hint.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  const COLORREF back = GetSysColor(COLOR_INFOBK);
  // COLORREF keeps red in its low byte, while the grabbed pixels have it in the third. A system
  // colour of 0x00E1FFFF becomes 0xFFFFE1 here.
  const uint32_t rgb = GetRValue(back) << 16 | GetGValue(back) << 8 | GetBValue(back);
  EXPECT_PIXEL_NEAR(GrabScreen(at.Right - 3, at.Top + 3, 1, 1).View().At(0, 0), rgb, 8);
  TDibSection shot = GrabScreen(TTestForm::X, TTestForm::Y, 200, 150);
  KeepScreenshot(shot, "hint_window");

  MoveMouse(at.Left + size.cx / 2, at.Top + size.cy / 2);
  Pump();
  LeftDown();
  LeftUp();
  // The log is filled only when the queued mouse messages are dispatched, so it is read after
  // this.
  Pump();
  EXPECT_NE(std::find(log.begin(), log.end(), "A down"), log.end());
  EXPECT_EQ(GetForegroundWindow(), active);

  hint.ReleaseHint();
  Pump();
  EXPECT_FALSE(hint.Showing());
  EXPECT_PIXEL_NEAR(GrabScreen(at.Right - 3, at.Top + 3, 1, 1).View().At(0, 0), 0xFF0000u, 2);
}

}  // namespace
}  // namespace qv::test
