/*
 * Tests drawing into DIB sections and decoding pictures, both judged by raw 32-bit pixels in
 * premultiplied ARGB. The DIB tests draw through GDI+ or blend through a memory DC and then read
 * the section's memory; the picture test makes its own PNG in a stream and loads it. The GDI+
 * calls depend on the session held by the fixture, which is built before each test body and
 * destroyed after it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlwapi.h>  // after windows.h

#include "platform/graphics/gdiplus_win.h"
#include "platform/graphics/picture_win.h"
#include "tests/win/platform/ui_test_support_win.h"

namespace qv::test {
namespace {

class Graphics : public ::testing::Test {
 protected:
  TGdiPlusSession GdiPlus;
};

TEST_F(Graphics, ADibSectionIsBottomUpAndGdiPlusDrawsOnItsPixels) {
  TDibSection dib(4, 3);
  {
    Gdiplus::Graphics g(dib.GdiPlusBitmap());
    Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0));
    g.FillRectangle(&red, 0, 0, 4, 1);  // the top row
    Gdiplus::SolidBrush halfBlue(Gdiplus::Color(128, 0, 0, 255));
    g.FillRectangle(&halfBlue, 0, 2, 1, 1);
    // The pixels are read directly and not through GDI+, so drawing must be finished first; the
    // synchronous flush waits for it.
    g.Flush(Gdiplus::FlushIntentionSync);
  }
  EXPECT_EQ(dib.View().At(3, 0), 0xFFFF0000u);
  EXPECT_EQ(dib.View().At(0, 1), 0u);
  EXPECT_PIXEL_NEAR(dib.View().At(0, 2), 0x80000080u, 1);  // premultiplied
  EXPECT_EQ(PixelAlpha(dib.View().At(0, 2)), 128u);
  DIBSECTION info{};
  ASSERT_EQ(GetObjectW(dib.Handle(), sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_GT(info.dsBmih.biHeight, 0);  // bottom-up
  // 4 pixels of 4 bytes need no padding, so row r in memory starts at uint32_t index r * 4.
  EXPECT_EQ(info.dsBm.bmWidthBytes, 16);
  const auto* lowest = static_cast<const uint32_t*>(info.dsBm.bmBits);
  EXPECT_EQ(lowest[8], 0xFFFF0000u);  // the top row is the last in memory
}

TEST_F(Graphics, AlphaBlendToMixesPremultipliedPixelsWithTheDestination) {
  // Over white, 0x80800000 at 255 lets 127/255 of the white through: red is 128 + 127 = 255, green
  // and blue are 127. A constant of 0 must leave the target white whatever the source.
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
    GdiFlush();
    EXPECT_PIXEL_NEAR(target.View().At(0, 0), BlendOver(0xFFFFFFFF, c.source, c.constant), 2)
        << std::hex << c.source << " at " << int(c.constant);
  }
}

// Gives an empty vector if no encoder reports image/png, as nothing is then saved to the stream.
std::vector<uint8_t> EncodePng(Gdiplus::Bitmap& bitmap) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<uint8_t> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, encoders);
  IStream* stream = SHCreateMemStream(nullptr, 0);
  for (UINT i = 0; i < count; ++i)
    if (std::wstring(encoders[i].MimeType) == L"image/png")
      bitmap.Save(stream, &encoders[i].Clsid, nullptr);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<uint8_t> bytes(stat.cbSize.QuadPart);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  stream->Release();
  return bytes;
}

TEST_F(Graphics, APictureDecodesToPremultipliedPixelsSharedByItsCopies) {
  Gdiplus::Bitmap straight(3, 2, PixelFormat32bppARGB);
  straight.SetPixel(0, 0, Gdiplus::Color(128, 0, 255, 0));
  straight.SetPixel(2, 1, Gdiplus::Color(255, 10, 20, 30));
  const auto png = EncodePng(straight);
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&] { ++changes; };
  picture.LoadFromBytes(png);
  ASSERT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);
  // Green 255 at alpha 128 becomes 128, with one step of rounding allowed.
  EXPECT_PIXEL_NEAR(picture.Graphic()->View().At(0, 0), 0x80008000u, 1);
  EXPECT_EQ(picture.Graphic()->View().At(2, 1), 0xFF0A141Eu);
  EXPECT_EQ(picture.Graphic()->View().At(1, 0), 0u);
  TPicture copy;
  copy.Assign(picture);
  // The same pointer, not merely equal pixels: the copy shares the decoded graphic.
  EXPECT_EQ(copy.Graphic(), picture.Graphic());
  EXPECT_EQ(changes, 1);
  const std::vector<uint8_t> junk{1, 2, 3};
  EXPECT_THROW(picture.LoadFromBytes(junk), EGdiPlusError);
}

}  // namespace
}  // namespace qv::test
