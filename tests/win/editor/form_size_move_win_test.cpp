/*
 * Drives the size and position dialog with key and mouse input and checks what it leaves behind:
 * the result form, the global SizeMoveApplied flag, the warning box and the captions. The fixture
 * fixes the capture area, on which the dialog's limits depend, and makes a dialog before each
 * test. Modal tests hand their input to Run, which starts the driver and then blocks in ShowModal,
 * so that input must end by closing the dialog. The last test uses no dialog and checks the
 * registered drag-copy cursor's hot spot, pixels and lifetime.
 */
#include "editor/form_size_move_win.h"

#include <gtest/gtest.h>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "platform/text/paths.h"
#include "platform/text/wide_win.h"
#include "platform/ui/screen_cursors_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Grabs the window's rectangle from the screen, frame included, so anything lying over the window
// appears in the shot too.
void KeepWindowShot(HWND window, const std::string& name) {
  RECT r{};
  GetWindowRect(window, &r);
  TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  KeepScreenshot(shot, name);
}

// A message box may hold its icon in a Static as well, so the longest text wins. Returning TRUE
// keeps the enumeration going through the remaining children.
BOOL CALLBACK KeepLongestStatic(HWND child, LPARAM data) {
  wchar_t text[512] = {}, className[16] = {};
  GetClassNameW(child, className, 16);
  GetWindowTextW(child, text, 512);
  auto* found = reinterpret_cast<std::wstring*>(data);
  if (std::wstring(className) == L"Static" && wcslen(text) > found->size()) *found = text;
  return TRUE;
}

// The warning box over the dialog, once it shows: its caption and message.
struct TWarning {
  std::wstring Caption, Text;
};
// Polls for about five seconds and returns empty strings if no box shows, so the caller's text
// checks fail instead of hanging. It sleeps without pumping messages, so the dialog's own thread
// must stay free to run the box.
TWarning WaitForWarning(HWND dialog, const std::string& shot = {}) {
  for (int i = 0; i < 500; ++i) {
    HWND box = FindWindowW(L"#32770", nullptr);
    // The class name is shared by all standard dialogs; the owner test ties the box to this
    // dialog.
    if (box && GetWindow(box, GW_OWNER) == dialog && IsWindowVisible(box)) {
      Sleep(200);
      TWarning w;
      wchar_t text[512] = {};
      GetWindowTextW(box, text, 512);
      w.Caption = text;
      EnumChildWindows(box, KeepLongestStatic, reinterpret_cast<LPARAM>(&w.Text));
      if (!shot.empty()) KeepWindowShot(box, shot);
      // Posting does not wait for the box to react. The loop below gives it up to two seconds to
      // vanish, so that the caller's next keys reach the dialog.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      for (int j = 0; j < 200 && IsWindow(box); ++j) Sleep(10);
      Sleep(100);
      return w;
    }
    Sleep(10);
  }
  return {};
}

class FormSizeMove : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    SavedWidth = CaptureAreaWidth;
    SavedHeight = CaptureAreaHeight;
    // A fixed area makes the expected limits independent of the real display.
    CaptureAreaWidth = 1920;
    CaptureAreaHeight = 1080;
    SizeMoveApplied = true;  // what a previous run may have left
    Form = new TFormSizeMove(App.get());
    Form->SetBounds(300, 200, Form->Width(), Form->Height());
  }
  void TearDown() override {
    CaptureAreaWidth = SavedWidth;
    CaptureAreaHeight = SavedHeight;
    // Language and message texts are global; without this reset, a test that called English would
    // leave its texts to the next one.
    LangManager.reset();
    LangCode.clear();
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    TUiTest::TearDown();
  }
  // Replaces the message texts at once. A dialog takes its captions from the language in force
  // when it is made, so call this first if captions matter.
  void English() {
    LangCode = "EN";
    LangManager = std::make_unique<TLangManager>(
        Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
    ASSERT_TRUE(LoadMessageTexts(*LangManager));
  }
  TModalResult Run(const std::function<void(HWND)>& input) {
    // The driver must exist before ShowModal, which returns only when the dialog closes.
    TModalInput driver(Form->Handle(), [&] { input(Form->Handle()); });
    return Form->ShowModal();
  }
  int32_t SavedWidth = 0, SavedHeight = 0;
  TFormSizeMove* Form = nullptr;
};

TEST_F(FormSizeMove, EnterAppliesValuesThatFitAndEscapeCancels) {
  EXPECT_FALSE(SizeMoveApplied);  // cleared when the dialog is made
  Form->SetValues(100, 50, 800, 600);
  Run([](HWND) {
    TapKey(VK_TAB);  // past the left position
    TapKey(VK_TAB);
    TypeChars(L"640");  // the width, typed over the selected text
    TapKey(VK_RETURN);
  });
  EXPECT_TRUE(SizeMoveApplied);
  EXPECT_EQ(Form->ResultForm(), (TResultForm{100, 50, 640, 600}));

  // One dialog per use, as the main form makes them.
  delete Form;
  Form = new TFormSizeMove(App.get());
  Form->SetValues(100, 50, 800, 600);
  // Non-zero values beforehand show that Escape clears the result rather than leaving it
  // untouched.
  Form->SetResultForm({1, 2, 3, 4});
  Run([](HWND) { TapKey(VK_ESCAPE); });
  EXPECT_FALSE(SizeMoveApplied);
  EXPECT_EQ(Form->ResultForm(), TResultForm{});
}

TEST_F(FormSizeMove, AFailedApplyWarnsKeepsTheDialogOpenAndNoOtherCloseAppliesIt) {
  // 1800 + 200 = 2000 exceeds the width of 1920, so the largest left position is 1920 - 200 =
  // 1720. The height fits, so just one rule fails.
  Form->SetValues(1800, 0, 200, 100);
  TWarning warning;
  bool stillOpen = false;
  Run([&](HWND dialog) {
    TapKey(VK_RETURN);
    warning = WaitForWarning(dialog, "form_size_move_warning_tr");
    // Read before the closing keys, since the dialog is gone once Run returns.
    stillOpen = IsWindowVisible(dialog);
    TapKey(VK_F4, VK_MENU);  // closed neither by Apply nor by Cancel
  });
  EXPECT_EQ(warning.Caption, L"Uyarı!");
  EXPECT_EQ(warning.Text,
            L"Sol Konum ekran dışına çıktı. Girilen genişliğe göre en fazla 1720 px girilebilir.");
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(SizeMoveApplied);
  EXPECT_EQ(Form->ResultForm(), TResultForm{});
}

TEST_F(FormSizeMove, PositionsOnAnotherMonitorOfTheCaptureAreaAreAccepted) {
  CaptureAreaWidth = 3840;  // two monitors side by side
  // The right edge is 2500 + 800 = 3300: past a single 1920-pixel monitor but within 3840.
  Form->SetValues(2500, 100, 800, 600);
  Run([](HWND) { TapKey(VK_RETURN); });
  EXPECT_TRUE(SizeMoveApplied);
  EXPECT_EQ(Form->ResultForm(), (TResultForm{2500, 100, 800, 600}));
}

TEST_F(FormSizeMove, AllFailedRulesShowInOneBoxInTheLanguageOfTheMessageTexts) {
  English();
  // Position 0, 0 is valid, so only the width and height rules fail, giving two lines in one box.
  Form->SetValues(0, 0, 0, 0);
  TWarning warning;
  Run([&](HWND dialog) {
    TapKey(VK_RETURN);
    warning = WaitForWarning(dialog, "form_size_move_warning_en");
    // The failed apply left the dialog open; without Escape, ShowModal would not return.
    TapKey(VK_ESCAPE);
  });
  EXPECT_EQ(warning.Caption, L"Warning!");
  EXPECT_EQ(warning.Text,
            L"Width must be greater than zero (0).\r\nHeight must be greater than "
            L"zero (0).");
  EXPECT_FALSE(SizeMoveApplied);
}

TEST_F(FormSizeMove, AClearButtonEmptiesItsFieldAndPutsTheCaretThere) {
  Form->SetValues(1, 2, 3, 4);
  Form->Show();
  SetForegroundWindow(Form->Handle());
  Pump(150);
  auto* clear = dynamic_cast<TControl*>(Form->FindComponent("Clear3"));
  ASSERT_NE(clear, nullptr);
  // The button's position is relative to its panel, while the mouse needs screen coordinates.
  const TPoint at = Form->PanelSize->ClientToScreen({clear->Left() + 14, clear->Top() + 15});
  MoveMouse(at.X, at.Y);
  Pump(50);
  LeftDown();
  LeftUp();
  EXPECT_TRUE(PumpUntil([&] { return Form->EditW->Text().empty(); }));
  EXPECT_EQ(GetFocus(), Form->EditW->Handle());
  EXPECT_EQ(Form->EditH->Text(), "4");
  TypeChars(L"7x");  // four digits at most, digits only
  // The field already holds 7, so three of these five digits fit and the text becomes 7777.
  TypeChars(L"77777");
  Pump(100);
  EXPECT_EQ(Form->EditW->Text(), "7777");
}

TEST_F(FormSizeMove, EachModeShowsItsPanelsInTurkishAndEnglish) {
  struct TCase {
    const char* Shot;
    TFormShowMode Mode;
    bool English;
  };
  // The English case comes last because English stays in force until TearDown.
  const TCase cases[] = {
      {"form_size_move_full_tr", TFormShowMode::fsmFull, false},
      {"form_size_move_size_tr", TFormShowMode::fsmSize, false},
      {"form_size_move_xy_tr", TFormShowMode::fsmXY, false},
      {"form_size_move_full_en", TFormShowMode::fsmFull, true},
  };
  for (const TCase& c : cases) {
    if (c.English) English();
    auto* form = new TFormSizeMove(App.get());
    form->SetBounds(300, 200, form->Width(), form->Height());
    form->SetShowMode(c.Mode);
    form->SetValues(10, 20, 640, 480);
    form->Show();
    Pump(200);
    KeepWindowShot(form->Handle(), c.Shot);
    EXPECT_EQ(form->PanelXY->Visible(), c.Mode != TFormShowMode::fsmSize) << c.Shot;
    EXPECT_EQ(form->PanelSize->Visible(), c.Mode != TFormShowMode::fsmXY) << c.Shot;
    // A lone panel's expected top depends on the system's caption height, so it is computed here
    // instead of written as a constant.
    const int lone = SinglePanelTop(281, GetSystemMetrics(SM_CYCAPTION), 0, 43, 52);
    if (c.Mode == TFormShowMode::fsmSize) {
      EXPECT_EQ(form->PanelSize->Top(), lone);
    } else if (c.Mode == TFormShowMode::fsmXY) {
      EXPECT_EQ(form->PanelXY->Top(), lone);
    }
    EXPECT_EQ(form->ApplyBtn->Caption(), c.English ? "Apply" : "Uygula") << c.Shot;
    EXPECT_EQ(form->LeftPos->Caption(), c.English ? "Left" : "Sol Konum") << c.Shot;
    const std::wstring title = c.English ? L"Set Size / Position" : L"Boyut / Konum Ayarla";
    EXPECT_EQ(ToWide(form->LblCaption->Caption()), title) << c.Shot;
    wchar_t windowTitle[128] = {};
    GetWindowTextW(form->Handle(), windowTitle, 128);
    EXPECT_EQ(windowTitle, title) << c.Shot;
    delete form;
  }
}

// The module registered the program's drag-copy cursor before the tests began: a
// cursor with its hot spot on the arrow's tip, which the system shows; the module's
// end removes and destroys it.
TEST(DragCopyCursor, TheProgramsCursorIsRegisteredAtStartAndDestroyedAtTheEnd) {
  const HCURSOR cursor = ScreenCursor(kDragCopyCursorIndex);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(ScreenCursor(kDragCopyCursorIndex + 1), nullptr);
  ICONINFO info{};
  // GetIconInfo hands over copies of both bitmaps, which the caller must delete.
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  EXPECT_EQ(info.yHotspot, 1u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // Drawn over blue: a white arrow, and the plus's black middle in its box.
  TDibSection picture(32, 32);
  {
    TMemoryDC dc(nullptr);
    TSelectObject select(dc.Get(), picture.Handle());
    TBrushHandle blue(CreateSolidBrush(RGB(0, 0, 255)));
    const RECT all{0, 0, 32, 32};
    // The blue shows through wherever the cursor is transparent, as the check at (30, 2) expects.
    FillRect(dc.Get(), &all, blue.Get());
    ASSERT_TRUE(DrawIconEx(dc.Get(), 0, 0, cursor, 32, 32, 0, nullptr, DI_NORMAL));
    // GDI may batch drawing calls; flushing completes them before the bitmap's memory is read
    // directly.
    GdiFlush();
  }
  EXPECT_PIXEL_NEAR(picture.View().At(4, 12), 0xFFFFFFu, 40);
  EXPECT_PIXEL_NEAR(picture.View().At(23, 25), 0x000000u, 40);
  EXPECT_PIXEL_NEAR(picture.View().At(30, 2), 0x0000FFu, 10);

  FreeDragCopyCursor();
  EXPECT_EQ(ScreenCursor(kDragCopyCursorIndex), nullptr);
  FreeDragCopyCursor();  // twice does no harm
  // The registration is shared by the whole process, so it is put back for whatever runs
  // afterwards.
  InstallDragCopyCursor();
  EXPECT_NE(ScreenCursor(kDragCopyCursorIndex), nullptr);
}

}  // namespace
}  // namespace qv::test
