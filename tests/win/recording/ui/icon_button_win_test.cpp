/*
 * Checks that an outline function becomes a white picture with a soft edge, and that a button
 * built from such a picture carries the colours, bounds and hover settings it was given. Both
 * tests use the same disc outline, whose value is positive inside and negative outside.
 */
#include "recording/ui/icon_button_win.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/forms_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// A disc: fully inside at the middle, outside at the corners, soft only at its edge, and
// premultiplied white throughout.
TEST(IconPicture, DrawsTheOutlineWhiteWithASoftEdge) {
  const TPicture disc =
      IconPicture(20, [](double x, double y, double r) { return r - std::hypot(x, y); });
  ASSERT_EQ(disc.Width(), 20);
  ASSERT_EQ(disc.Height(), 20);
  const TPixelView& v = disc.Graphic()->View();
  EXPECT_EQ(v.At(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(v.At(0, 0), 0u);
  EXPECT_EQ(v.At(19, 19), 0u);
  int soft = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint32_t p = v.At(x, y), a = p >> 24;
      // Premultiplied white has every channel equal to alpha, so an alpha of 0x80 must give
      // 0x80808080.
      EXPECT_EQ(p, a << 24 | a << 16 | a << 8 | a) << x << "," << y;
      // Counts the partly covered pixels; a hard-edged disc would leave the count at zero.
      soft += a > 0 && a < 255;
      // Six pixels of radius: more than a pixel past it nothing is drawn.
      if (std::hypot(x + 0.5 - 10, y + 0.5 - 10) > 7.1) {
        EXPECT_EQ(a, 0u) << x << "," << y;
      }
    }
  EXPECT_GT(soft, 0);
}

TEST(IconButton, ShowsItsPictureOnTheLeaveColourAndTheHoverColourUnderTheMouse) {
  TApplication app;
  // The application owns the form and frees it, so the test does not delete it.
  auto* form = new TForm(&app);
  const TPicture picture =
      IconPicture(16, [](double x, double y, double r) { return r - std::hypot(x, y); });
  TExAlphaControls* b =
      IconButton(form, form, "btnTest", TRect::Bounds(3, 4, 30, 25), 0x404040, 0x6A6A6A, picture);
  EXPECT_EQ(b->Name(), "btnTest");
  EXPECT_EQ(b->Owner(), form);
  EXPECT_EQ(b->Parent(), form);
  EXPECT_EQ(b->BoundsRect(), TRect::Bounds(3, 4, 30, 25));
  EXPECT_EQ(b->LeaveColor(), 0x404040u);
  EXPECT_EQ(b->EndLeaveColor(), 0x404040u);
  EXPECT_EQ(b->EnterColor(), 0x6A6A6Au);
  EXPECT_EQ(b->EndEnterColor(), 0x6A6A6Au);
  // Pressing keeps the hover colour.
  EXPECT_EQ(b->DownColor(), 0x6A6A6Au);
  EXPECT_TRUE(b->ActiveMouseOver());
  EXPECT_TRUE(b->ShowImageOver());
  EXPECT_EQ(b->OpacityImageOver(), 255);
  EXPECT_TRUE(b->Cursor() == TCursor::crHandPoint);
  EXPECT_EQ(b->Image().Graphic(), picture.Graphic());
  EXPECT_EQ(b->ImageOver().Graphic(), picture.Graphic());
}

}  // namespace
}  // namespace qv::test
