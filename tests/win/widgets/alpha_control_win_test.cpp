/*
 * Drives an alpha control whose paint handler draws a known pattern, then reads the result back
 * from the real screen. The fixture counts paints and a subclass counts surface allocations, so
 * tests can tell a repaint from a reallocation. Changes that reach the screen through window
 * messages need a Pump before a grab, while checks without one prove that the work happened inside
 * the call itself.
 */
#include "widgets/alpha_control_win.h"

#include <gtest/gtest.h>

#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class TCountingAlphaControl : public TAlphaControl {
 public:
  using TAlphaControl::TAlphaControl;
  int Allocations = 0;

 protected:
  void CanvasAllocated(TObject*) override { ++Allocations; }
};

class AlphaControl : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    Form = new TTestForm(App.get());
    Control = new TCountingAlphaControl(Form);
    Control->SetParent(Form);
    Control->SetBounds(20, 20, 100, 60);
    // Left third transparent, then opaque red over half-transparent blue.
    Control->OnPaint = [this](TObject*) {
      ++Paints;
      Gdiplus::Graphics* g = Control->Canvas().Graphics();
      Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0)), blue(Gdiplus::Color(128, 0, 0, 255));
      const int w = Control->Width(), h = Control->Height();
      // With the 100 by 60 control, w / 3 is 33, so the fills start at x = 33 and are 67 wide,
      // split at y = 30. The samples used below, (10, 10), (60, 10) and (60, 50), therefore fall
      // in the transparent, red and blue areas.
      g->FillRectangle(&red, w / 3, 0, w - w / 3, h / 2);
      g->FillRectangle(&blue, w / 3, h / 2, w - w / 3, h - h / 2);
    };
    Form->Show();
    Pump(100);
  }
  // Takes coordinates relative to the control, but adds the fixed offset of 20 from SetUp, so it
  // reads the right pixel only while the control stays at (20, 20).
  uint32_t At(int x, int y) {
    return GrabScreen(TTestForm::X + 20 + x, TTestForm::Y + 20 + y, 1, 1).View().At(0, 0);
  }

  TTestForm* Form = nullptr;
  TCountingAlphaControl* Control = nullptr;
  int Paints = 0;
};

TEST_F(AlphaControl, TransparentPixelsShowTheParentAndPartialAlphaBlendsUnderBothRenderTypes) {
  const uint32_t white = 0xFFFFFFFF;
  for (TRenderType type : {TRenderType::rtCanvas, TRenderType::rtAlphaBlend}) {
    Control->SetRenderType(type);
    Pump(60);
    EXPECT_PIXEL_NEAR(At(10, 10), white, 1);
    EXPECT_PIXEL_NEAR(At(60, 10), 0xFF0000u, 1);
    // The blue is premultiplied before blending; at alpha 128 over white it gives about 0x7F7FFF.
    // The wider tolerance of 3 leaves room for rounding in the blend steps.
    EXPECT_PIXEL_NEAR(At(60, 50), BlendOver(white, Premultiply(0x800000FF), 255), 3);
    TDibSection shot = GrabScreen(TTestForm::X, TTestForm::Y, 140, 100);
    KeepScreenshot(
        shot, type == TRenderType::rtCanvas ? "alpha_control_canvas" : "alpha_control_alphablend");
  }
  // The loop ended on rtAlphaBlend, so the reduced opacity is checked with that render type.
  Control->SetOpacity(128);
  Pump(60);
  EXPECT_PIXEL_NEAR(At(10, 10), white, 1);
  EXPECT_PIXEL_NEAR(At(60, 10), BlendOver(white, 0xFFFF0000, 128), 3);
  // Both alphas multiply: 128 * 128 / 255 is about 64, so red and green end near 191 while blue
  // stays 255.
  EXPECT_PIXEL_NEAR(At(60, 50), BlendOver(white, Premultiply(0x800000FF), 128), 3);
  TDibSection shot = GrabScreen(TTestForm::X, TTestForm::Y, 140, 100);
  KeepScreenshot(shot, "alpha_control_opacity_128");
}

TEST_F(AlphaControl, OpacityAndRenderTypeRepaintOnlyWhenTheyChange) {
  const int before = Paints;
  // These are the values the control already has, so neither setter may cause a paint, not even a
  // delayed one that the Pump would deliver.
  Control->SetOpacity(255);
  Control->SetRenderType(TRenderType::rtCanvas);
  Pump(60);
  EXPECT_EQ(Paints, before);
  Control->SetOpacity(200);
  EXPECT_GT(Paints, before);  // a repaint, at once
  const int after = Paints;
  Control->SetRenderType(TRenderType::rtAlphaBlend);
  EXPECT_GT(Paints, after);
  EXPECT_EQ(Control->Opacity(), 200);
}

TEST_F(AlphaControl, TheSurfaceIsReallocatedOnlyWhenTheSizeChanges) {
  // SetUp has already sized the control once, so the count has to restart here.
  Control->Allocations = 0;
  Control->SetBounds(30, 25, 100, 60);  // moved only
  EXPECT_EQ(Control->Allocations, 0);
  Control->SetBounds(30, 25, 120, 60);
  EXPECT_EQ(Control->Allocations, 1);
  EXPECT_EQ(Control->Canvas().Width(), 120);
  EXPECT_EQ(Control->Canvas().Bitmap()->GetWidth(), 120u);
}

TEST_F(AlphaControl, ASizeChangeFromInsideAPaintWaitsUntilThePaintIsOver) {
  bool grown = false;
  Control->Allocations = 0;
  // The fixture's drawing is copied before the handler is replaced; the new handler captures the
  // copy by value and calls it to draw the usual pattern.
  const auto draw = Control->OnPaint;
  Control->OnPaint = [&, draw](TObject* sender) {
    // The resize brings on another paint through this same handler; the flag keeps that paint from
    // resizing again.
    if (!grown) {
      grown = true;
      Control->SetBounds(20, 20, 150, 80);  // the surface being drawn on must survive
      EXPECT_EQ(Control->Canvas().Width(), 100);
      EXPECT_EQ(Control->Allocations, 0);
    }
    draw(sender);
  };
  Control->Repaint();
  EXPECT_TRUE(grown);
  // One allocation by the time Repaint returns: the new size was put off during the paint but not
  // lost.
  EXPECT_EQ(Control->Allocations, 1);
  EXPECT_EQ(Control->Canvas().Width(), 150);
  Pump(80);
  // At 150 by 80 the red area starts at x = 50 and ends at y = 40, so (140, 20) is red only if the
  // area beyond the old width of 100 was painted.
  EXPECT_PIXEL_NEAR(At(140, 20), 0xFF0000u, 1);  // the next paint fills the new size
}

TEST_F(AlphaControl, AControlWithoutASizeHasNoSurfaceAndIsNotPainted) {
  Control->SetBounds(20, 20, 0, 60);
  // Taken after the resize, so that only paints of the control without a width would count.
  const int before = Paints;
  Form->Invalidate();
  Pump(60);
  EXPECT_EQ(Paints, before);
  EXPECT_EQ(Control->Canvas().Bitmap(), nullptr);
  // This point was red at the old width; now the parent's white shows there.
  EXPECT_PIXEL_NEAR(At(60, 10), 0xFFFFFFu, 1);
}

TEST_F(AlphaControl, EnterAndLeaveFireOnEnterBeforeOnMouseEnter) {
  std::vector<std::string> log;
  Control->OnEnter = [&](TObject*) { log.push_back("OnEnter"); };
  Control->OnMouseEnter = [&](TObject*) { log.push_back("OnMouseEnter"); };
  Control->OnLeave = [&](TObject*) { log.push_back("OnLeave"); };
  Control->OnMouseLeave = [&](TObject*) { log.push_back("OnMouseLeave"); };
  Control->MouseEnter();  // as other windows simulate hovering
  Control->MouseLeave();
  EXPECT_EQ(log, (std::vector<std::string>{"OnEnter", "OnMouseEnter", "OnLeave", "OnMouseLeave"}));
}

}  // namespace
}  // namespace qv::test
