/*
 * Runs the colour selector's modal picker with simulated keys and checks what Execute returns,
 * which colour remains and which texts the window shows. Execute blocks until the picker closes,
 * so the keys and window checks are handed to a TModalInput beforehand, which runs them on the
 * open window. Helper functions read the window's title and button captions through the Windows
 * API.
 */
#include "widgets/qz_color_selector_win.h"

#include <gtest/gtest.h>

#include "tests/support/ui_test_support_win.h"
#include "widgets/color_form_win.h"

namespace qv::test {
namespace {

// Called once for each child window; data carries the address of the caller's vector, which stays
// alive because EnumChildWindows returns only after the last call. Texts longer than 63 characters
// are cut to fit the buffer.
BOOL CALLBACK AddButtonText(HWND child, LPARAM data) {
  wchar_t text[64] = {}, className[16] = {};
  GetClassNameW(child, className, 16);
  GetWindowTextW(child, text, 64);
  // The window class tells buttons from edit fields and other children that also have text.
  if (std::wstring(className) == L"TButton")
    reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(text);
  // TRUE asks for the next child; FALSE would end the listing early.
  return TRUE;
}

// The captions of a window's buttons, in the order they were made.
std::vector<std::wstring> ButtonTexts(HWND window) {
  std::vector<std::wstring> texts;
  EnumChildWindows(window, AddButtonText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

std::wstring WindowTitle(HWND window) {
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

void KeepWindowShot(HWND window, const std::string& name) {
  RECT r{};
  // The rectangle is in screen coordinates and includes the title bar, so it can be passed
  // straight to the grab.
  GetWindowRect(window, &r);
  TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  KeepScreenshot(shot, name);
}

using ColorSelector = TUiTest;

// The picker opens on the old colour: OK untouched keeps it.
TEST_F(ColorSelector, ExecuteTellsWhetherTheUserConfirmedAndWhichColourHePicked) {
  struct TCase {
    const char* Name;
    std::function<void()> Input;
    bool Confirmed;
    TColor Color;
  };
  // Expected colours keep red in the low byte, so the typed 1A2B3C is 0x3C2B1A. In the last case
  // the picker is cancelled but Color still reports the edited 0x0009FF, so a caller has to go by
  // Execute's result before using it.
  const TCase cases[] = {
      {"enter, untouched", [] { TapKey(VK_RETURN); }, true, clRed},
      {"escape", [] { TapKey(VK_ESCAPE); }, false, clRed},
      {"alt+f4", [] { TapKey(VK_F4, VK_MENU); }, false, clRed},
      {"hex typed, enter",
       [] {
         for (int i = 0; i < 3; ++i) TapKey(VK_TAB);  // R, G, B, then the hexadecimal field
         TypeChars(L"1A2B3C");
         TapKey(VK_RETURN);
       },
       true, 0x3C2B1A},
      {"green typed, escape",
       [] {
         TapKey(VK_TAB);
         TypeChars(L"9");
         TapKey(VK_ESCAPE);
       },
       false, 0x0009FF},
  };
  for (const TCase& c : cases) {
    // A new selector for each case, so no colour carries over from the one before.
    TQzColorSelector selector(App.get());
    selector.SetOldColor(clRed);
    TModalInput input(L"TColorForm", [&](HWND) { c.Input(); });
    EXPECT_EQ(selector.Execute(), c.Confirmed) << c.Name;
    EXPECT_EQ(selector.Color(), c.Color) << c.Name;
    // The pointer is null again after Execute, whether the user confirmed or cancelled.
    EXPECT_EQ(selector.ColorSelector, nullptr);
  }
}

TEST_F(ColorSelector, ShowsTheTextsItIsGivenOrItsOwnTurkishOnes) {
  TColorLang english{"OK", "Cancel", "Classic Picker", "New", "Old", "Select a Colour"};
  struct TCase {
    const char* Shot;
    bool NativeLang;
    TColorLang Texts;
    std::wstring Title;
    std::vector<std::wstring> Buttons;
  };
  const TCase cases[] = {
      {"color_form_en", false, english, L"Select a Colour", {L"OK", L"Cancel", L"Classic Picker"}},
      {"color_form_tr", true, english, L"Renk Seçin", {L"Tamam", L"Vazgeç", L"Klasik Seçici"}},
      // Texts not loaded yet: the picker keeps its own.
      {"color_form_blank", false, {}, L"Renk Seçin", {L"Tamam", L"Vazgeç", L"Klasik Seçici"}},
  };
  for (const TCase& c : cases) {
    TQzColorSelector selector(App.get());
    // The native texts win over given ones: the second case passes the English set too and still
    // expects Turkish.
    selector.SetNativeLang(c.NativeLang);
    selector.SetLangValues(c.Texts);
    selector.SetOldColor(0x00A0FF);
    std::wstring title;
    std::vector<std::wstring> texts;
    {
      // Title and captions have to be read in here, as the window exists only while Execute runs.
      // The escape comes last because it closes the window and lets Execute return.
      TModalInput input(L"TColorForm", [&](HWND window) {
        title = WindowTitle(window);
        texts = ButtonTexts(window);
        KeepWindowShot(window, c.Shot);
        TapKey(VK_ESCAPE);
      });
      selector.Execute();
    }
    EXPECT_EQ(title, c.Title) << c.Shot;
    EXPECT_EQ(texts, c.Buttons) << c.Shot;
  }
}

}  // namespace
}  // namespace qv::test
