/*
 * Tests a scroll box whose vertical range comes from its visible children. Each test starts from
 * the same box with one windowless and one windowed child, then adds a low child that makes the
 * content too tall. Scrolling shifts the children's Top by the scroll position, which the tests
 * compare with the system scroll bar and the windows on screen. The drag test feeds the mouse from
 * a second thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/ui/scroll_box_win.h"
#include "platform/ui/std_controls_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class TLoggingScrollBox : public TScrollBox {
 public:
  using TScrollBox::TScrollBox;
  // The position after each thumb-track message.
  std::vector<int> TrackPositions;

 protected:
  // The base class scrolls first, so the recorded position is the one after the move and not
  // before it.
  void WndProc(TMessage& message) override {
    TScrollBox::WndProc(message);
    if (message.Msg == WM_VSCROLL && LOWORD(message.WParam) == SB_THUMBTRACK)
      TrackPositions.push_back(ScrollPosition());
  }
};

// Plain pointers for reading and moving the controls; the struct frees nothing when it goes out of
// scope.
struct TBoxFixture {
  TTestForm* Form;
  TLoggingScrollBox* Box;
  TProbeControl* Top;
  TPanel* Windowed;
};

// Builds a box 100 pixels high whose children end at 30 and 60, so they fit and no bar is needed
// at first.
TBoxFixture MakeBox(TApplication* app) {
  TBoxFixture f;
  f.Form = new TTestForm(app, 200, 150);
  f.Box = new TLoggingScrollBox(f.Form);
  f.Box->SetParent(f.Form);
  f.Box->SetBounds(0, 0, 200, 100);
  f.Box->SetColor(clWhite);
  f.Top = new TProbeControl(f.Box, "Top", clRed);
  f.Top->SetParent(f.Box);
  f.Top->SetBounds(10, 10, 50, 20);
  f.Windowed = new TPanel(f.Box);
  f.Windowed->SetParent(f.Box);
  f.Windowed->SetBounds(10, 40, 50, 20);
  f.Form->Show();
  return f;
}

using ScrollBox = TUiTest;

TEST_F(ScrollBox, TheRangeFollowsTheChildrenAndTheBarShowsOnlyWhenTheyDoNotFit) {
  TBoxFixture f = MakeBox(App.get());
  // The lower edge of the lowest child: 40 + 20.
  EXPECT_EQ(f.Box->ScrollRange(), 60);
  EXPECT_FALSE(f.Box->ScrollBarShown());
  EXPECT_FALSE(GetWindowLongW(f.Box->Handle(), GWL_STYLE) & WS_HSCROLL);

  auto* low = new TProbeControl(f.Box, "Low", clBlue);
  low->SetParent(f.Box);
  low->SetBounds(10, 230, 300, 20);  // wider than the box too: still no horizontal bar
  // Grows to the new child's lower edge, 230 + 20, which is more than the box's height of 100.
  EXPECT_EQ(f.Box->ScrollRange(), 250);
  EXPECT_TRUE(f.Box->ScrollBarShown());
  EXPECT_FALSE(GetWindowLongW(f.Box->Handle(), GWL_STYLE) & WS_HSCROLL);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(f.Box->Handle(), SB_VERT, &info));
  // nMax is inclusive: 250 pixels are numbered 0 to 249.
  EXPECT_EQ(info.nMax, 249);
  EXPECT_EQ(info.nPage, static_cast<UINT>(f.Box->ClientRect().Height()));

  low->Hide();  // hidden children take no room
  EXPECT_EQ(f.Box->ScrollRange(), 60);
  EXPECT_FALSE(f.Box->ScrollBarShown());
}

TEST_F(ScrollBox, ScrollingMovesEveryChildAndClampsToTheContent) {
  TBoxFixture f = MakeBox(App.get());
  auto* low = new TProbeControl(f.Box, "Low", clBlue);
  low->SetParent(f.Box);
  low->SetBounds(10, 230, 50, 20);
  const int page = f.Box->ClientRect().Height();
  HWND hwnd = f.Box->Handle();

  struct TStep {
    WORD Code;
    int Expected;
  };
  // Each step starts where the one before ended. A line is 8 pixels and a page is the client
  // height. The last valid position is 250 - page, so a page down at the bottom stays there, as a
  // line up at the top stays at 0.
  const TStep steps[] = {
      {SB_LINEDOWN, 8},        {SB_LINEDOWN, 16},         {SB_LINEUP, 8}, {SB_PAGEDOWN, 8 + page},
      {SB_BOTTOM, 250 - page}, {SB_PAGEDOWN, 250 - page}, {SB_TOP, 0},    {SB_LINEUP, 0},
  };
  for (const TStep& step : steps) {
    SendMessageW(hwnd, WM_VSCROLL, step.Code, 0);
    EXPECT_EQ(f.Box->ScrollPosition(), step.Expected) << "code " << step.Code;
    // Top is relative to what is in view: at position 16 the child first placed at 10 stands at
    // -6.
    EXPECT_EQ(f.Top->Top(), 10 - step.Expected);
    EXPECT_EQ(f.Windowed->Top(), 40 - step.Expected);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), step.Expected);
    EXPECT_EQ(f.Box->ScrollRange(), 250);  // the content, not what is in view
  }
  // The windowed child's window moved with it.
  SendMessageW(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
  RECT r;
  // Asks the system where the window really is, since Top() alone would not show a window left
  // behind.
  GetWindowRect(f.Windowed->Handle(), &r);
  POINT p{r.left, r.top};
  ScreenToClient(hwnd, &p);
  EXPECT_EQ(p.y, 40 - (250 - page));

  // Content that shrinks while scrolled down scrolls back into view.
  delete low;
  // With the low child gone the range falls back to 60, which fits the box, so 0 is the only
  // position left.
  EXPECT_EQ(f.Box->ScrollPosition(), 0);
  EXPECT_EQ(f.Top->Top(), 10);
  EXPECT_FALSE(f.Box->ScrollBarShown());
}

TEST_F(ScrollBox, DraggingTheThumbScrollsWhileTheButtonIsStillDown) {
  TBoxFixture f = MakeBox(App.get());
  auto* low = new TProbeControl(f.Box, "Low", clBlue);
  low->SetParent(f.Box);
  // Content of 400 pixels in a box of 100, so a short drag of the thumb scrolls by much more than
  // the mouse moves.
  low->SetBounds(10, 380, 50, 20);
  Pump(50);
  // The thumb sits at the top of the bar, below the up arrow.
  RECT window;
  GetWindowRect(f.Box->Handle(), &window);
  // The middle of the vertical bar, measured from the window's right edge.
  const int barX = window.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 1;
  const int thumbY = window.top + GetSystemMetrics(SM_CYVSCROLL) + 6;
  // While the thumb is held, the system tracks it in a loop of its own on the window's thread, so
  // the moves and the release must come from another thread.
  std::thread mouse([&] {
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
    MoveMouse(barX, thumbY);
    pause();
    LeftDown();
    pause();
    for (int dy = 5; dy <= 30; dy += 5) {
      MoveMouse(barX, thumbY + dy);
      pause();
    }
    LeftUp();
  });
  // Ends once a track message has taken the box past 40, or after 3 seconds; the checks below then
  // decide.
  PumpUntil([&] { return !f.Box->TrackPositions.empty() && f.Box->TrackPositions.back() > 40; },
            3000);
  mouse.join();
  // Handles what the mouse thread sent last, the release included, before the final position is
  // read.
  Pump(100);
  ASSERT_GE(f.Box->TrackPositions.size(), 2u);
  // The position rose from one track message to a later one, so the box followed the thumb during
  // the drag and did not just jump at the release.
  EXPECT_GT(f.Box->TrackPositions.back(), f.Box->TrackPositions.front());
  EXPECT_GT(f.Box->ScrollPosition(), 0);
  EXPECT_EQ(f.Top->Top(), 10 - f.Box->ScrollPosition());
}

}  // namespace
}  // namespace qv::test
