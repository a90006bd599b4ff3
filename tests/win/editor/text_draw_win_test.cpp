/*
 * Checks text objects on the editor's overlay by what they measure and by what they paint. A test
 * makes an object through the fixture's helper, flattens the overlay into one picture and probes
 * pixels of it inside the object's bounds. Hit tests and stored text are compared as well. The
 * last test drives the real dialog from a second thread, because the call that opens it occupies
 * the test's own thread until the dialog closes.
 */
#include "editor/text_draw_win.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

#include "editor/rectangle_draw_win.h"
#include "tests/support/editor_test_support_win.h"

namespace qv::test {
namespace {

class TextDraw : public TOverlayTest {
 protected:
  TTextDraw* Text(TPoint at, std::string_view text, int size, TColor color, TFontStyles style = 0,
                  bool transparent = true, TColor back = clBlack) {
    auto* object = Make<TTextDraw>(0xFF000000, 1);
    // The 1 x 1 size is only a placeholder: ApplyText measures the text and sets the real extent,
    // keeping this corner.
    object->SetBounds(at.X, at.Y, 1, 1);
    TFont font;
    font.SetName("Tahoma");
    font.SetSize(size);
    font.SetColor(color);
    font.SetStyle(style);
    object->ApplyText(font, text, transparent, back);
    return object;
  }
  // The rows of the flattened picture, inside `box`, that hold a pixel far from white.
  static int InkedRows(const TFlat& flat, TRect box) {
    // Gives the span from the first to the last inked row, so blank rows between them count too:
    // ink in rows 25 and 34 alone gives 10. No ink gives 0.
    int first = -1, last = -1;
    for (int y = box.Top; y < box.Bottom; ++y)
      for (int x = box.Left; x < box.Right; ++x)
        if (!Near(flat.At(x, y), kWhite, 100)) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return first < 0 ? 0 : last - first + 1;
  }
};

TEST_F(TextDraw, TheFontSizeIsAnEmHeightInPixelsAndTheObjectTakesTheTextsSize) {
  auto* small = Text({20, 20}, "HHHH", 14, clRed);
  auto* large = Text({20, 120}, "HHHH", 45, clBlue);
  EXPECT_FLOAT_EQ(small->TextEmSize(), 14);
  EXPECT_FLOAT_EQ(large->TextEmSize(), 45);
  EXPECT_EQ(small->Left(), 20);
  EXPECT_EQ(small->Top(), 20);
  // The measured extent: about one line of the em size, not of 14 points (18.7 px).
  EXPECT_GE(small->Height(), 14);
  EXPECT_LE(small->Height(), 20);
  // 45 / 14 is about 3.2, so the same four letters must come out more than three times as wide.
  EXPECT_GT(large->Width(), 3 * small->Width());
  const TFlat flat = Flatten();
  Keep(flat, "text_objects");
  // Tahoma's capitals are 0.73 em high: 10 pixels at 14 px, 13.6 at 14 pt.
  EXPECT_NEAR(InkedRows(flat, small->BoundsRect()), 10, 1);
  EXPECT_NEAR(InkedRows(flat, large->BoundsRect()), 33, 2);
  int red = 0;
  // Half-way down, the row crosses the eight stems of the four H's, so a painted text leaves more
  // than 4 reddish pixels.
  for (int x = small->Left(); x < small->BoundsRect().Right; ++x)
    red += Near(flat.At(x, small->Top() + small->Height() / 2), kRed, 60);
  EXPECT_GT(red, 4);
}

TEST_F(TextDraw, BlanksAndLineBreaksAtTheEndsAreNotStored) {
  auto* text = Text({20, 20}, " \t Merhaba dünya\r\n \r\n", 14, clBlack);
  EXPECT_EQ(text->Text(), "Merhaba dünya");
  auto* lines = Text({20, 60}, "iki\r\nsatır", 14, clBlack);
  EXPECT_EQ(lines->Text(), "iki\r\nsatır");
  EXPECT_GT(lines->Height(), 2 * 14);
}

TEST_F(TextDraw, AnOpaqueBackgroundFillsTheBoundsAndATransparentOneLetsPressesThrough) {
  auto* below =
      Shape<TRectangleDraw>(TRect::Bounds(10, 10, 300, 200), 0xFF00C000, TDrawMode::dmFill);
  auto* clear = Text({20, 20}, "I  I", 30, clRed);
  auto* opaque = Text({20, 100}, "I  I", 30, clRed, 0, false, clBlue);
  const TFlat flat = Flatten();
  Keep(flat, "text_backgrounds");
  // The middle falls in the gap between the two I's, where only the background shows. It serves
  // both objects, as they share text, size and left edge.
  const int middleX = clear->Left() + clear->Width() / 2;
  EXPECT_PIXEL_NEAR(flat.At(middleX, clear->Top() + clear->Height() / 2), kGreen, 20);
  EXPECT_PIXEL_NEAR(flat.At(middleX, opaque->Top() + opaque->Height() / 2), kBlue, 20);
  clear->UpdateSurface();
  opaque->UpdateSurface();
  below->UpdateSurface();
  EXPECT_EQ(Overlay->ControlAtPos({middleX, clear->Top() + clear->Height() / 2}), below);
  EXPECT_EQ(Overlay->ControlAtPos({middleX, opaque->Top() + opaque->Height() / 2}), opaque);
}

// Returning FALSE ends the enumeration at the first match. Without a match the caller's handle
// stays as it was, so it must start as null. The search is case-sensitive, hence two spellings.
BOOL CALLBACK FindRichEdit(HWND hwnd, LPARAM data) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (std::wstring_view(cls).find(L"RICHEDIT") != std::wstring_view::npos ||
      std::wstring_view(cls).find(L"RichEdit") != std::wstring_view::npos) {
    *reinterpret_cast<HWND*>(data) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Two thousand lines do not fit any surface: the dialog refuses them with a message
// and stays, and the text being edited keeps its words, place and pixels.
TEST_F(TextDraw, ATextTooLargeForItsSurfaceIsRefusedAndTheEditedTextStays) {
  auto* text = Text({20, 20}, "Merhaba", 30, clRed);
  text->OnCancelFree = false;  // as after its first dialog: this one edits it
  const TRect before = text->BoundsRect();
  std::wstring huge;
  // At 30 pixels an em, 2000 lines need some 60000 pixels of height.
  for (int i = 0; i < 2000; ++i) huge += L"HHHH\r\n";
  bool warned = false;
  std::thread user([&] {
    HWND form = nullptr;
    for (int i = 0; i < 500 && !(form = FindWindowW(L"TDrawTextForm", nullptr)); ++i) Sleep(10);
    if (!form) return;
    Sleep(200);
    HWND rich = nullptr;
    EnumChildWindows(form, FindRichEdit, reinterpret_cast<LPARAM>(&rich));
    // SendMessageW returns only once the control has handled the text, so the keys that follow
    // find it in place.
    SendMessageW(rich, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(huge.c_str()));
    const DWORD process = GetCurrentProcessId();
    // Walks the top-level windows from the top of the Z order. #32770 is the system's dialog
    // class, which message boxes use; the process check leaves out those of other programs.
    auto messageBox = [&]() -> HWND {
      for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == process && std::wstring_view(cls) == L"#32770" && IsWindowVisible(w)) return w;
      }
      return nullptr;
    };
    SetForegroundWindow(form);
    TapKey(VK_TAB);  // from the text to OK
    Sleep(50);
    TapKey(VK_RETURN);
    HWND box = nullptr;
    for (int i = 0; i < 300 && !(box = messageBox()); ++i) Sleep(10);
    warned = box != nullptr;
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
    Sleep(300);
    // Still open: the user gives up.
    if (IsWindowVisible(form)) PostMessageW(form, WM_CLOSE, 0, 0);
  });
  // Blocks until the dialog closes, so the user thread has to be running already. Joining it
  // afterwards makes `warned` final before it is read and keeps the captured locals alive long
  // enough.
  text->GetText();
  user.join();
  EXPECT_TRUE(warned) << "no message";
  EXPECT_TRUE(text->Text() == "Merhaba") << text->Text().size() << " characters";
  EXPECT_EQ(text->BoundsRect(), before);
  const TFlat flat = Flatten();
  int red = 0;
  for (int x = before.Left; x < before.Right; ++x)
    red += Near(flat.At(x, before.Top + before.Height() / 2), kRed, 60);
  EXPECT_GT(red, 4) << "the edited text vanished";
  // Straight from a dialog's result: refused, nothing changes.
  TFont font;
  font.SetName("Tahoma");
  font.SetSize(30);
  // Copying wide characters into bytes loses nothing here, since the text is plain ASCII.
  EXPECT_FALSE(text->ApplyText(font, std::string(huge.begin(), huge.end()), true, clBlack));
  EXPECT_TRUE(text->Text() == "Merhaba") << text->Text().size() << " characters";
  EXPECT_EQ(text->BoundsRect(), before);
}

}  // namespace
}  // namespace qv::test
