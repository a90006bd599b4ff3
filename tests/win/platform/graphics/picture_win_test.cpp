/*
 * Encodes a small bitmap as PNG in memory, loads it into a picture and checks its size,
 * premultiplied pixels, change notification, sharing on assignment and the error on undecodable
 * bytes.
 */
#include "platform/graphics/picture_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlwapi.h>  // after windows.h

#include "platform/graphics/gdiplus_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class Picture : public ::testing::Test {
 protected:
  TGdiPlusSession GdiPlus;
};

std::vector<uint8_t> EncodePng(Gdiplus::Bitmap& bitmap) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  // The size is in bytes and covers the strings stored after the ImageCodecInfo array, so count
  // entries alone would be too small.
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
  // Save moves the stream position, so reading must go back to the start to get the whole PNG.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  stream->Release();
  return bytes;
}

TEST_F(Picture, APictureDecodesToPremultipliedPixelsSharedByItsCopies) {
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
  EXPECT_PIXEL_NEAR(picture.Graphic()->View().At(0, 0), 0x80008000u, 1);
  // An opaque pixel keeps its exact values: 10, 20, 30 are 0A, 14, 1E.
  EXPECT_EQ(picture.Graphic()->View().At(2, 1), 0xFF0A141Eu);
  EXPECT_EQ(picture.Graphic()->View().At(1, 0), 0u);
  TPicture copy;
  copy.Assign(picture);
  EXPECT_EQ(copy.Graphic(), picture.Graphic());
  // The one load counts once; assigning from the picture does not notify it again.
  EXPECT_EQ(changes, 1);
  const std::vector<uint8_t> junk{1, 2, 3};
  EXPECT_THROW(picture.LoadFromBytes(junk), EGdiPlusError);
}

}  // namespace
}  // namespace qv::test
