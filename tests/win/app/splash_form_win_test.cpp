#include "app/splash_form_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFadeMs = 230 * 3;  // the fade's pauses alone
// The fade is paced by the clock, however long its redraws take (about 15 ms each
// under Wine, where 230 of them in turn took 4-6 s); the rest is slack for a loaded
// machine.
constexpr int kFadeLimitMs = 3000;

int Brightness(uint32_t p) {
  return static_cast<int>((PixelRed(p) + PixelGreen(p) + PixelBlue(p)) / 3);
}

// The brightest and the darkest pixel of a rectangle of a grab.
std::pair<int, int> BrightestAndDarkest(const TDibSection& shot, int x, int y, int w, int h) {
  int brightest = 0, darkest = 255;
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) {
      const int b = Brightness(shot.View().At(col, row));
      brightest = std::max(brightest, b);
      darkest = std::min(darkest, b);
    }
  return {brightest, darkest};
}

class SplashScreen : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    // A mid-grey ground under the splash, so that transparency shows in grabs.
    Ground = new TTestForm(App.get(), 1280, 800);
    Ground->FormStyle = TFormStyle::fsNormal;
    Ground->SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Ground->SetColor(RGB(128, 128, 128));
    Ground->Show();
    Pump(100);
  }
  TTestForm* Ground = nullptr;
};

TEST_F(SplashScreen, IsCentredOnThePrimaryScreenWithoutTaskbarButtonOrFocus) {
  auto* splash = new TSplashForm(App.get());
  const HWND hwnd = splash->Handle();
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_EQ(r.bottom - r.top, 324);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 600) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 324) / 2);
  const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_APPWINDOW),
            WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOPMOST);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "shown only by the entry routine";
  for (TControl* holder :
       {static_cast<TControl*>(splash->imgBase), static_cast<TControl*>(splash->stCompany),
        static_cast<TControl*>(splash->stVers), static_cast<TControl*>(splash->stCap)})
    EXPECT_FALSE(holder->Visible()) << holder->Name();
  // The version line sits under the product name.
  EXPECT_EQ(splash->stVers->Left(), 18);
  EXPECT_EQ(splash->stVers->Top(), 105);
  delete splash;
}

TEST_F(SplashScreen, ShowModalReturnsByItselfOnceTheFadeHasEndedWhateverTheUserDoes) {
  auto* splash = new TSplashForm(App.get());
  const HWND hwnd = splash->Handle();
  RECT r{};
  GetWindowRect(hwnd, &r);
  std::atomic<bool> visibleAfterCloseRequests = false;
  std::atomic<bool> everActive = false;
  TDibSection midFade;
  std::thread user([&] {
    // It stays above the others without taking the focus from anyone.
    for (int i = 0; i < 15; ++i, Sleep(10))
      everActive = everActive || GetForegroundWindow() == hwnd;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 160));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(300, 160));
    Sleep(250);
    visibleAfterCloseRequests = IsWindowVisible(hwnd) != FALSE;
    midFade = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  });
  const auto start = Clock::now();
  splash->ShowModal();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  user.join();
  EXPECT_TRUE(visibleAfterCloseRequests);
  EXPECT_FALSE(everActive);
  EXPECT_GE(took.count(), kFadeMs);
  EXPECT_LT(took.count(), kFadeLimitMs);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  Pump(50);
  EXPECT_FALSE(IsWindow(hwnd)) << "the splash releases itself";
  KeepScreenshot(midFade, "splash_mid_fade");
}

TEST_F(SplashScreen, RefusesEveryCloseUntilItsFadeHasEnded) {
  auto* splash = new TSplashForm(App.get());
  const HWND hwnd = splash->Handle();
  splash->Show();  // the fade starts from the message loop
  splash->Perform(WM_CLOSE);
  splash->Perform(WM_SYSCOMMAND, SC_CLOSE);
  splash->Close();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  const auto start = Clock::now();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, kFadeLimitMs));
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            kFadeMs);
}

TEST_F(SplashScreen, DrawsItsPicturesAndCleanWhiteTextAtTheEndOfTheFade) {
  auto* splash = new TSplashForm(App.get());
  const HWND hwnd = splash->Handle();
  splash->tmrClose->SetInterval(3000);  // keeps the faded-in picture for a look
  RECT r{};
  GetWindowRect(hwnd, &r);
  splash->Show();
  ASSERT_TRUE(PumpUntil([&] { return splash->tmrClose->Enabled(); }, kFadeLimitMs));
  Pump(200);
  TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  KeepScreenshot(shot, "splash_faded_in");

  // The rounded corner is transparent: the grey ground shows.
  EXPECT_PIXEL_NEAR(shot.View().At(1, 1), 0x808080u, 8);
  // The tile itself is dark blue, whatever the compositor does with the alpha.
  const uint32_t tile = shot.View().At(300, 250);
  EXPECT_GT(PixelBlue(tile), PixelRed(tile) + 10);
  EXPECT_LT(Brightness(tile), 110);
  // Text: white strokes on the tile and no dark fringes around them.
  const auto [tileBright, tileDark] = BrightestAndDarkest(shot, 200, 150, 120, 40);
  const struct {
    const char* Name;
    int X, Y, W, H;
  } texts[] = {
      {"product name", 8, 56, 230, 40},
      {"version", 18, 105, 100, 16},
      {"company", 168, 200, 60, 16},
  };
  for (const auto& t : texts) {
    const auto [bright, dark] = BrightestAndDarkest(shot, t.X, t.Y, t.W, t.H);
    EXPECT_GT(bright, tileBright + 100) << t.Name;
    EXPECT_GE(dark, tileDark - 12) << t.Name;
  }
  // The logo's discs left of the company line: orange, so red above blue.
  const uint32_t logo = shot.View().At(168 - 7 - 45 + 10, 200 + 15);
  EXPECT_GT(PixelRed(logo), PixelBlue(logo) + 60);
  delete splash;
}

}  // namespace
}  // namespace qv::test
