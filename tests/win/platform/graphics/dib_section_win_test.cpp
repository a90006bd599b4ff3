/*
 * Checks a DIB section from both sides: what GDI+ or a pixel view writes must be found in the same
 * memory, in the right row and premultiplied, and alpha blending must match a computed result. The
 * fixture's GDI+ session spans each test body, so it outlives the GDI+ objects made there.
 */
#include "platform/graphics/dib_section_win.h"

#include <gtest/gtest.h>

#include "platform/graphics/gdiplus_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class DibSection : public ::testing::Test {
 protected:
  TGdiPlusSession GdiPlus;
};

TEST_F(DibSection, ADibSectionIsBottomUpAndGdiPlusDrawsOnItsPixels) {
  TDibSection dib(4, 3);
  {
    Gdiplus::Graphics g(dib.GdiPlusBitmap());
    Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0));
    g.FillRectangle(&red, 0, 0, 4, 1);  // the top row
    Gdiplus::SolidBrush halfBlue(Gdiplus::Color(128, 0, 0, 255));
    g.FillRectangle(&halfBlue, 0, 2, 1, 1);
    g.Flush(Gdiplus::FlushIntentionSync);
  }
  EXPECT_EQ(dib.View().At(3, 0), 0xFFFF0000u);
  EXPECT_EQ(dib.View().At(0, 1), 0u);
  // Blue 255 at alpha 128 is stored as 255 * 128 / 255 = 128, or 0x80.
  EXPECT_PIXEL_NEAR(dib.View().At(0, 2), 0x80000080u, 1);  // premultiplied
  EXPECT_EQ(PixelAlpha(dib.View().At(0, 2)), 128u);
  DIBSECTION info{};
  ASSERT_EQ(GetObjectW(dib.Handle(), sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_GT(info.dsBmih.biHeight, 0);  // bottom-up
  EXPECT_EQ(info.dsBm.bmWidthBytes, 16);
  const auto* lowest = static_cast<const uint32_t*>(info.dsBm.bmBits);
  // Rows are 4 pixels long, so the third row in memory starts at 2 * 4 = 8.
  EXPECT_EQ(lowest[8], 0xFFFF0000u);  // the top row is the last in memory
}

TEST_F(DibSection, AlphaBlendToMixesPremultipliedPixelsWithTheDestination) {
  const struct {
    uint32_t source;
    uint8_t constant;
  } cases[] = {{0x80800000, 255}, {0xFF00FF00, 128}, {0x00000000, 255}, {0xFF0000FF, 0}};
  for (const auto& c : cases) {
    TDibSection source(1, 1), target(1, 1);
    source.View().At(0, 0) = c.source;
    target.View().At(0, 0) = 0xFFFFFFFF;
    TMemoryDC dc;
    TSelectObject select(dc.Get(), target.Handle());
    source.AlphaBlendTo(dc.Get(), 0, 0, c.constant);
    // GDI may batch the blend, so it is flushed before the pixels are read straight from memory.
    GdiFlush();
    EXPECT_PIXEL_NEAR(target.View().At(0, 0), BlendOver(0xFFFFFFFF, c.source, c.constant), 2)
        << std::hex << c.source << " at " << int(c.constant);
  }
}

}  // namespace
}  // namespace qv::test
