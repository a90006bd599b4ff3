/*
 * Drives a text object's modal dialog with real keyboard and mouse input and checks what ends up
 * on the object. GetText holds the test's thread until the dialog closes, so the fixture's Edit
 * lets a second thread find the window and run the test's input; other routes in are a timer
 * inside the dialog's loop and the object's own menu. Confirmed text is read back from the object
 * and, in places, from flattened pixels. Input goes to whichever window has the focus, so the
 * steps are spaced by waits.
 */
#include "editor/draw_text_form_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "editor/control_popup_menu_win.h"
#include "editor/draw_objects.h"
#include "editor/text_draw_win.h"
#include "platform/text/paths.h"
#include "platform/ui/timer_win.h"
#include "tests/support/editor_test_support_win.h"
#include "tests/support/test_paths.h"

namespace qv::test {
namespace {

// A null title matches any title. A window that exists but is hidden counts as absent, so callers
// can poll this until the window is really on screen.
HWND VisibleWindow(const wchar_t* className, const wchar_t* title = nullptr) {
  HWND w = FindWindowW(className, title);
  return w && IsWindowVisible(w) ? w : nullptr;
}

// Gives at most 255 characters; the zeroed buffer makes a failed read an empty string.
std::wstring WindowText(HWND w) {
  wchar_t text[256] = {};
  GetWindowTextW(w, text, 256);
  return text;
}

class TextDialog : public TOverlayTest {
 protected:
  // The language manager and code are globals that outlive a test, so they are dropped here for
  // the next one to start without a language.
  void TearDown() override {
    LangManager.reset();
    LangCode.clear();
    TOverlayTest::TearDown();
  }
  TTextDraw* NewText(TPoint at) {
    auto* text = Make<TTextDraw>(0xFF000000, 1);
    // The 1 by 1 size is a placeholder: confirming the dialog replaces it with the measured size
    // of the text.
    text->SetBounds(at.X, at.Y, 1, 1);
    return text;
  }
  // Opens the object's dialog and, on a thread of its own once the dialog has the
  // focus, gives it `input`; a dialog still open 10 s later is closed. False when
  // no dialog appeared.
  bool Edit(TTextDraw* text, const std::function<void(HWND dialog)>& input) {
    // Atomic because the input thread writes it while this thread owns the variable.
    std::atomic<bool> shown = false;
    std::thread keys([&] {
      HWND dialog = nullptr;
      // Polls for up to 5 s (500 times 10 ms), then gives up and leaves the result false.
      for (int i = 0; i < 500 && !(dialog = VisibleWindow(L"TDrawTextForm")); ++i) Sleep(10);
      if (!dialog) return;
      for (int i = 0; i < 200 && GetForegroundWindow() != dialog; ++i) Sleep(10);
      // Set before the input runs, so an input that returns early still counts as a dialog that
      // appeared; the test's own checks must catch the rest.
      shown = true;
      Sleep(150);
      input(dialog);
      for (int i = 0; i < 1000 && IsWindowVisible(dialog); ++i) Sleep(10);
      if (IsWindowVisible(dialog)) PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    // Runs the dialog's loop on this thread and returns when it has closed, which is why the keys
    // need the other thread.
    text->GetText();
    // The thread uses this call's locals by reference, so it has to end before they go.
    keys.join();
    return shown;
  }
  static void KeepWindow(HWND window, const std::string& name) {
    Sleep(200);  // painted
    RECT r;
    GetWindowRect(window, &r);
    TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    KeepScreenshot(shot, name);
  }
  // From the text box: Tab to OK, Enter clicks it.
  static void PressOK() {
    TapKey(VK_TAB);
    // Enter must not arrive before the focus has moved, or it would add a new line to the text.
    Sleep(50);
    TapKey(VK_RETURN);
  }
};

TEST_F(TextDialog, TypedTextWithANewLineBecomesTheObjectsTextAtItsMeasuredSize) {
  auto* text = NewText({30, 40});
  ASSERT_TRUE(Edit(text, [](HWND dialog) {
    TypeChars(L"  Merhaba");
    TapKey(VK_RETURN);  // a new line, not OK
    TypeChars(L"dünya ");
    KeepWindow(dialog, "text_dialog_tr");
    PressOK();
  }));
  // The outer blanks are trimmed, the inner line break is kept as CR LF.
  EXPECT_EQ(text->Text(), "Merhaba\r\ndünya");
  EXPECT_FALSE(text->OnCancelFree);
  EXPECT_EQ(text->Left(), 30);
  // Two lines at an em size of 14 must come out taller than 28 pixels.
  EXPECT_GT(text->Height(), 2 * 14);
  EXPECT_FLOAT_EQ(text->TextEmSize(), 14);
  // Gives a pending release the chance to run, so the next checks prove that a confirmed object
  // stays.
  Pump(50);
  EXPECT_TRUE(Overlay->ContainsControl(text));
  EXPECT_TRUE(text->Visible());
  const TFlat flat = Flatten();
  int dark = 0;
  for (int y = text->Top(); y < text->BoundsRect().Bottom; ++y)
    for (int x = text->Left(); x < text->BoundsRect().Right; ++x)
      dark += Near(flat.At(x, y), 0x000000, 90);
  EXPECT_GT(dark, 40);
}

// Callback for EnumChildWindows: `found` is the address of an HWND, which stays as it was when
// nothing matches. Returning FALSE ends the search at the first match.
BOOL CALLBACK FindRichEdit(HWND hwnd, LPARAM found) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::wstring(name) != L"TRichEdit") return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// Pasting or typing past the text's bound is cut there, before any surface is made.
TEST_F(TextDialog, ThePastedOrTypedTextStopsAtItsBound) {
  auto* text = NewText({30, 40});
  const std::wstring pasted(kMaxTextLength + 2000, L'a');
  int length = 0;
  ASSERT_TRUE(Edit(text, [&](HWND dialog) {
    if (OpenClipboard(dialog)) {
      EmptyClipboard();
      // CF_UNICODETEXT data must end in a null character, hence the one extra.
      const size_t bytes = (pasted.size() + 1) * sizeof(wchar_t);
      HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
      memcpy(GlobalLock(data), pasted.c_str(), bytes);
      GlobalUnlock(data);
      // Once this succeeds the system owns the memory, so it is not freed here.
      SetClipboardData(CF_UNICODETEXT, data);
      CloseClipboard();
    }
    TapKey('V', VK_CONTROL);
    Sleep(300);
    // The box is already full after the paste, so these two must not raise the length.
    TypeChars(L"bb");
    Sleep(100);
    HWND rich = nullptr;
    EnumChildWindows(dialog, FindRichEdit, reinterpret_cast<LPARAM>(&rich));
    length = GetWindowTextLengthW(rich);
    TapKey(VK_ESCAPE);
  }));
  EXPECT_EQ(length, kMaxTextLength);
}

TEST_F(TextDialog, EscapeOnTheFirstDialogDiscardsTheObjectOnceItsCallerHasReturned) {
  auto* text = NewText({30, 40});
  text->DblClick();
  ASSERT_TRUE(Edit(text, [](HWND) {
    TypeChars(L"vazgeçilecek");
    TapKey(VK_ESCAPE);
  }));
  EXPECT_FALSE(text->Visible());
  EXPECT_TRUE(text->ReleasePending());
  EXPECT_TRUE(Overlay->ContainsControl(text));  // not freed under its own caller
  // The release waits for the message loop; until this pump the object is hidden but still in the
  // overlay.
  Pump(50);
  EXPECT_FALSE(Overlay->ContainsControl(text));
  EXPECT_EQ(Overlay->CurrentControl(), nullptr);
}

TEST_F(TextDialog, CancellingALaterDialogKeepsTheText) {
  auto* text = NewText({30, 40});
  ASSERT_TRUE(Edit(text, [](HWND) {
    TypeChars(L"ilk");
    PressOK();
  }));
  const TRect bounds = text->BoundsRect();
  // Alt+F4 closes it too, as a cancel.
  for (const WORD key : {WORD{VK_ESCAPE}, WORD{VK_F4}}) {
    ASSERT_TRUE(Edit(text, [key](HWND) {
      // Typed before the cancel, so a cancel that kept the edit would show in the text.
      TypeChars(L" ikinci");
      TapKey(key, key == VK_F4 ? VK_MENU : 0);
    }));
    EXPECT_EQ(text->Text(), "ilk");
    EXPECT_EQ(text->BoundsRect(), bounds);
    EXPECT_FALSE(text->ReleasePending());
  }
  Pump(50);
  EXPECT_TRUE(Overlay->ContainsControl(text));
}

TEST_F(TextDialog, TheMenusEditCommandReopensTheDialogOnTheText) {
  auto* text = NewText({30, 40});
  text->PopupControl().SetItems(VisibleMenuItems(TEnumDrawingControl::edcText));
  ASSERT_TRUE(Edit(text, [](HWND) {
    TypeChars(L"bir");
    PressOK();
  }));
  // A glyph's pixel takes the right click; the gaps let it through.
  text->UpdateSurface();
  // Scans row by row and stops at the first opaque pixel, turning its place in the surface into
  // overlay coordinates. A negative X means none was found.
  TPoint glyph{-1, -1};
  for (int y = 0; y < text->Height() && glyph.X < 0; ++y)
    for (int x = 0; x < text->Width() && glyph.X < 0; ++x)
      if (IsOpaquePixel(*text, x, y)) glyph = {text->Left() + x, text->Top() + y};
  ASSERT_GE(glyph.X, 0);
  // Set up before the menu runs, because the edit command opens the dialog and does not come back
  // until it is closed.
  TModalInput dialog(L"TDrawTextForm", [&](HWND) {
    // Ctrl+End puts the caret after "bir", so the typed part is appended.
    TapKey(VK_END, VK_CONTROL);
    TypeChars(L" iki");
    PressOK();
  });
  ASSERT_TRUE(RunMenuItem(glyph, 5));  // the edit command, after the colour ones
  EXPECT_EQ(text->Text(), "bir iki");
}

TEST_F(TextDialog, OKWithOnlyBlanksWarnsAndKeepsTheDialogOpen) {
  auto* text = NewText({30, 40});
  std::wstring boxTitle;
  bool openAfterTheBox = false;
  ASSERT_TRUE(Edit(text, [&](HWND dialog) {
    TypeChars(L"   ");
    TapKey(VK_RETURN);
    PressOK();
    HWND box = nullptr;
    // #32770 is the window class of the system's own dialogs, message boxes among them.
    for (int i = 0; i < 300 && !(box = VisibleWindow(L"#32770")); ++i) Sleep(10);
    if (!box) return;
    boxTitle = WindowText(box);
    KeepWindow(box, "text_dialog_missing_input_tr");
    // Answers the box by command, whatever its language or focus.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 300 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
    Sleep(100);
    openAfterTheBox = IsWindowVisible(dialog);
    SetForegroundWindow(dialog);
    TapKey(VK_ESCAPE);
  }));
  EXPECT_EQ(boxTitle, L"Eksik Giriş!");
  EXPECT_TRUE(openAfterTheBox);
  EXPECT_TRUE(text->ReleasePending());  // cancelled in the end
}

TEST_F(TextDialog, TheSizeBoxTakesDigitsOnlyAndBoundsTheSize) {
  // Sizes are held between 8 and 500: an empty box or "0" gives 8 and "99999" gives 500. In "2a0"
  // the letter is dropped, which leaves 20.
  const struct {
    const wchar_t* typed;  // after clearing the box; a letter is dropped
    int size;
  } cases[] = {
      {L"45", 45}, {L"a", 8}, {L"0", 8}, {L"99999", 500}, {L"2a0", 20},
  };
  for (const auto& c : cases) {
    auto* text = NewText({30, 40});
    ASSERT_TRUE(Edit(text, [&c](HWND) {
      TypeChars(L"Aa");
      TapKey(VK_TAB, VK_SHIFT);  // the size box
      for (int i = 0; i < 3; ++i) TapKey(VK_BACK);
      TypeChars(c.typed);
      // PressOK counts its Tab from the text box, so the focus has to go back there first.
      TapKey(VK_TAB);  // the text again
      PressOK();
    }));
    EXPECT_EQ(text->Font().Size(), c.size) << c.typed;
    EXPECT_FLOAT_EQ(text->TextEmSize(), static_cast<float>(c.size)) << c.typed;
  }
}

TEST_F(TextDialog, AnExistingBoldRedTextOpensWithItsStyleAndColour) {
  auto* text = NewText({30, 40});
  TFont font;
  font.SetSize(20);
  font.SetStyle(fsBold);
  font.SetColor(clRed);
  text->ApplyText(font, "kalın", false, clYellow);
  // Makes the cancel below leave the object alone, as for one that was confirmed before.
  text->OnCancelFree = false;
  // Looked at from inside the dialog's own loop, then cancelled there.
  TTimer timer(App.get());
  timer.SetInterval(300);
  bool looked = false;
  timer.SetOnTimer([&](TObject*) {
    TDrawTextForm* form = text->TextForm;
    // A tick that comes before the form is showing does nothing; the next one tries again.
    if (!form || !form->Visible()) return;
    timer.SetEnabled(false);
    looked = true;
    // A style button that is on is not transparent in its normal state, so of the four just bold
    // differs.
    EXPECT_FALSE(form->bold->TransparentNormal());
    EXPECT_TRUE(form->italic->TransparentNormal());
    EXPECT_TRUE(form->underline->TransparentNormal());
    EXPECT_TRUE(form->strikeout->TransparentNormal());
    const TDibSection* swatch = form->ColorImg->Picture().Graphic();
    ASSERT_NE(swatch, nullptr);
    EXPECT_PIXEL_NEAR(swatch->View().At(4, 8), kRed, 0);
    EXPECT_FALSE(form->GetTransparentBase());
    EXPECT_EQ(form->BackgroundColor(), clYellow);
    EXPECT_EQ(form->cbfontsize->Text(), "20");
    EXPECT_EQ(form->GetText(), "kalın");
    // Ends the dialog's loop, which lets the GetText call below return.
    form->BtnCancel->Click();
  });
  timer.SetEnabled(true);
  text->GetText();
  EXPECT_TRUE(looked);
  EXPECT_EQ(text->Text(), "kalın");
}

// Clicks the dialog's control (the thread's view: screen coordinates).
void ClickOn(const TControl* control) {
  const TPoint at = control->ClientToScreen({control->Width() / 2, control->Height() / 2});
  MoveMouse(at.X, at.Y);
  Sleep(100);
  LeftDown();
  LeftUp();
}

// Waits for the colour picker, types a colour into its hexadecimal field and
// confirms it.
bool PickHexColour(const wchar_t* hex) {
  HWND picker = nullptr;
  for (int i = 0; i < 300 && !(picker = VisibleWindow(L"TColorForm")); ++i) Sleep(10);
  for (int i = 0; i < 200 && picker && GetForegroundWindow() != picker; ++i) Sleep(10);
  if (!picker) return false;
  Sleep(150);
  for (int i = 0; i < 3; ++i) TapKey(VK_TAB);  // R, G, B, then the hexadecimal field
  TypeChars(hex);
  TapKey(VK_RETURN);
  for (int i = 0; i < 300 && IsWindowVisible(picker); ++i) Sleep(10);
  // Says that the picker appeared, not that it took the colour; the caller checks the colour on
  // the object.
  return true;
}

TEST_F(TextDialog, TheTextAndBackgroundColoursComeFromThePicker) {
  auto* text = NewText({30, 40});
  TDrawTextForm* form = nullptr;
  bool textColour = false, backColour = false;
  TTimer find(App.get());
  find.SetInterval(20);
  // The form pointer is fetched on the dialog's own thread by this timer; the input thread waits
  // up to 1 s for it.
  find.SetOnTimer([&](TObject*) { form = text->TextForm; });
  find.SetEnabled(true);
  ASSERT_TRUE(Edit(text, [&](HWND dialog) {
    for (int i = 0; i < 100 && !form; ++i) Sleep(10);
    if (!form) return;
    ClickOn(form->ColorSel);
    textColour = PickHexColour(L"C81E1E");
    SetForegroundWindow(dialog);
    ClickOn(form->background);  // its menu: the opaque choice
    Sleep(300);
    PressKeys({VK_DOWN, VK_DOWN, VK_RETURN});
    Sleep(200);
    ClickOn(form->ColorBase);  // the same menu: the background colour
    Sleep(300);
    PressKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    backColour = PickHexColour(L"1E3CC8");
    SetForegroundWindow(dialog);
    Sleep(100);
    // Puts the focus back in the text, where both the typing and PressOK's Tab must start.
    ClickOn(form->Rich);
    TypeChars(L"WWWW");
    KeepWindow(dialog, "text_dialog_colours");
    PressOK();
  }));
  find.SetEnabled(false);
  ASSERT_TRUE(textColour);
  ASSERT_TRUE(backColour);
  // TColor holds blue in the high byte, so the typed C81E1E reads 1E1EC8 here, and 1E3CC8 reads
  // C83C1E below.
  EXPECT_EQ(text->Font().Color(), TColor{0x1E1EC8});
  EXPECT_FALSE(text->TransparentBase);
  EXPECT_EQ(text->BackColor, TColor{0xC83C1E});
  const TFlat flat = Flatten();
  Keep(flat, "text_dialog_colours_result");
  EXPECT_PIXEL_NEAR(flat.At(text->Left() + 1, text->Top() + 1), 0x1E3CC8, 10);
  int red = 0;
  // The middle row crosses the strokes of the W's, so several pixels of the text colour must turn
  // up.
  for (int x = text->Left(); x < text->BoundsRect().Right; ++x)
    red += Near(flat.At(x, text->Top() + text->Height() / 2), 0xC81E1E, 40);
  EXPECT_GT(red, 4);
}

TEST_F(TextDialog, InEnglish) {
  LangCode = "EN";
  LangManager =
      std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
  ASSERT_TRUE(LoadMessageTexts(*LangManager));
  auto* text = NewText({30, 40});
  std::wstring ok, boxTitle, title;
  ASSERT_TRUE(Edit(text, [&](HWND dialog) {
    title = WindowText(dialog);
    TypeChars(L"Hello");
    TapKey(VK_RETURN);
    TypeChars(L"world");
    KeepWindow(dialog, "text_dialog_en");
    // "Hello", the line break and "world" take 11 presses; the twelfth is spare. The empty text
    // then makes OK warn.
    for (int i = 0; i < 12; ++i) TapKey(VK_BACK);
    PressOK();
    HWND box = nullptr;
    for (int i = 0; i < 300 && !(box = VisibleWindow(L"#32770")); ++i) Sleep(10);
    if (!box) return;
    boxTitle = WindowText(box);
    KeepWindow(box, "text_dialog_missing_input_en");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    Sleep(200);
    SetForegroundWindow(dialog);
    TapKey(VK_ESCAPE);
  }));
  EXPECT_EQ(title, L"Text Entry");
  EXPECT_EQ(boxTitle, L"Missing Input!");
  // The other tests expect the Turkish texts.
  LangCode = "TR";
  // TearDown drops the manager but does not restore the loaded message texts, so they are loaded
  // again in Turkish here.
  LangManager->SetLangCode(LangCode);
  LoadMessageTexts(*LangManager);
}

}  // namespace
}  // namespace qv::test
