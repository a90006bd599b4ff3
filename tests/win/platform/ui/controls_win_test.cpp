#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class WindowlessHost : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    Form = new TTestForm(App.get());
    A = new TProbeControl(Form, "A", clRed, &Log);
    A->SetParent(Form);
    A->SetBounds(10, 10, 80, 60);
    B = new TProbeControl(Form, "B", clBlue, &Log);
    B->SetParent(Form);
    B->SetBounds(50, 30, 80, 60);
    Form->Show();
    MoveMouse(0, 0);
    Pump(150);
    Log.clear();
  }
  uint32_t ScreenPixel(int x, int y) {
    return GrabScreen(TTestForm::X + x, TTestForm::Y + y, 1, 1).View().At(0, 0);
  }
  // Once a change has reached the screen.
  uint32_t ScreenPixelOnce(int x, int y, uint32_t expected) {
    return PixelOnceNear(TTestForm::X + x, TTestForm::Y + y, expected);
  }
  void MoveTo(int x, int y) {
    MoveMouse(TTestForm::X + x, TTestForm::Y + y);
    Pump(60);
  }

  TTestForm* Form = nullptr;
  TProbeControl* A = nullptr;
  TProbeControl* B = nullptr;
  std::vector<std::string> Log;
};

TEST_F(WindowlessHost, PaintsTheChildrenInZOrderOverTheBackground) {
  const uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
  EXPECT_PIXEL_NEAR(ScreenPixelOnce(20, 20, red), red, 2);
  EXPECT_PIXEL_NEAR(ScreenPixelOnce(60, 40, blue), blue, 2);  // B lies over A
  EXPECT_PIXEL_NEAR(ScreenPixelOnce(120, 80, blue), blue, 2);
  EXPECT_PIXEL_NEAR(ScreenPixel(190, 140), white, 2);
  TDibSection shot = GrabScreen(TTestForm::X, TTestForm::Y, 200, 150);
  KeepScreenshot(shot, "host_z_order");

  A->BringToFront();
  EXPECT_PIXEL_NEAR(ScreenPixelOnce(60, 40, red), red, 2);
  B->Hide();
  EXPECT_PIXEL_NEAR(ScreenPixelOnce(120, 80, white), white, 2);
  B->Show();
  B->SetBounds(150, 100, 20, 20);
  EXPECT_PIXEL_NEAR(ScreenPixelOnce(155, 105, blue), blue, 2);
  EXPECT_PIXEL_NEAR(ScreenPixel(120, 80), white, 2);
}

// A control that records the clip box of each paint and fills itself with Fill.
class TClipProbe : public TControl {
 public:
  using TControl::TControl;
  TColor Fill = clRed;
  std::vector<RECT> Clips;

 protected:
  void PaintControl(HDC dc) override {
    RECT clip{};
    GetClipBox(dc, &clip);
    Clips.push_back(clip);
    const RECT r{0, 0, Width(), Height()};
    TBrushHandle brush(CreateSolidBrush(ColorToRGB(Fill)));
    FillRect(dc, &r, brush.Get());
  }
};

// A drag repaints thin strips far apart: each is painted alone, with its own clip box (a
// painter that copies only its clip box then copies little), and each reaches the screen.
TEST_F(WindowlessHost, StripsFarApartArePaintedEachClippedToItselfAndAllReachTheScreen) {
  auto* wide = new TTestForm(App.get(), 600, 400);
  auto* probe = new TClipProbe(wide);
  probe->SetParent(wide);
  probe->SetBounds(0, 0, 600, 400);
  wide->Show();
  // A full paint first: the window's paint buffer is as large as the window.
  const uint32_t lime = 0x00FF00, red = 0xFF0000;
  ASSERT_PRED3(Near, PixelOnceNear(TTestForm::X + 300, TTestForm::Y + 200, red), red, 2)
      << "never painted";
  ASSERT_TRUE(PumpUntil([&] { return !GetUpdateRect(wide->Handle(), nullptr, FALSE); }));
  probe->Fill = clLime;
  probe->Clips.clear();
  const RECT strips[] = {{10, 10, 14, 390}, {586, 10, 590, 390}};
  for (const RECT& r : strips) InvalidateRect(wide->Handle(), &r, FALSE);
  UpdateWindow(wide->Handle());
  Pump();
  ASSERT_FALSE(probe->Clips.empty());
  for (const RECT& c : probe->Clips) {
    const bool inOne = std::any_of(std::begin(strips), std::end(strips), [&](const RECT& s) {
      return c.left >= s.left && c.top >= s.top && c.right <= s.right && c.bottom <= s.bottom;
    });
    EXPECT_TRUE(inOne) << c.left << "," << c.top << "-" << c.right << "," << c.bottom;
  }
  for (const int x : {12, 588}) {
    const uint32_t strip = PixelOnceNear(TTestForm::X + x, TTestForm::Y + 200, lime);
    EXPECT_PIXEL_NEAR(strip, lime, 2) << "x " << x;
  }
  EXPECT_PIXEL_NEAR(ScreenPixel(300, 200), red, 2);  // between them nothing was painted
}

TEST_F(WindowlessHost, HoverFollowsThePointerAndOnlyAReleaseOverThePressedControlClicks) {
  MoveTo(20, 20);
  MoveTo(60, 40);  // into the overlap: B is on top
  EXPECT_EQ(Log, (std::vector<std::string>{"A enter", "A leave", "B enter"}));
  Log.clear();

  LeftDown();
  Pump(60);
  MoveTo(20, 20);  // dragged off B: the hover follows, B keeps the capture
  LeftUp();
  Pump(60);
  EXPECT_EQ(Log, (std::vector<std::string>{"B down", "B leave", "A enter", "B up"}));
  Log.clear();

  LeftDown();
  Pump(40);
  LeftUp();
  Pump(60);
  EXPECT_EQ(Log, (std::vector<std::string>{"A down", "A up", "A click"}));
  Log.clear();

  MoveTo(400, 0);  // out of the window: WM_MOUSELEAVE comes after a while
  PumpUntil([&] { return !Log.empty(); }, 5000);
  Pump(200);  // and nothing after it
  EXPECT_EQ(Log, (std::vector<std::string>{"A leave"}));
}

TEST_F(WindowlessHost, DisabledAndHiddenControlsLetTheMouseThroughToTheForm) {
  int formClicks = 0, aClicks = 0;
  Form->OnClick = [&](TObject*) { ++formClicks; };
  A->OnClick = [&](TObject*) { ++aClicks; };
  A->SetEnabled(false);
  MoveTo(20, 20);
  LeftDown();
  Pump(40);
  LeftUp();
  Pump(60);
  A->SetEnabled(true);
  A->Hide();
  LeftDown();
  Pump(40);
  LeftUp();
  Pump(60);
  EXPECT_EQ(aClicks, 0);
  EXPECT_EQ(formClicks, 2);
  EXPECT_TRUE(Log.empty()) << Log.front();
}

TEST_F(WindowlessHost, TheCursorIsTheOneOfTheControlUnderThePointer) {
  A->SetCursor(TCursor::crHandPoint);
  Form->SetCursor(TCursor::crCross);
  MoveTo(20, 20);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  MoveTo(190, 140);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_CROSS));
}

TEST_F(WindowlessHost, AControlDestroyedWhileHoveredOrPressedGetsNothingMore) {
  MoveTo(20, 20);
  LeftDown();
  Pump(40);
  delete A;  // the host must forget it
  LeftUp();
  MoveTo(30, 20);
  EXPECT_EQ(Log, (std::vector<std::string>{"A enter", "A down"}));
}

}  // namespace
}  // namespace qv::test
