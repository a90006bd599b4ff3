/*
 * Checks the form that serves as a store of shared pictures. One test looks up the pictures by
 * component name and verifies size and transparency without the form getting a window. The other
 * copies them onto a visible sheet, over a white and a dark ground, and keeps a screenshot.
 */
#include "widgets/image_source_form_win.h"

#include <gtest/gtest.h>

#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

using IconForm = TUiTest;

TEST_F(IconForm, HoldsTheSharedPicturesAtTheirSizesAndIsNeverShown) {
  auto* form = new TImageSourceForm(App.get());
  EXPECT_EQ(form->Width(), 621);
  EXPECT_EQ(form->Height(), 417);
  EXPECT_EQ(form->Color(), clBlack);
  EXPECT_EQ(form->Caption(), "ImageSourceForm");
  EXPECT_FALSE(form->Visible());
  // The pictures have to be usable without a native window, so reading them must not depend on
  // one.
  EXPECT_FALSE(form->HandleAllocated());
  const struct {
    const char* name;
    int w, h;
  } icons[] = {
      {"Img_OpenFolder", 24, 24},    {"Img_OpCancel_Normal", 16, 16},
      {"Img_OpCancel_Over", 16, 16}, {"Img_ThreeDots", 6, 24},
      {"Img_ThreeDots2", 6, 24},     {"Img_BlueGIFIcon", 32, 32},
      {"Img_GrayGIFIcon", 32, 32},   {"Img_GrayGIFAbortedIcon", 32, 32},
  };
  for (const auto& icon : icons) {
    auto* image = dynamic_cast<TImage*>(form->FindComponent(icon.name));
    ASSERT_NE(image, nullptr) << icon.name;
    EXPECT_EQ(image->Picture().Width(), icon.w) << icon.name;
    EXPECT_EQ(image->Picture().Height(), icon.h) << icon.name;
    EXPECT_EQ(image->Width(), icon.w) << icon.name;  // auto-sized
    const TPixelView& v = image->Picture().Graphic()->View();
    EXPECT_EQ(PixelAlpha(v.At(0, 0)), 0u) << icon.name;  // drawn on transparency
    // The point sits two rows above the middle, for example (12, 10) in a 24 by 24 icon and (3,
    // 10) in a 6 by 24 one; there the drawing is fully opaque.
    EXPECT_EQ(PixelAlpha(v.At(icon.w / 2, icon.h / 2 - 2)), 255u) << icon.name;
  }
  // Equals the number of table entries, so a picture added to the form has to be added to the
  // table too.
  EXPECT_EQ(form->ChildCount(), 8u);
}

TEST_F(IconForm, OtherWindowsCopyThePicturesForAPersonToLookAt) {
  auto* source = new TImageSourceForm(App.get());
  auto* sheet = new TTestForm(App.get(), 260, 90);
  int x = 8;
  for (size_t i = 0; i < source->ChildCount(); ++i) {
    // The unchecked cast relies on the form holding nothing but TImage children.
    auto* from = static_cast<TImage*>(source->Controls(i));
    for (int row = 0; row < 2; ++row) {
      auto* copy = new TImage(sheet);
      copy->SetParent(sheet);
      // Has to come before the picture is assigned, so that Width and Height passed to SetBounds
      // below are already the picture's.
      copy->SetAutoSize(true);
      copy->Picture().Assign(from->Picture());
      copy->SetBounds(x, 8 + row * 45, copy->Width(), copy->Height());
    }
    x += from->Width() + 6;
  }
  auto* dark = new TPanel(sheet);  // the second row on a dark ground
  dark->SetColor(0x3A3A3A);
  dark->SetBounds(0, 45, 260, 45);
  dark->SetParent(sheet);
  // Giving an image a new parent takes it out of this list, so the loop runs backwards to keep the
  // remaining indexes valid. The panel is in the list as well and is skipped by the cast.
  for (size_t i = sheet->ControlCount(); i-- > 0;)
    if (auto* image = dynamic_cast<TImage*>(sheet->Controls(i)); image && image->Top() >= 45) {
      image->SetParent(dark);
      // Top counts from the parent: 53 on the sheet becomes 8 on the panel, which itself starts at
      // 45.
      image->SetTop(image->Top() - 45);
    }
  sheet->Show();
  Pump(150);
  TDibSection shot = GrabScreen(TTestForm::X, TTestForm::Y, 260, 90);
  KeepScreenshot(shot, "icons");
  // The folder on white: its middle is the folder's colour, its corner the ground's.
  EXPECT_PIXEL_NEAR(shot.View().At(8 + 12, 8 + 16), 0xF5B335u, 4);
  EXPECT_PIXEL_NEAR(shot.View().At(8, 8), 0xFFFFFFu, 2);
  // This is the transparent corner of the first copy in the second row, so the panel's colour
  // comes through.
  EXPECT_PIXEL_NEAR(shot.View().At(8, 53), 0x3A3A3Au, 2);
}

}  // namespace
}  // namespace qv::test
