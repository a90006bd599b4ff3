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
std::vector<uint32_t> PixelsOf(HBITMAP bitmap, int w, int h) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height asks for the top row first, whatever the order of rows inside the bitmap.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  TWindowDC screen;
  // GetDIBits returns the number of rows it copied, so anything but h means a failed or partial
  // read. The bitmap must not be selected into a device context during the call.
  EXPECT_EQ(GetDIBits(screen.Get(), bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS), h);
  // The fourth byte carries no colour and is cleared so that comparisons do not depend on it.
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// An 8-bit bitmap whose 256 table entries all differ, so a mixed-up index shows as a wrong colour.
// Entry 3 is blue 3, green 252, red 1. Pixels follow x * 13 + y * 7 modulo 256, so neighbours
// differ in both directions.
TGIFBitmap Indexed8(int w, int h) {
  TGIFBitmap b(w, h, pf8bit);
  for (int i = 0; i < 256; ++i) {
    b.ColorTable.push_back(TGIFRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i / 2), 0});
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(x * 13 + y * 7);
  }
  return b;
}

TEST(FrameConversionWin, DIBSectionsGoOutAndComeBackUnchanged) {
  const TGIFBitmap eight = Indexed8(11, 5);
  TBitmapHandle section = MakeDIBSection(eight);
  ASSERT_TRUE(section);
  const TGIFBitmap back = BitmapFromHandle(section.Get());
  ASSERT_EQ(back.PixelFormat(), pf8bit);
  EXPECT_EQ(back.ColorTable, eight.ColorTable);
  EXPECT_EQ(test::IndicesOf(back), test::IndicesOf(eight));

  TGIFBitmap true32(9, 4, pf32bit);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) {
      reinterpret_cast<uint32_t*>(true32.ScanLine(y))[x] = test::Rgb(x * 20, y * 50, 77) & 0xFFFFFF;
    }
  }
  TBitmapHandle deep = MakeDIBSection(true32);
  // Read through GDI itself first: a swapped channel or flipped row in MakeDIBSection could
  // otherwise be undone by the same mistake in BitmapFromHandle.
  const std::vector<uint32_t> shown = PixelsOf(deep.Get(), 9, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(shown[y * 9 + x], reinterpret_cast<const uint32_t*>(true32.ScanLine(y))[x]);
    }
  }
  const TGIFBitmap read = BitmapFromHandle(deep.Get());
  ASSERT_EQ(read.PixelFormat(), pf32bit);
  EXPECT_EQ(std::memcmp(read.Bits(), true32.Bits(), static_cast<size_t>(true32.Stride()) * 4), 0);
  // An empty bitmap gives an empty handle, not an error.
  EXPECT_FALSE(MakeDIBSection(TGIFBitmap()));
}

TEST(FrameConversionWin, DeviceBitmapsAreReadAs32Bits) {
  TWindowDC screen;
  // Made compatible with the screen and not with a new memory DC, which would give a monochrome
  // bitmap.
  TBitmapHandle device(CreateCompatibleBitmap(screen.Get(), 6, 3));
  {
    TMemoryDC dc(screen.Get());
    // The inner block ends the selection before the bitmap is read, as a bitmap still selected
    // into a DC cannot be read reliably.
    TSelectObject select(dc.Get(), device.Get());
    TBrushHandle red(CreateSolidBrush(RGB(250, 10, 20)));
    const RECT all{0, 0, 6, 3};
    FillRect(dc.Get(), &all, red.Get());
  }
  const TGIFBitmap read = BitmapFromHandle(device.Get());
  ASSERT_EQ(read.PixelFormat(), pf32bit);
  ASSERT_EQ(read.Width(), 6);
  // The last pixel of the bitmap. RGB(250, 10, 20) keeps red in the low byte, while a 32-bit pixel
  // has it in the third: 0xFA0A14.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(read.ScanLine(2))[5] & 0xFFFFFF, 0xFA0A14u);
  EXPECT_THROW(BitmapFromHandle(nullptr), GIFException);
}

TEST(FrameConversionWin, MasksGoOutAndComeBack) {
  // At one bit a pixel a row of 19 spans three bytes, and the marked columns 0, 9 and 18 each fall
  // into a different one.
  TGIFMask mask(19, 3);
  mask.SetTransparent(0, 0);
  mask.SetTransparent(18, 1);
  mask.SetTransparent(9, 2);
  TBitmapHandle handle = MakeMaskBitmap(mask);
  ASSERT_TRUE(handle);
  const std::vector<uint32_t> shown = PixelsOf(handle.Get(), 19, 3);
  EXPECT_EQ(shown[0], 0xFFFFFFu);  // transparent is white
  EXPECT_EQ(shown[1], 0u);
  const TGIFMask back = MaskFromHandle(handle.Get());
  EXPECT_EQ(back.Bits(), mask.Bits());
}

// The frame's colour at (x, y) as $00RRGGBB.
uint32_t ColorOf(TGIFSubImage& frame, int x, int y) {
  // Swaps red and blue: 0xC08040 becomes 0x4080C0.
  const TColor c = frame.ActiveColorMap().GetColor(frame.Pixels(x, y));  // $00BBGGRR
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

bool IsTransparent(TGIFSubImage& frame, int x, int y) {
  // The extension is looked at only once the frame is known to be transparent.
  return frame.Transparent() &&
         frame.Pixels(x, y) == frame.GraphicControlExtension()->TransparentColorIndex();
}

TEST(FrameConversionWin, IconsMetafilesAndPicturesBecomeFrames) {
  TGIFImage image;
  image.SetColorReduction(rmNone);  // the colours as they are

  // An icon of 4 x 2: its mask's set pixels become the transparent colour.
  TGIFBitmap colors(4, 2, pf32bit);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Column x holds 0x102030 times x + 1, so x = 1 gives 0x204060 and x = 3 gives 0x4080C0 with
      // no carry between channels. The masked pixel is black, as an icon needs where the screen
      // shows through. The top byte stays 0 throughout, so the icon has no alpha of its own and
      // the mask decides.
      reinterpret_cast<uint32_t*>(colors.ScanLine(y))[x] =
          x == 0 && y == 0 ? 0 : 0x102030u * (x + 1);
    }
  }
  TGIFMask transparent(4, 2);
  transparent.SetTransparent(0, 0);
  TBitmapHandle color = MakeDIBSection(colors);
  TBitmapHandle mask = MakeMaskBitmap(transparent);
  // TRUE makes an icon and not a cursor. CreateIconIndirect copies both bitmaps, so color and mask
  // still own theirs.
  ICONINFO info{TRUE, 0, 0, mask.Get(), color.Get()};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_TRUE(icon);
  TGIFSubImage iconFrame(&image);
  AssignIcon(iconFrame, icon);
  // The icon goes before the frame is checked, so the frame must hold its own copy of the pixels.
  DestroyIcon(icon);
  ASSERT_EQ(iconFrame.BoundsRect(), (TGIFRect{0, 0, 4, 2}));
  EXPECT_TRUE(IsTransparent(iconFrame, 0, 0));
  EXPECT_FALSE(IsTransparent(iconFrame, 1, 0));
  EXPECT_EQ(ColorOf(iconFrame, 1, 0), 0x204060u);
  EXPECT_EQ(ColorOf(iconFrame, 3, 1), 0x4080C0u);

  // A metafile that fills the left half of its area: the right half stays transparent.
  TWindowDC screen;
  const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSX);
  // The frame of a metafile is given in hundredths of a millimetre, 2540 to the inch. At 96 dpi, 8
  // pixels become 212 and 4 become 106.
  const RECT hundredthsOfMm{0, 0, MulDiv(8, 2540, dpi), MulDiv(4, 2540, dpi)};
  HDC recording = CreateEnhMetaFileW(screen.Get(), nullptr, &hundredthsOfMm, nullptr);
  ASSERT_TRUE(recording);
  TBrushHandle red(CreateSolidBrush(RGB(200, 0, 0)));
  const RECT left{0, 0, 4, 4};
  FillRect(recording, &left, red.Get());
  HENHMETAFILE metafile = CloseEnhMetaFile(recording);
  ASSERT_TRUE(metafile);
  TGIFSubImage metafileFrame(&image);
  AssignMetafile(metafileFrame, metafile);
  DeleteEnhMetaFile(metafile);
  // Converting to hundredths of a millimetre and back rounds, so a pixel may be lost in each
  // direction.
  ASSERT_GE(metafileFrame.Width(), 7);
  ASSERT_GE(metafileFrame.Height(), 3);
  EXPECT_FALSE(IsTransparent(metafileFrame, 1, 1));
  EXPECT_EQ(ColorOf(metafileFrame, 1, 1), 0xC80000u);
  EXPECT_TRUE(IsTransparent(metafileFrame, metafileFrame.Width() - 1, 1));

  // A picture gives its pixels; an empty one leaves the frame cleared.
  TDibSection pixels(3, 1);
  pixels.View().At(2, 0) = MakePixel(255, 0, 0, 250);
  TPicture picture;
  picture.Assign(std::move(pixels));
  TGIFSubImage pictureFrame(&image);
  AssignPicture(pictureFrame, picture);
  ASSERT_EQ(pictureFrame.Width(), 3);
  EXPECT_EQ(ColorOf(pictureFrame, 2, 0), 0x0000FAu);
  AssignPicture(pictureFrame, TPicture());
  EXPECT_TRUE(pictureFrame.Empty());

  // Back to a bitmap: the rendered frame.
  TBitmapHandle back = AssignToBitmap(iconFrame);
  ASSERT_TRUE(back);
  // Element 7 is row 1, column 3 of the four-pixel rows: the last pixel, 0x102030 * 4.
  EXPECT_EQ(PixelsOf(back.Get(), 4, 2)[7], 0x4080C0u);
  EXPECT_FALSE(AssignToBitmap(pictureFrame));
}

TEST(FrameConversionWin, AnEightBitDIBBecomesAFrameOf256Colours) {
  const TGIFBitmap eight = Indexed8(7, 6);
  TBitmapHandle section = MakeDIBSection(eight);
  TGIFImage image;
  const int index = AddBitmap(image, section.Get());
  TGIFSubImage& frame = *image.Images().GetImage(index);
  EXPECT_EQ(frame.ColorMap().Count(), 256);
  // The indices arrive as they were: a bitmap that already has 256 colours is not reduced or
  // renumbered.
  EXPECT_EQ(Bytes(frame.Data(), frame.Data() + frame.DataSize()), test::IndicesOf(eight));
  EXPECT_EQ(frame.ColorMap().GetColor(3), 0x03FC01u);  // red 1, green 252, blue 3: $00BBGGRR

  // With a mask handle the bitmap is a transparent one.
  TGIFMask mask(7, 6);
  mask.SetTransparent(2, 2);
  TBitmapHandle maskHandle = MakeMaskBitmap(mask);
  TGIFSubImage masked(&image);
  AssignBitmap(masked, section.Get(), maskHandle.Get());
  ASSERT_TRUE(masked.Transparent());
  EXPECT_EQ(masked.Pixels(2, 2), masked.GraphicControlExtension()->TransparentColorIndex());
}

// Gives each drawing test a 40 x 20 canvas filled with Paper, whose pixels can be read straight
// from memory. The order of the members matters: Bits is initialised before MakeCanvas stores the
// address in it, and on destruction Select lets go of the bitmap before the DC and the canvas are
// freed.
class FrameDrawing : public ::testing::Test {
 protected:
  static constexpr uint32_t Paper = 0x204060;
  FrameDrawing() : Canvas(MakeCanvas(Bits)), DC(nullptr), Select(DC.Get(), Canvas.Get()) {
    TBrushHandle brush(CreateSolidBrush(RGB(0x20, 0x40, 0x60)));
    const RECT all{0, 0, 40, 20};
    FillRect(DC.Get(), &all, brush.Get());
  }
  static TBitmapHandle MakeCanvas(uint32_t*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = -20;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* memory = nullptr;
    TBitmapHandle section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
    // The memory belongs to the section and is valid only as long as its handle.
    bits = static_cast<uint32_t*>(memory);
    return section;
  }
  uint32_t At(int x, int y) {
    // GDI may hold back drawing calls in a batch; without the flush the memory could still show
    // the pixels from before.
    GdiFlush();
    return Bits[y * 40 + x] & 0xFFFFFF;
  }

  uint32_t* Bits = nullptr;
  TBitmapHandle Canvas;
  TMemoryDC DC;
  TSelectObject Select;
};

// A 4x2 frame at (2, 1) of a 10x5 image: grey 9 everywhere but index 3, transparent, at (1, 0).
TGIFSubImage* TransparentFrame(TGIFImage& image) {
  test::AddFrame(image, 10, 5, 2, Bytes(50, 0));
  TGIFSubImage* frame = test::AddFrame(image, 4, 2, 10, Bytes{9, 3, 9, 9, 9, 9, 9, 9}, 2, 1);
  auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
  // Keeps a plain pointer, because the frame's list owns the extension after the move.
  TGIFGraphicControlExtension* raw = gce.get();
  frame->Extensions().Add(std::move(gce));
  raw->SetTransparent(true);
  raw->SetTransparentColorIndex(3);
  return frame;
}

TEST_F(FrameDrawing, TransparentPixelsKeepTheCanvas) {
  TGIFImage image;
  TGIFSubImage* frame = TransparentFrame(image);
  // The target has the size of the image, so nothing is scaled: the frame covers x 2 to 5 and y 1
  // to 2, and its transparent pixel (1, 0) lands on (3, 1).
  Draw(*frame, DC.Get(), TGIFRect{0, 0, 10, 5}, true, false);
  EXPECT_EQ(At(2, 1), 0x090909u);
  EXPECT_EQ(At(3, 1), Paper);  // transparent
  EXPECT_EQ(At(5, 2), 0x090909u);
  EXPECT_EQ(At(6, 2), Paper);  // outside the frame
  EXPECT_EQ(At(1, 1), Paper);
  // Opaque drawing shows the transparent index's colour.
  Draw(*frame, DC.Get(), TGIFRect{0, 0, 10, 5}, false, false);
  EXPECT_EQ(At(3, 1), 0x030303u);
}

TEST_F(FrameDrawing, StretchedTransparencyKeepsTheCanvasAndItsColours) {
  TGIFImage image;
  TGIFSubImage* frame = TransparentFrame(image);
  // Blits with a monochrome mask depend on the DC's text and background colours. These values
  // differ from the defaults, so the checks at the end show whether Draw puts back what it found.
  SetTextColor(DC.Get(), RGB(1, 2, 3));
  SetBkColor(DC.Get(), RGB(4, 5, 6));
  Draw(*frame, DC.Get(), TGIFRect{0, 0, 20, 10}, true, false);  // twice the size
  // At twice the size frame pixel (0, 0) starts at (4, 2), the transparent one covers x 6 to 7 and
  // y 2 to 3, and the next begins at x = 8.
  EXPECT_EQ(At(4, 2), 0x090909u);
  EXPECT_EQ(At(6, 2), Paper);
  EXPECT_EQ(At(7, 3), Paper);
  EXPECT_EQ(At(8, 3), 0x090909u);
  EXPECT_EQ(GetTextColor(DC.Get()), RGB(1, 2, 3));
  EXPECT_EQ(GetBkColor(DC.Get()), RGB(4, 5, 6));
}

TEST_F(FrameDrawing, TilesRepeatTheFrameAScreenApart) {
  TGIFImage image;
  TGIFSubImage* frame = TransparentFrame(image);
  Draw(*frame, DC.Get(), TGIFRect{0, 0, 40, 20}, true, true);
  // Tiles lie 10 apart across and 5 down, the size of the image and not of the frame. So (32, 11)
  // is the frame's corner (2, 1) moved by three tiles across and two down, and (22, 16) by two and
  // three.
  for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{2, 1}, {12, 1}, {32, 11}, {22, 16}}) {
    EXPECT_EQ(At(X, Y), 0x090909u) << X << "," << Y;
    EXPECT_EQ(At(X + 1, Y), Paper) << X << "," << Y;
  }
  // The corner lies outside the frame in the first tile, so the canvas shows there.
  EXPECT_EQ(At(0, 0), Paper);
}

}  // namespace
}  // namespace qv
