/*
 * Checks the notice window TInfForm, partly by reading control positions and partly by looking at
 * the real screen. AddItem puts a label and a bullet image into ItemBox for one text, and the
 * tests read them back in pairs through Lines. The first test never shows its window; the others
 * do, and those that need painting or mouse input let the message loop run with Pump or PumpUntil.
 * Main is the application's main form at the start of every test, because showing and closing a
 * notice moves that role between forms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inf_form_win.h"
#include "app/monitor_layout.h"
#include "platform/ui/form_helpers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class InfFormTest : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    // No monitor list is enumerated here, so the globals are filled from the system metrics; the
    // corner test measures the notice's place against them.
    PrimaryMonitorLeft = PrimaryMonitorTop = 0;
    PrimaryMonitorWidth = GetSystemMetrics(SM_CXSCREEN);
    PrimaryMonitorHeight = GetSystemMetrics(SM_CYSCREEN);
    Main = new TTestForm(App.get());
    AppMainForm = Main;
    App->SetMainForm(Main);
  }
  void TearDown() override {
    // Cleared before the base class's teardown, so the global does not keep pointing at a form
    // that goes away with the application.
    AppMainForm = nullptr;
    TUiTest::TearDown();
  }
  struct TLine {
    TLabel* Label;
    TImage* Bullet;
  };
  // Rebuilds the pairs from the order of the controls: a label starts a line and the next image
  // becomes its bullet. This needs the label to be added before its bullet, as back() must not be
  // called on an empty vector. CircleImg also sits in the box but belongs to no line, so it is
  // passed over.
  static std::vector<TLine> Lines(TInfForm* form) {
    std::vector<TLine> lines;
    for (size_t i = 0; i < form->ItemBox->ControlCount(); ++i) {
      TControl* c = form->ItemBox->Controls(i);
      if (auto* label = dynamic_cast<TLabel*>(c)) lines.push_back({label, nullptr});
      if (auto* image = dynamic_cast<TImage*>(c); image && image != form->CircleImg)
        lines.back().Bullet = image;
    }
    return lines;
  }
  TTestForm* Main = nullptr;
};

TEST_F(InfFormTest, EachLineSitsSevenPixelsBelowTheLastWithItsBulletBeside) {
  auto* form = new TInfForm(App.get());
  form->AddItem("'Ctrl + F9' is taken.\r\nClose the other program or change the shortcut.");
  form->AddItem("'Alt + F11' is taken.");
  const std::vector<TLine> lines = Lines(form);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Label->Top(), 7);
  EXPECT_GT(lines[0].Label->Height(), 20);  // two text lines
  // The step depends on the height of the text above: if the first label were 26 pixels high, the
  // second would start at 7 + 26 + 7 = 40.
  EXPECT_EQ(lines[1].Label->Top(), lines[0].Label->Top() + lines[0].Label->Height() + 7);
  for (const TLine& line : lines) {
    EXPECT_EQ(line.Label->Left(), 20);
    EXPECT_TRUE(line.Label->Visible());
    ASSERT_NE(line.Bullet, nullptr);
    EXPECT_TRUE(line.Bullet->Visible());
    EXPECT_EQ(line.Bullet->Width(), 8);
    EXPECT_EQ(line.Bullet->Height(), 8);
    EXPECT_EQ(line.Bullet->Top(), line.Label->Top() + 2);
    // This gives 8: the bullet covers columns 8 to 15 and leaves four free before the text at 20.
    EXPECT_EQ(line.Bullet->Left(), 20 - 8 - 4);
  }
  EXPECT_FALSE(form->CircleImg->Visible());
  EXPECT_FALSE(form->ItemBox->ScrollBarShown());
}

TEST_F(InfFormTest, ALongHotkeysLineWrapsWithinTheBox) {
  auto* form = new TInfForm(App.get());
  form->AddItem(
      "'Ctrl + Shift + Alt + Win + Scroll Lock' Kısayolu başka program tarafından "
      "kullanılıyor.\r\nLütfen diğer programı kapatın veya kısayolu değiştirin.");
  form->AddItem("'F9' is taken.");
  form->Show();
  Pump(150);
  const std::vector<TLine> lines = Lines(form);
  ASSERT_EQ(lines.size(), 2u);
  const TLabel* wrapped = lines[0].Label;
  // The short item has a single text line, so its height is the unit for judging the wrapped one.
  // The long text has one line break of its own and would fill just two lines unwrapped.
  const int oneLine = lines[1].Label->Height();
  EXPECT_LE(wrapped->Left() + wrapped->Width(), form->ItemBox->ClientRect().Width());
  EXPECT_GE(wrapped->Height(), 3 * oneLine);  // the words went on to further lines
  EXPECT_EQ(lines[1].Label->Top(), wrapped->Top() + wrapped->Height() + 7);
  RECT r;
  GetWindowRect(form->Handle(), &r);
  TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  KeepScreenshot(shot, "notice_long_hotkey");
}

TEST_F(InfFormTest, ALongListScrollsVertically) {
  auto* form = new TInfForm(App.get());
  // Twelve gaps of 7 take 84 pixels before any text is counted, so the lines cannot fit a form
  // whose client area is 160 high.
  for (int i = 0; i < 12; ++i) form->AddItem("line " + std::to_string(i));
  form->Show();
  EXPECT_TRUE(form->ItemBox->ScrollBarShown());
  EXPECT_GT(form->ItemBox->ScrollRange(), form->ItemBox->ClientRect().Height());
  SendMessageW(form->ItemBox->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  const TLabel* last = Lines(form).back().Label;
  // Label positions are relative to the scrolled view, so at the end of the range the last label's
  // lower edge meets the box's lower edge exactly.
  EXPECT_EQ(last->Top() + last->Height(), form->ItemBox->ClientRect().Height());
}

TEST_F(InfFormTest, ShownAsAnUnownedTopMostWindowThatTakesNoFocusAtTheScreenCorner) {
  auto* form = new TInfForm(App.get());
  form->AddItem("one");
  ASSERT_TRUE(ShowAsMainForm(form));
  HWND hwnd = form->Handle();
  EXPECT_EQ(form->ClientWidth(), 424);
  EXPECT_EQ(form->ClientHeight(), 160);
  const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_FALSE(GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION);
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
  EXPECT_NE(GetForegroundWindow(), hwnd);
  RECT r;
  GetWindowRect(hwnd, &r);
  // Together the four limits mean the lower right quarter with a margin of at least 5: on a screen
  // 1920 wide, left is above 960 and right is at most 1915.
  EXPECT_GT(r.left, PrimaryMonitorWidth / 2);
  EXPECT_GT(r.top, PrimaryMonitorHeight / 2);
  EXPECT_LE(r.right, PrimaryMonitorWidth - 5);
  EXPECT_LE(r.bottom, PrimaryMonitorHeight - 5);
  EXPECT_EQ(App->MainForm(), form);
}

TEST_F(InfFormTest, TheCloseButtonClosesTheNoticeAndTheProgramGoesOn) {
  // The global is used instead of a local pointer because the test later waits for closing to set
  // it to null.
  InfForm = new TInfForm(App.get());
  InfForm->AddItem("'Ctrl + F9' is taken.");
  InfForm->AddItem("'Alt + F11' is taken.");
  ASSERT_TRUE(ShowAsMainForm(InfForm));
  Pump(150);
  // Kept in a local because the form can no longer be asked for its handle once it has closed.
  HWND hwnd = InfForm->Handle();
  RECT r;
  GetWindowRect(hwnd, &r);
  const int bx = r.left + InfForm->BtnClose->Left(), by = r.top + InfForm->BtnClose->Top();

  // Under the mouse the cross sits on a red disc (drawn at the button's hover opacity).
  TDibSection normal = GrabScreen(bx, by, 16, 16);
  EXPECT_PIXEL_NEAR(normal.View().At(2, 8), 0x4D4D4D, 12);
  MoveMouse(bx + 8, by + 8);
  ASSERT_TRUE(
      PumpUntil([&] { return InfForm->BtnClose->StatusIndex() == TMouseStatus::msEntered; }));
  Pump(100);
  TDibSection hover = GrabScreen(bx, by, 16, 16);
  // Blends one colour channel and puts it back in its place. For the red channel, (224 * 180 + 77
  // * 75) / 255 gives 180, and for green and blue (67 * 180 + 77 * 75) / 255 gives 69, so the
  // expected colour is 0xB44545.
  auto mix = [](uint32_t over, uint32_t under, uint32_t shift, uint32_t alpha) {
    return (((over >> shift & 0xFF) * alpha + (under >> shift & 0xFF) * (255 - alpha)) / 255)
           << shift;
  };
  const uint32_t red = mix(0xE04343, 0x4D4D4D, 16, 180) | mix(0xE04343, 0x4D4D4D, 8, 180) |
                       mix(0xE04343, 0x4D4D4D, 0, 180);
  EXPECT_PIXEL_NEAR(hover.View().At(2, 8), red, 12);
  TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  KeepScreenshot(shot, "inf_form");

  LeftDown();
  LeftUp();
  EXPECT_TRUE(PumpUntil([&] { return InfForm == nullptr; }));
  EXPECT_FALSE(IsWindow(hwnd));
  Pump(100);
  EXPECT_FALSE(App->Terminated());
  EXPECT_EQ(App->MainForm(), Main);
  // The loop still runs: a posted message is still handled.
  bool handled = false;
  // The flag is only ever raised, so messages that arrive after the awaited one cannot reset it.
  App->OnMessage = [&](TMsg& msg, bool&) { handled = handled || msg.Message == WM_APP + 3; };
  PostMessageW(Main->Handle(), WM_APP + 3, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return handled; }));
}

}  // namespace
}  // namespace qv::test
