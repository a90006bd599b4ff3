/*
 * Checks the large number that TMonitorNum shows on a monitor: where it is placed, that it ignores
 * requests to close, how long it lives and what it looks like. A test makes the window, points
 * MonitorInfoEx at a monitor description and then calls ShowMonitorNumber, which throws if that
 * pointer was not set. Placement is tested with invented monitors, so a single real screen is
 * enough. The look is judged by counting pixels of a screenshot taken over a ground of known
 * colour.
 */
#include "app/monitor_num_win.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Only the rectangles matter to these tests; the flags and the device name stay zero.
MONITORINFOEXW MonitorAt(RECT r) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  info.rcMonitor = r;
  info.rcWork = r;
  return info;
}

MONITORINFOEXW PrimaryMonitor() {
  MONITORINFOEXW info{};
  // GetMonitorInfoW tells from cbSize which structure it was given and fails if the size is not
  // set beforehand.
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info;
}

using MonitorNumber = TUiTest;

TEST_F(MonitorNumber, IsCentredOnItsMonitorOnTopUncloseableAndGoneAfterItsTime) {
  const RECT screen = PrimaryMonitor().rcMonitor;
  // A monitor of odd size, one left of the primary and one above it: the window is
  // placed from the monitor's own rectangle.
  MONITORINFOEXW monitors[] = {
      MonitorAt(screen),
      MonitorAt({101, 50, 1000, 701}),
      MonitorAt({-1280, 0, 0, 1024}),
      MonitorAt({0, -1080, 1920, 0}),
  };
  std::vector<HWND> windows;
  for (MONITORINFOEXW& monitor : monitors) {
    auto* number = new TMonitorNum(App.get(), "2");
    // The window gets a pointer to the array's element, and the array outlives the wait at the end
    // of the test.
    number->MonitorInfoEx = &monitor;
    number->ShowMonitorNumber();
    const HWND hwnd = number->Handle();
    windows.push_back(hwnd);
    RECT r{};
    GetWindowRect(hwnd, &r);
    const RECT& m = monitor.rcMonitor;
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_GT(w, 200);  // 800-pixel digits
    EXPECT_GT(h, 400);
    EXPECT_LT(h, 800);
    // Half of the spare space is added to the monitor's own edge, with the division rounding down.
    // For the monitor from 101 to 1000 and a window 400 wide this is 101 + 499 / 2 = 350; for the
    // one starting at -1280 it is -1280 + 880 / 2 = -840.
    EXPECT_EQ(r.left, m.left + (m.right - m.left - w) / 2) << m.left;
    EXPECT_EQ(r.top, m.top + (m.bottom - m.top - h) / 2) << m.top;
    EXPECT_TRUE(IsWindowVisible(hwnd));
    const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    // WS_EX_APPWINDOW is in the mask but not in the expected value, so the comparison also proves
    // that it is absent.
    EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_APPWINDOW),
              WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOPMOST);
    number->Perform(WM_CLOSE);
    number->Perform(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_TRUE(IsWindowVisible(hwnd)) << "only its timer ends it";
  }
  // The clock starts after the last window is shown and stops when none is left, so the limits
  // below measure the last window's life, with room for slow timers.
  const ULONGLONG shown = GetTickCount64();
  auto anyLeft = [&] {
    for (HWND hwnd : windows)
      if (IsWindow(hwnd)) return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return !anyLeft(); }, 4000));
  const ULONGLONG lived = GetTickCount64() - shown;
  EXPECT_GE(lived, 2650u);
  EXPECT_LE(lived, 3400u);
}

TEST_F(MonitorNumber, RefusesToShowWithoutAMonitor) {
  auto* number = new TMonitorNum(App.get(), "1");
  try {
    number->ShowMonitorNumber();
    ADD_FAILURE() << "shown without a monitor";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "MonitorInfo not found.");
  }
  // HandleAllocated is asked first, so a window that was never created also counts as not shown.
  EXPECT_FALSE(number->HandleAllocated() && IsWindowVisible(number->Handle()));
  delete number;
}

TEST_F(MonitorNumber, ShowsWhiteDigitsWithABlackOutlineOverWhatIsBehind) {
  auto* ground = new TTestForm(App.get());
  ground->FormStyle = TFormStyle::fsNormal;
  const RECT screen = PrimaryMonitor().rcMonitor;
  ground->SetBounds(0, 0, screen.right, screen.bottom);
  // The same colour is written 0x286E3C in the pixel checks: 40, 110 and 60 are 0x28, 0x6E and
  // 0x3C, with red in the highest byte there.
  ground->SetColor(RGB(40, 110, 60));
  ground->Show();
  ASSERT_PRED3(Near, PixelOnceNear(5, 5, 0x286E3C), 0x286E3C, 10) << "the ground never came";
  MONITORINFOEXW monitor = PrimaryMonitor();
  auto* number = new TMonitorNum(App.get(), "12");
  number->MonitorInfoEx = &monitor;
  number->ShowMonitorNumber();
  struct TCounts {
    int White = 0, Black = 0, Behind = 0, Other = 0;
  };
  // The first matching colour wins, so each pixel is counted once and the four counts add up to
  // the area.
  const auto countsOf = [](const TPixelView& v) {
    TCounts n;
    for (int y = 0; y < v.Height; ++y)
      for (int x = 0; x < v.Width; ++x) {
        const uint32_t p = v.At(x, y);
        if (Near(p, 0xFFFFFF, 10))
          ++n.White;
        else if (Near(p, 0x000000, 40))
          ++n.Black;
        else if (Near(p, 0x286E3C, 10))
          ++n.Behind;
        else
          ++n.Other;  // anti-aliased edges
      }
    return n;
  };
  RECT r{};
  GetWindowRect(number->Handle(), &r);
  const int all = (r.right - r.left) * (r.bottom - r.top);
  // Shares of the area are used because the window's size depends on its digits. In a box of
  // 240,000 pixels, more than 30,000 must be white, 2,400 black and 60,000 ground, with fewer than
  // 24,000 of anything else.
  const auto drawn = [&](const TCounts& n) {
    return n.White > all / 8 && n.Black > all / 100 && n.Behind > all / 4 && n.Other < all / 10;
  };
  TDibSection shot = GrabScreenOnce(r, [&](const TPixelView& v) { return drawn(countsOf(v)); });
  KeepScreenshot(shot, "monitor_number");
  const TCounts counts = countsOf(shot.View());
  EXPECT_GT(counts.White, all / 8);
  EXPECT_GT(counts.Black, all / 100) << "the outline";
  EXPECT_GT(counts.Behind, all / 4) << "transparent around and inside the digits";
  EXPECT_LT(counts.Other, all / 10);
  // The box is tight: each edge touches the digits, and only their outline, so no
  // digit is cut off by the surface they were drawn on.
  const int w = shot.Width(), h = shot.Height();
  // Walks n pixels from the start point in steps of (dx, dy). Some pixel must differ from the
  // ground, or the box is too large; none may be white, or a digit's fill has reached the border
  // and its outline is cut off.
  auto edge = [&](int x0, int y0, int dx, int dy, int n) {
    bool touched = false, fill = false;
    for (int i = 0; i < n; ++i) {
      const uint32_t p = shot.View().At(x0 + i * dx, y0 + i * dy);
      touched |= !Near(p, 0x286E3C, 10);
      fill |= Near(p, 0xFFFFFF, 10);
    }
    return touched && !fill;
  };
  EXPECT_TRUE(edge(0, 0, 1, 0, w)) << "top";
  EXPECT_TRUE(edge(0, h - 1, 1, 0, w)) << "bottom";
  EXPECT_TRUE(edge(0, 0, 0, 1, h)) << "left";
  EXPECT_TRUE(edge(w - 1, 0, 0, 1, h)) << "right";
}

}  // namespace
}  // namespace qv::test
