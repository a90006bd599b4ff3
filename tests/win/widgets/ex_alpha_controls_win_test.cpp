/*
 * Exercises the image button in its normal, hovered, pressed and left states, by real mouse moves
 * or by direct MouseEnter and MouseLeave calls, and judges it by screen pixels, size and paint
 * count. The fixture places a 120 by 40 button on a test form and parks the mouse away from it, so
 * tests start unhovered. Direct calls show what happens at once; looks are checked after a Pump.
 * Button colours keep red in the low byte, whereas pictures and grabbed pixels keep blue there.
 */
#include "widgets/ex_alpha_controls_win.h"

#include <gtest/gtest.h>

#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

TPicture SolidPicture(int width, int height, uint32_t argb) {
  TDibSection pixels(width, height);
  // The surface holds premultiplied pixels, so a colour with partial alpha has to be converted
  // before the fill.
  pixels.View().Fill(Premultiply(argb));
  TPicture picture;
  picture.Assign(std::move(pixels));
  return picture;
}

// How many pixels of a rectangle of the screen are near a colour.
int CountNear(const TDibSection& shot, int x0, int y0, int w, int h, uint32_t colour,
              int tolerance) {
  // The comparison adds 1 for a match and 0 otherwise. The caller keeps the rectangle inside the
  // shot, as nothing is clipped here.
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += Near(shot.View().At(x, y), colour, tolerance);
  return n;
}

class ImageButton : public TUiTest {
 protected:
  static constexpr int Left = 30, Top = 30;
  void SetUp() override {
    TUiTest::SetUp();
    Form = new TTestForm(App.get());
    Button = new TExAlphaControls(Form);
    Button->SetName("BtnSave");
    Button->SetParent(Form);
    Button->SetBounds(Left, Top, 120, 40);
    // The handler draws nothing of its own, so it counts paints without altering the look.
    Button->OnPaint = [this](TObject*) { ++Paints; };
    Form->Show();
    MoveMouse(0, 0);
    Pump(100);
  }
  TDibSection Shot() { return GrabScreen(TTestForm::X + Left, TTestForm::Y + Top, 120, 40); }
  // Coordinates are relative to the button and may lie outside it, which is how a test leaves it.
  void MoveTo(int x, int y) {
    MoveMouse(TTestForm::X + Left + x, TTestForm::Y + Top + y);
    Pump(80);
  }

  TTestForm* Form = nullptr;
  TExAlphaControls* Button = nullptr;
  int Paints = 0;
};

TEST_F(ImageButton, NormalHoverPressedAndLeftStatesUnderTheMouse) {
  Button->SetLeaveColor(0x606060);
  Button->SetEndLeaveColor(0x606060);
  // With red in the low byte, 0x0080FF has red 255, green 128 and blue 0, and appears in a grab as
  // 0xFF8000.
  Button->SetEnterColor(0x0080FF);  // orange
  Button->SetEndEnterColor(0x0080FF);
  Button->SetDownColor(0x00FF00);  // no state shows it
  Button->SetActiveMouseOver(true);
  Button->SetShowImageOver(true);
  Button->SetImage(SolidPicture(16, 16, 0xFFFF0000));
  Button->SetImageOver(SolidPicture(16, 16, 0xFF0000FF));
  Button->SetOpacityImageOver(255);
  // A 16 pixel picture centred in a height of 40 covers rows 12 to 27 at the left edge, so the
  // sample at (8, 20) falls inside it.
  Button->SetImageAlign(TImageAlign::iaCenterLeft);
  Button->SetCaption("Kaydet");
  Button->SetCaptionColor(clWhite);
  Button->SetCaptionAlign(TCaptionAlign::caCenter);
  Button->SetCaptionSize(14);
  int clicks = 0, downs = 0;
  Button->OnClick = [&](TObject*) { ++clicks; };
  Button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  Pump(60);

  const uint32_t grey = 0x606060, orange = 0xFF8000, red = 0xFF0000, blue = 0x0000FF;
  TDibSection normal = Shot();
  KeepScreenshot(normal, "button_normal");
  // Column 110 is clear of both picture and caption, so it shows the background alone.
  EXPECT_PIXEL_NEAR(normal.View().At(110, 20), grey, 2);
  EXPECT_PIXEL_NEAR(normal.View().At(8, 20), red, 2);
  EXPECT_GT(CountNear(normal, 30, 5, 60, 30, 0xFFFFFF, 40), 10);  // the caption

  MoveTo(110, 20);
  EXPECT_EQ(Button->StatusIndex(), TMouseStatus::msEntered);
  TDibSection hover = Shot();
  KeepScreenshot(hover, "button_hover");
  EXPECT_PIXEL_NEAR(hover.View().At(110, 20), orange, 2);
  EXPECT_PIXEL_NEAR(hover.View().At(8, 20), blue, 2);
  EXPECT_EQ(CountNear(hover, 30, 5, 60, 30, 0xFFFFFF, 40), 0);  // csmNormal: not while hovered

  LeftDown();
  Pump(60);
  TDibSection pressed = Shot();
  KeepScreenshot(pressed, "button_pressed");
  EXPECT_EQ(downs, 1);
  // A press alone is no click; the count rises only after the release below.
  EXPECT_EQ(clicks, 0);
  EXPECT_PIXEL_NEAR(pressed.View().At(110, 20), orange, 2);  // pressing keeps the hover look
  LeftUp();
  Pump(60);
  EXPECT_EQ(clicks, 1);

  MoveTo(300, 130);
  // Leaving may be noticed only after a while, so the test waits for the state and not for a fixed
  // time.
  EXPECT_TRUE(PumpUntil([&] { return Button->StatusIndex() == TMouseStatus::msLeaved; }));
  Pump(60);
  TDibSection left = Shot();
  KeepScreenshot(left, "button_left");
  EXPECT_PIXEL_NEAR(left.View().At(110, 20), grey, 2);
  EXPECT_PIXEL_NEAR(left.View().At(8, 20), red, 2);
}

TEST_F(ImageButton, EnteringRepaintsOnlyWhenTheHoverChangesTheLookAndLeavingAlways) {
  const int before = Paints;
  Button->MouseEnter();
  EXPECT_EQ(Paints, before);
  Button->MouseLeave();
  EXPECT_EQ(Paints, before + 1);
  // The setter and the entry add one paint between them, whereas the same entry added none while
  // the option was off.
  Button->SetShowImageOver(true);
  Button->MouseEnter();
  EXPECT_EQ(Paints, before + 2);
}

TEST_F(ImageButton, HoveredWithoutShowImageOverItDrawsNoImageAtAll) {
  Button->SetTransparentNormal(true);
  Button->SetImage(SolidPicture(16, 16, 0xFFFF0000));
  Button->MouseEnter();
  // Entering does not repaint by itself while the hover look is unchanged, so the hovered state
  // has to be drawn on request.
  Button->Invalidate();
  Pump(60);
  // With no background and no picture the form's white is seen, although the normal picture is
  // still assigned.
  EXPECT_PIXEL_NEAR(Shot().View().At(8, 8), 0xFFFFFFu, 2);
  Button->MouseLeave();
  Pump(60);
  EXPECT_PIXEL_NEAR(Shot().View().At(8, 8), 0xFF0000u, 2);
}

TEST_F(ImageButton, AutoSizeTakesThePictureSizeWhenAssignedAndOnStateChanges) {
  Button->SetShowImageOver(true);
  Button->SetAutoSize(true);
  Button->SetImage(SolidPicture(32, 24, 0xFFFF0000));
  EXPECT_EQ(Button->Width(), 32);  // at once, not during a later paint
  EXPECT_EQ(Button->Height(), 24);
  // The button is not hovered, so the new hover picture must not change its size yet.
  Button->SetImageOver(SolidPicture(16, 16, 0xFF0000FF));
  EXPECT_EQ(Button->Width(), 32);
  Button->MouseEnter();
  EXPECT_EQ(Button->Width(), 16);
  // The drawing surface follows the new size within the same call, before any message is handled.
  EXPECT_EQ(Button->Canvas().Width(), 16);
  Button->MouseLeave();
  EXPECT_EQ(Button->Width(), 32);
  const int sizeBefore = Button->Width();
  Button->Repaint();
  // Painting must not change the size, or a paint could set off further resizing.
  EXPECT_EQ(Button->Width(), sizeBefore);
}

TEST_F(ImageButton, ACircleLeavesTheCornersToTheParent) {
  Button->SetBounds(Left, Top, 40, 40);
  Button->SetBoxStyle(TBoxStyle::bsCircle);
  Button->SetLeaveColor(0x0000FF);
  Button->SetEndLeaveColor(0x0000FF);
  Button->SetActiveBorder(true);
  Button->SetBorderColor(clBlack);
  Button->SetBorderWidth(2);
  Pump(60);
  TDibSection shot = GrabScreen(TTestForm::X + Left, TTestForm::Y + Top, 40, 40);
  KeepScreenshot(shot, "button_circle");
  // The centre is (20, 20), so (2, 2) is about 25 pixels away and outside the radius of 20.
  EXPECT_PIXEL_NEAR(shot.View().At(2, 2), 0xFFFFFFu, 2);
  EXPECT_PIXEL_NEAR(shot.View().At(20, 20), 0xFF0000u, 2);
  // The sample lies on the 2 pixel border's inner side, where smoothing mixes in red, hence the
  // tolerance of 60.
  EXPECT_PIXEL_NEAR(shot.View().At(20, 2), 0x000000u, 60);  // the border at the top
}

TEST_F(ImageButton, TheCheckerboardTilesFifteenPixelSquares) {
  Button->SetShowTransparentBase(true);
  Button->SetTransparentNormal(true);
  Pump(60);
  TDibSection shot = Shot();
  EXPECT_PIXEL_NEAR(shot.View().At(5, 5), 0xFFFFFFu, 1);
  // Squares alternate by the sum of column and row: x = 20 is column 1 in row 0, thus grey, while
  // (20, 20) and (35, 5) both sum to 2 and are white.
  EXPECT_PIXEL_NEAR(shot.View().At(20, 5), 0xC0C0C0u, 1);
  EXPECT_PIXEL_NEAR(shot.View().At(20, 20), 0xFFFFFFu, 1);
  EXPECT_PIXEL_NEAR(shot.View().At(35, 5), 0xFFFFFFu, 1);
}

TEST_F(ImageButton, ABlankFontNameIsIgnoredAndTheCaptionIsTranslatable) {
  // Tahoma is what the button had before, so a name of blanks leaves the font as it was.
  Button->SetFontName("   ");
  EXPECT_EQ(Button->FontName(), "Tahoma");
  Button->SetFontName("Arial");
  EXPECT_EQ(Button->FontName(), "Arial");
  ITranslatable& item = *Button;
  // The lower-case name finds the property here, and the capitalised one sets it below.
  EXPECT_EQ(item.PropertyInfo("caption").Kind, TPropertyKind::pkString);
  item.SetStringProperty("Caption", "Save");
  EXPECT_EQ(Button->Caption(), "Save");
  EXPECT_EQ(Form->Child(0)->Name(), "BtnSave");
}

}  // namespace
}  // namespace qv::test
