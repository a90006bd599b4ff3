/*
 * Operates the colour picker form as a user would, with typed keys, clicks and drags, and checks
 * that the RGB fields, the hexadecimal field, the panel and the swatch agree on one colour. The
 * fixture shows the form without a border at a fixed place, so that control positions translate
 * directly to screen points. Each input is followed by a Pump before the fields or pixels are
 * read. Form colours keep red in the low byte while screen pixels keep blue there, so the two are
 * converted before they are compared.
 */
#include "widgets/color_form_win.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Red goes into the lowest byte and blue into the third: Rgb(26, 43, 60) is 0x3C2B1A.
constexpr TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r | g << 8 | b << 16);
}
// A colour as a screen grab's pixel.
uint32_t GrabPixel(TColor c) {
  // Red and blue change places and green stays, so 0x3C2B1A becomes 0x1A2B3C. The alpha byte is
  // left at 0.
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

class ColorForm : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    Form = new TColorForm(App.get());
    Form->BorderStyle = TFormBorderStyle::bsNone;  // the same client area at a known place
    Form->SetBounds(300, 200, 476, 296);
    Form->SetOldColor(clRed);
    Form->Show();
    // The typing helper is given no window, so the form has to be in front to receive the keys.
    SetForegroundWindow(Form->Handle());
    Pump(150);
  }
  std::vector<std::string> Fields() const {
    return {Form->R->Text(), Form->G->Text(), Form->B->Text(), Form->hexval->Text()};
  }
  // Replaces a field's text by typing.
  void TypeInto(TEdit* edit, std::wstring_view text) {
    edit->SetFocus();
    // The range 0 to -1 selects the whole text, so the first typed character replaces it.
    SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
    TypeChars(text);
    Pump(150);
  }
  // Adds the control's own position to the form's origin, so it is right only for controls placed
  // directly on the form.
  TPoint OnScreen(TControl* c, int x, int y) const {
    return Form->ClientToScreen({c->Left() + x, c->Top() + y});
  }
  TColorForm* Form = nullptr;
};

TEST_F(ColorForm, OpensOnThePanelsStartColourWithTheOldColourInTheSwatchsLowerHalf) {
  const TColor start = TColorForm::StartColor;
  EXPECT_EQ(Form->SelectedColor(), start);
  EXPECT_EQ(Fields(), std::vector<std::string>({"0", "120", "215", "0078D7"}));
  EXPECT_FALSE(Form->IsExecute());
  const TPoint swatch = OnScreen(Form->OldNewColor, 0, 0);
  // The swatch is grabbed 78 pixels high; row 15 lies in the upper half with the new colour and
  // row 60 in the lower half with the old one.
  TDibSection shot = GrabScreen(swatch.X, swatch.Y, 68, 78);
  EXPECT_PIXEL_NEAR(shot.View().At(34, 15), GrabPixel(start), 2);
  EXPECT_PIXEL_NEAR(shot.View().At(34, 60), GrabPixel(clRed), 2);
  KeepScreenshot(shot, "color_form_swatch");
}

TEST_F(ColorForm, TypedRgbAndHexFieldsKeepEachOtherAndThePanelInStep) {
  TypeInto(Form->R, L"300");  // over 255: the field becomes 255
  EXPECT_EQ(Fields(), std::vector<std::string>({"255", "120", "215", "FF78D7"}));
  EXPECT_EQ(Form->SelectedColor(), Rgb(255, 120, 215));

  // The pairs are read as red, green and blue: 1A is 26, 2B is 43 and 3C is 60.
  TypeInto(Form->hexval, L"1A2B3C");
  EXPECT_EQ(Fields(), std::vector<std::string>({"26", "43", "60", "1A2B3C"}));
  EXPECT_EQ(Form->SelectedColor(), Rgb(26, 43, 60));
  EXPECT_EQ(Form->ColorBox->FullColor(), Rgb(26, 43, 60));
  const TPoint swatch = OnScreen(Form->OldNewColor, 34, 15);
  Pump(50);
  EXPECT_PIXEL_NEAR(GrabScreen(swatch.X, swatch.Y, 1, 1).View().At(0, 0),
                    GrabPixel(Rgb(26, 43, 60)), 2);

  // The RGB fields show the colour as it was understood, while the hexadecimal field keeps what
  // was typed and is not rewritten under the user's hands.
  TypeInto(Form->hexval, L"ZZ0000");  // an invalid pair reads as 0
  EXPECT_EQ(Fields(), std::vector<std::string>({"0", "0", "0", "ZZ0000"}));

  // The letter is dropped and 7 remains. This change comes from another field, so it also replaces
  // the ZZ0000 left in the hexadecimal one.
  TypeInto(Form->G, L"7b");  // digits only
  EXPECT_EQ(Fields(), std::vector<std::string>({"0", "7", "0", "000700"}));
}

// A click into a field selects its text, so that what is typed replaces it, also in a
// field that is full; a second click places the caret.
TEST_F(ColorForm, AClickIntoAFieldSelectsItsTextSoThatTypingReplacesIt) {
  // The cases build on each other: each starts from the colour the previous one left. Green 45
  // turns the start colour into 002DD7, and the last case changes only red in 1A2B3C, giving
  // 072B3C.
  const struct {
    TEdit* TColorForm::*Field;
    const wchar_t* Typed;
    std::vector<std::string> Fields;
  } cases[] = {
      {&TColorForm::G, L"45", {"0", "45", "215", "002DD7"}},
      {&TColorForm::hexval, L"1A2B3C", {"26", "43", "60", "1A2B3C"}},
      {&TColorForm::R, L"7", {"7", "43", "60", "072B3C"}},
  };
  for (const auto& c : cases) {
    TEdit* edit = Form->*c.Field;
    // Goes through the field's own parent, so the point is right even where the field does not sit
    // directly on the form.
    const TPoint at = edit->Parent()->ClientToScreen(
        {edit->Left() + edit->Width() / 2, edit->Top() + edit->Height() / 2});
    MoveMouse(at.X, at.Y);
    LeftDown();
    LeftUp();
    Pump(100);
    TypeChars(c.Typed);
    Pump(150);
    EXPECT_EQ(Fields(), c.Fields) << edit->Name();
  }
  // Clicked again while it has the focus: typed at the caret, the text stays.
  const TPoint at = Form->R->Parent()->ClientToScreen(
      {Form->R->Left() + Form->R->Width() - 4, Form->R->Top() + Form->R->Height() / 2});
  // The point is 4 pixels inside the right edge, past the single digit 7, so the caret lands
  // behind it and typing 5 gives 75.
  MoveMouse(at.X, at.Y);
  LeftDown();
  LeftUp();
  Pump(100);
  TypeChars(L"5");
  Pump(150);
  EXPECT_EQ(Form->R->Text(), "75");
}

TEST_F(ColorForm, DraggingOnThePanelOrTheBarPicksAColourAndTheFieldsFollow) {
  // Read before the drag, because the panel changes hue and saturation and leaves the value alone;
  // the expected colour needs it.
  const int value = Form->ColorBox->Hsv().V;
  const TPoint from = OnScreen(Form->ColorBox, 40, 30), to = OnScreen(Form->ColorBox, 250, 180);
  MoveMouse(from.X, from.Y);
  LeftDown();
  Pump(50);
  for (int step = 1; step <= 5; ++step) {
    // The drag goes in five steps of 42 by 30 pixels, with the last one exactly on the target, so
    // the form sees real moves with the button held.
    MoveMouse(from.X + (to.X - from.X) * step / 5, from.Y + (to.Y - from.Y) * step / 5);
    Pump(30);
  }
  LeftUp();
  Pump(100);
  const TColor dragged = HsvToColor(PanelPointToHsv(250, 180, 330, 233, value));
  EXPECT_EQ(Form->SelectedColor(), dragged);
  EXPECT_EQ(Form->hexval->Text(), ColorToHex(dragged));
  EXPECT_EQ(Form->R->Text(), std::to_string(dragged & 0xFF));

  // A press at the bar's top: full value, same hue and saturation.
  const TPoint top = OnScreen(Form->JvFullColorTrackBar2, 15, 3);
  MoveMouse(top.X, top.Y);
  LeftDown();
  LeftUp();
  Pump(150);
  // The same panel point as before with the value raised to 255, since the bar must not disturb
  // hue or saturation.
  const TColor bright = HsvToColor(PanelPointToHsv(250, 180, 330, 233, 255));
  EXPECT_EQ(Form->SelectedColor(), bright);
  EXPECT_EQ(Form->hexval->Text(), ColorToHex(bright));
  // Typing into the fields again after a drag changes the colour.
  TypeInto(Form->B, L"9");
  // Blue is the third byte of the colour, so the shift by 16 leaves just it.
  EXPECT_EQ(Form->SelectedColor() >> 16, 9u);
}

TEST_F(ColorForm, TheClassicDialogOpensOverThePickerAndItsCancelKeepsTheColour) {
  HWND owner = nullptr;
  // The click below does not return while the classic dialog is open, so another thread has to
  // find and cancel it. It tries 500 times, 10 ms apart, about 5 seconds.
  std::thread closer([&] {
    for (int i = 0; i < 500; ++i) {
      if (HWND dialog = FindWindowW(L"#32770", nullptr)) {
        // Must be read before the cancel is posted, while the dialog still exists.
        owner = GetWindow(dialog, GW_OWNER);
        Sleep(100);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(10);
    }
  });
  Form->BtnClassicSelector->Click();
  // The other thread writes owner, so it may be read only after the join.
  closer.join();
  EXPECT_EQ(owner, Form->Handle());
  EXPECT_EQ(Form->SelectedColor(), TColorForm::StartColor);
}

}  // namespace
}  // namespace qv::test
