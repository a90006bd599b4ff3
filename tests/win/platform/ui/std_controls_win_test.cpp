/*
 * Drives the label, button, progress bar and clipboard code against real Windows objects and reads
 * the outcome back through Win32 itself: drawn pixels, window text, control messages and the
 * clipboard's own data. The tests build on the application object of TUiTest. Controls are
 * parented to a form, which is shown where a test needs live windows or mouse input.
 */
#include "platform/ui/std_controls_win.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "platform/text/wide_win.h"
#include "platform/ui/clipboard_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

using StdControls = TUiTest;

// Its width takes the last character's overhang too: the ink of a "1" or an "f" at
// the end reaches past the advance that DT_CALCRECT measures.
TEST_F(StdControls, AnAutoSizedLabelHoldsEveryPixelOfItsText) {
  auto* form = new TTestForm(App.get());
  for (const char* text : {"2.0.1.1", "https://quenvarlix.example/", "Quenvarlix", "elf", "y"}) {
    for (int size : {8, 9, 12, 20}) {
      SCOPED_TRACE(std::string(text) + " " + std::to_string(size));
      auto* label = new TLabel(form);
      label->SetParent(form);
      label->Font().SetSize(size);
      label->SetCaption(text);
      // The bitmap is 40 pixels wider than the label, so ink past the label's edge is recorded
      // here instead of being cut off.
      TDibSection ink(label->Width() + 40, label->Height() + 10);
      ink.View().Fill(0xFFFFFFFFu);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ oldBitmap = SelectObject(dc, ink.Handle());
      const TFontHandle font = CreateFontHandle(label->Font());
      HGDIOBJ oldFont = SelectObject(dc, font.Get());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      const std::wstring wide = ToWide(text);
      RECT box{0, 0, ink.Width(), ink.Height()};
      DrawTextW(dc, wide.c_str(), int(wide.size()), &box, DT_EXPANDTABS);
      // GDI may batch its drawing; the flush brings the text into the section's memory before the
      // loop reads it directly.
      GdiFlush();
      SelectObject(dc, oldFont);
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
      // Ends as the largest column with a pixel that is not white. Columns count from 0, so a
      // label 30 wide may hold ink up to column 29, hence the strict comparison.
      int right = -1;
      for (int y = 0; y < ink.Height(); ++y)
        for (int x = 0; x < ink.Width(); ++x)
          if ((ink.View().At(x, y) & 0xFFFFFF) != 0xFFFFFF) right = std::max(right, x);
      EXPECT_LT(right, label->Width());
      delete label;
    }
  }
  delete form;
}

TEST_F(StdControls, AButtonIsTheSystemButtonAndEveryKindOfClickFiresOnClick) {
  auto* form = new TTestForm(App.get());
  auto* panel = new TPanel(form);  // the click reaches the button through its own parent
  panel->SetParent(form);
  panel->SetBounds(0, 0, 200, 100);
  auto* button = new TButton(form);
  button->SetParent(panel);
  button->SetBounds(20, 20, 75, 25);
  button->SetCaption("Kopyala");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  wchar_t className[32] = {};
  GetClassNameW(button->Handle(), className, 32);
  EXPECT_STREQ(className, L"TButton");
  wchar_t text[32] = {};
  GetWindowTextW(button->Handle(), text, 32);
  EXPECT_STREQ(text, L"Kopyala");

  button->Perform(BM_CLICK);
  EXPECT_EQ(clicks, 1);
  const TPoint at = button->ClientToScreen({30, 10});
  MoveMouse(at.X, at.Y);
  LeftDown();
  LeftUp();
  // Mouse input comes through the message queue, so the count is awaited while pumping; BM_CLICK
  // above has its effect before Perform returns.
  EXPECT_TRUE(PumpUntil([&] { return clicks == 2; })) << clicks;
  // A press released elsewhere is no click.
  LeftDown();
  MoveMouse(at.X + 200, at.Y + 200);
  LeftUp();
  // A fixed wait, because a click that must not come gives nothing to wait for.
  Pump(200);
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdControls, AProgressBarKeepsItsPositionInRangeAndSwitchesToMarquee) {
  auto* form = new TTestForm(App.get());
  auto* bar = new TProgressBar(form);
  bar->SetParent(form);
  bar->SetBounds(10, 10, 150, 20);
  bar->SetMax(4000);
  bar->SetPosition(1500);  // before the window exists
  form->Show();
  HWND hwnd = bar->Handle();
  // The control's own default range ends at 100, so the range must reach the new window before the
  // position, or 1500 would be cut down.
  EXPECT_EQ(SendMessageW(hwnd, PBM_GETRANGE, FALSE, 0), 4000);
  EXPECT_EQ(SendMessageW(hwnd, PBM_GETPOS, 0, 0), 1500);
  // Values are clamped to 0..4000: -5 becomes 0 and 4001 becomes 4000. Component and control are
  // both asked, so that they cannot drift apart.
  const struct { int Set, Expected; } positions[] = {{-5, 0}, {4001, 4000}, {2000, 2000}};
  for (const auto& p : positions) {
    bar->SetPosition(p.Set);
    EXPECT_EQ(bar->Position(), p.Expected);
    EXPECT_EQ(SendMessageW(hwnd, PBM_GETPOS, 0, 0), p.Expected);
  }
  bar->SetMax(1000);  // a shorter range takes the position with it
  EXPECT_EQ(bar->Position(), 1000);

  bar->SetMarquee(true);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_STYLE) & PBS_MARQUEE);
  bar->SetMarquee(false);
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_STYLE) & PBS_MARQUEE);
  EXPECT_EQ(SendMessageW(hwnd, PBM_GETPOS, 0, 0), 1000);
}

TEST_F(StdControls, ClipboardTextIsPastedAsUnicode) {
  ASSERT_TRUE(SetClipboardText("https://i.test/ğüş", App->Handle()));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle stays the clipboard's property: it is locked and unlocked here, but not freed.
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FromWide(static_cast<const wchar_t*>(GlobalLock(h))), "https://i.test/ğüş");
  GlobalUnlock(h);
  CloseClipboard();
}

}  // namespace
}  // namespace qv::test
