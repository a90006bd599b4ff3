/*
 * Runs the drawing helpers on small bitmaps in memory and checks the pixels and bounding boxes
 * they produce, without opening a window. Text is drawn as a path and measured, images are cropped
 * to their visible part, and a base picture is combined with an overlay.
 */
#include "widgets/drawing_routines_win.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/gdiplus_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class DrawingRoutines : public ::testing::Test {
 protected:
  // GDI+ has to be running for as long as its objects exist. As a fixture member the session
  // starts before the test body and ends after the body's locals are gone.
  TGdiPlusSession GdiPlus;
};

// A family this system lacks still shows the text, in the generic sans serif.
TEST_F(DrawingRoutines, TextAsAPathIsFilledAndOutlinedAndItsOpaqueBoxIsFound) {
  for (const char* family : {"Tahoma", "No Such Font Family"}) {
    SCOPED_TRACE(family);
    TDibSection surface(220, 140);
    {
      Gdiplus::Graphics g(surface.GdiPlusBitmap());
      g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
      EXPECT_NO_THROW(DrawTextPath(g, "8", family, 120, 2.0f, 0xFF000000, 0xFFFFFFFF));
      // The pixels are read directly from the surface afterwards, so pending drawing has to be
      // finished; the block then also ends the Graphics object.
      g.Flush(Gdiplus::FlushIntentionSync);
    }
    TRealSize box;
    ASSERT_TRUE(GetOpaqueBounds(*surface.GdiPlusBitmap(), box));
    EXPECT_GT(box.w, 40);
    EXPECT_GT(box.h, 60);
    // mx is the last opaque column and not one past it: columns 5 to 9 make a width of 5.
    EXPECT_EQ(box.w, box.mx - box.x + 1);
    int white = 0, black = 0;
    for (int y = box.y; y <= box.my; ++y)
      for (int x = box.x; x <= box.mx; ++x) {
        const uint32_t p = surface.View().At(x, y);
        // White has to match exactly, so smoothed edge pixels do not count as filling, while black
        // allows a difference of 10.
        white += p == 0xFFFFFFFF;
        black += Near(p, 0xFF000000, 10) && PixelAlpha(p) == 255;
      }
    EXPECT_GT(white, 200);  // filled
    EXPECT_GT(black, 100);  // outlined
    KeepScreenshot(surface, std::string("text_path_") + (family[0] == 'T' ? "tahoma" : "unknown"));
  }
}

TEST_F(DrawingRoutines, CroppingAFullyTransparentImageGivesNothingToPlace) {
  Gdiplus::Bitmap empty(30, 20, PixelFormat32bppPARGB);
  TRealSize box;
  EXPECT_EQ(CropToOpaqueBounds(empty, box), nullptr);
  EXPECT_EQ(box.w, 0);
  EXPECT_EQ(box.h, 0);

  Gdiplus::Bitmap one(30, 20, PixelFormat32bppARGB);
  one.SetPixel(5, 7, Gdiplus::Color(255, 1, 2, 3));
  // Alpha 64 is enough to count as visible. The box therefore spans columns 5 to 9 and rows 7 to
  // 8, which makes 5 by 2.
  one.SetPixel(9, 8, Gdiplus::Color(64, 255, 255, 255));
  auto cropped = CropToOpaqueBounds(one, box);
  ASSERT_NE(cropped, nullptr);
  EXPECT_EQ(box.x, 5);
  EXPECT_EQ(box.y, 7);
  EXPECT_EQ(cropped->GetWidth(), 5u);
  EXPECT_EQ(cropped->GetHeight(), 2u);
  Gdiplus::Color c;
  cropped->GetPixel(0, 0, &c);
  // The crop's origin is the source's (5, 7); an opaque colour survives the change to
  // premultiplied pixels unaltered.
  EXPECT_EQ(c.GetValue(), 0xFF010203u);
  EXPECT_EQ(cropped->GetPixelFormat(), PixelFormat32bppPARGB);
}

TEST_F(DrawingRoutines, AMonitorPictureIsTheScaledBaseWithTheOverlayOnTop) {
  Gdiplus::Bitmap base(20, 10, PixelFormat32bppARGB), overlay(10, 10, PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&base);
    g.Clear(Gdiplus::Color(255, 200, 0, 0));
    Gdiplus::Graphics o(&overlay);
    o.Clear(Gdiplus::Color(255, 0, 0, 200));
  }
  TPicture target;
  // The base is doubled to fill 40 by 20, while the overlay's position counts in target pixels:
  // doubled as well, it would start at (10, 10) and miss the sample at (9, 9).
  DrawMonitorOverlay(40, 20, base, overlay, Gdiplus::PointF(5, 5), target);
  ASSERT_EQ(target.Width(), 40);
  ASSERT_EQ(target.Height(), 20);
  EXPECT_PIXEL_NEAR(target.Graphic()->View().At(30, 10), 0xFFC80000u, 2);
  EXPECT_PIXEL_NEAR(target.Graphic()->View().At(9, 9), 0xFF0000C8u, 2);
}

}  // namespace
}  // namespace qv::test
