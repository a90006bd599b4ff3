// Frames and bitmap handles under Wine: DIB sections and device bitmaps in, DIB sections and
// masks out, and frames painted with and without transparency.
#include "recording/gif/frame_conversion_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "recording/gif/bitmap_pixel_format.h"
#include "tests/native/recording/gif/color_test_support.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

// The bitmap's pixels as 32-bit colours ($00RRGGBB), rows top first.
std::vector<std::uint32_t> PixelsOf(HBITMAP Bitmap, int W, int H) {
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = W;
  Info.bmiHeader.biHeight = -H;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(W) * H);
  TWindowDC Screen;
  EXPECT_EQ(GetDIBits(Screen.Get(), Bitmap, 0, H, Pixels.data(), &Info, DIB_RGB_COLORS), H);
  for (std::uint32_t& P : Pixels) P &= 0xFFFFFF;
  return Pixels;
}

TGIFBitmap Indexed8(int W, int H) {
  TGIFBitmap B(W, H, pf8bit);
  for (int i = 0; i < 256; ++i) {
    B.ColorTable.push_back(TGIFRGBQuad{static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i / 2), 0});
  }
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) B.ScanLine(Y)[X] = static_cast<std::uint8_t>(X * 13 + Y * 7);
  }
  return B;
}

TEST(FrameConversionWin, DIBSectionsGoOutAndComeBackUnchanged) {
  const TGIFBitmap Eight = Indexed8(11, 5);
  TBitmapHandle Section = MakeDIBSection(Eight);
  ASSERT_TRUE(Section);
  const TGIFBitmap Back = BitmapFromHandle(Section.Get());
  ASSERT_EQ(Back.PixelFormat(), pf8bit);
  EXPECT_EQ(Back.ColorTable, Eight.ColorTable);
  EXPECT_EQ(test::IndicesOf(Back), test::IndicesOf(Eight));

  TGIFBitmap True32(9, 4, pf32bit);
  for (int Y = 0; Y < 4; ++Y) {
    for (int X = 0; X < 9; ++X) {
      reinterpret_cast<std::uint32_t*>(True32.ScanLine(Y))[X] =
          test::Rgb(X * 20, Y * 50, 77) & 0xFFFFFF;
    }
  }
  TBitmapHandle Deep = MakeDIBSection(True32);
  const std::vector<std::uint32_t> Shown = PixelsOf(Deep.Get(), 9, 4);
  for (int Y = 0; Y < 4; ++Y) {
    for (int X = 0; X < 9; ++X) {
      EXPECT_EQ(Shown[Y * 9 + X], reinterpret_cast<const std::uint32_t*>(True32.ScanLine(Y))[X]);
    }
  }
  const TGIFBitmap Read = BitmapFromHandle(Deep.Get());
  ASSERT_EQ(Read.PixelFormat(), pf32bit);
  EXPECT_EQ(std::memcmp(Read.Bits(), True32.Bits(), static_cast<std::size_t>(True32.Stride()) * 4),
            0);
  EXPECT_FALSE(MakeDIBSection(TGIFBitmap()));
}

TEST(FrameConversionWin, DeviceBitmapsAreReadAs32Bits) {
  TWindowDC Screen;
  TBitmapHandle Device(CreateCompatibleBitmap(Screen.Get(), 6, 3));
  {
    TMemoryDC DC(Screen.Get());
    TSelectObject Select(DC.Get(), Device.Get());
    TBrushHandle Red(CreateSolidBrush(RGB(250, 10, 20)));
    const RECT All{0, 0, 6, 3};
    FillRect(DC.Get(), &All, Red.Get());
  }
  const TGIFBitmap Read = BitmapFromHandle(Device.Get());
  ASSERT_EQ(Read.PixelFormat(), pf32bit);
  ASSERT_EQ(Read.Width(), 6);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(Read.ScanLine(2))[5] & 0xFFFFFF, 0xFA0A14u);
  EXPECT_THROW(BitmapFromHandle(nullptr), GIFException);
}

TEST(FrameConversionWin, MasksGoOutAndComeBack) {
  TGIFMask Mask(19, 3);
  Mask.SetTransparent(0, 0);
  Mask.SetTransparent(18, 1);
  Mask.SetTransparent(9, 2);
  TBitmapHandle Handle = MakeMaskBitmap(Mask);
  ASSERT_TRUE(Handle);
  const std::vector<std::uint32_t> Shown = PixelsOf(Handle.Get(), 19, 3);
  EXPECT_EQ(Shown[0], 0xFFFFFFu);  // transparent is white
  EXPECT_EQ(Shown[1], 0u);
  const TGIFMask Back = MaskFromHandle(Handle.Get());
  EXPECT_EQ(Back.Bits(), Mask.Bits());
}

TEST(FrameConversionWin, AnEightBitDIBBecomesAFrameOf256Colours) {
  const TGIFBitmap Eight = Indexed8(7, 6);
  TBitmapHandle Section = MakeDIBSection(Eight);
  TGIFImage Image;
  const int Index = AddBitmap(Image, Section.Get());
  TGIFSubImage& Frame = *Image.Images().GetImage(Index);
  EXPECT_EQ(Frame.ColorMap().Count(), 256);
  EXPECT_EQ(Bytes(Frame.Data(), Frame.Data() + Frame.DataSize()), test::IndicesOf(Eight));
  EXPECT_EQ(Frame.ColorMap().GetColor(3), 0x03FC01u);  // red 1, green 252, blue 3: $00BBGGRR

  // With a mask handle the bitmap is a transparent one.
  TGIFMask Mask(7, 6);
  Mask.SetTransparent(2, 2);
  TBitmapHandle MaskHandle = MakeMaskBitmap(Mask);
  TGIFSubImage Masked(&Image);
  AssignBitmap(Masked, Section.Get(), MaskHandle.Get());
  ASSERT_TRUE(Masked.Transparent());
  EXPECT_EQ(Masked.Pixels(2, 2), Masked.GraphicControlExtension()->TransparentColorIndex());
}

class FrameDrawing : public ::testing::Test {
 protected:
  static constexpr std::uint32_t Paper = 0x204060;
  FrameDrawing() : Canvas(MakeCanvas(Bits)), DC(nullptr), Select(DC.Get(), Canvas.Get()) {
    TBrushHandle Brush(CreateSolidBrush(RGB(0x20, 0x40, 0x60)));
    const RECT All{0, 0, 40, 20};
    FillRect(DC.Get(), &All, Brush.Get());
  }
  static TBitmapHandle MakeCanvas(std::uint32_t*& Bits) {
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = 40;
    Info.bmiHeader.biHeight = -20;  // top-down
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    void* Memory = nullptr;
    TBitmapHandle Section(CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Memory, nullptr, 0));
    Bits = static_cast<std::uint32_t*>(Memory);
    return Section;
  }
  std::uint32_t At(int X, int Y) {
    GdiFlush();
    return Bits[Y * 40 + X] & 0xFFFFFF;
  }

  std::uint32_t* Bits = nullptr;
  TBitmapHandle Canvas;
  TMemoryDC DC;
  TSelectObject Select;
};

// A 4x2 frame at (2, 1) of a 10x5 image: grey 9 everywhere but index 3, transparent, at (1, 0).
TGIFSubImage* TransparentFrame(TGIFImage& Image) {
  test::AddFrame(Image, 10, 5, 2, Bytes(50, 0));
  TGIFSubImage* Frame = test::AddFrame(Image, 4, 2, 10, Bytes{9, 3, 9, 9, 9, 9, 9, 9}, 2, 1);
  auto GCE = std::make_unique<TGIFGraphicControlExtension>(Frame);
  TGIFGraphicControlExtension* Raw = GCE.get();
  Frame->Extensions().Add(std::move(GCE));
  Raw->SetTransparent(true);
  Raw->SetTransparentColorIndex(3);
  return Frame;
}

TEST_F(FrameDrawing, TransparentPixelsKeepTheCanvas) {
  TGIFImage Image;
  TGIFSubImage* Frame = TransparentFrame(Image);
  Draw(*Frame, DC.Get(), TGIFRect{0, 0, 10, 5}, true, false);
  EXPECT_EQ(At(2, 1), 0x090909u);
  EXPECT_EQ(At(3, 1), Paper);  // transparent
  EXPECT_EQ(At(5, 2), 0x090909u);
  EXPECT_EQ(At(6, 2), Paper);  // outside the frame
  EXPECT_EQ(At(1, 1), Paper);
  // Opaque drawing shows the transparent index's colour.
  Draw(*Frame, DC.Get(), TGIFRect{0, 0, 10, 5}, false, false);
  EXPECT_EQ(At(3, 1), 0x030303u);
}

TEST_F(FrameDrawing, StretchedTransparencyKeepsTheCanvasAndItsColours) {
  TGIFImage Image;
  TGIFSubImage* Frame = TransparentFrame(Image);
  SetTextColor(DC.Get(), RGB(1, 2, 3));
  SetBkColor(DC.Get(), RGB(4, 5, 6));
  Draw(*Frame, DC.Get(), TGIFRect{0, 0, 20, 10}, true, false);  // twice the size
  EXPECT_EQ(At(4, 2), 0x090909u);
  EXPECT_EQ(At(6, 2), Paper);
  EXPECT_EQ(At(7, 3), Paper);
  EXPECT_EQ(At(8, 3), 0x090909u);
  EXPECT_EQ(GetTextColor(DC.Get()), RGB(1, 2, 3));
  EXPECT_EQ(GetBkColor(DC.Get()), RGB(4, 5, 6));
}

TEST_F(FrameDrawing, TilesRepeatTheFrameAScreenApart) {
  TGIFImage Image;
  TGIFSubImage* Frame = TransparentFrame(Image);
  Draw(*Frame, DC.Get(), TGIFRect{0, 0, 40, 20}, true, true);
  for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{2, 1}, {12, 1}, {32, 11}, {22, 16}}) {
    EXPECT_EQ(At(X, Y), 0x090909u) << X << "," << Y;
    EXPECT_EQ(At(X + 1, Y), Paper) << X << "," << Y;
  }
  EXPECT_EQ(At(0, 0), Paper);
}

}  // namespace
}  // namespace qv
