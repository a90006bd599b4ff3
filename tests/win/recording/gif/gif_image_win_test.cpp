// The codec's module start and the clipboard under Wine.
#include "recording/gif/gif_image_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/gdi_objects_win.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

// Exercises the GIF image's Windows side: registering the clipboard format, turning comment text
// into the ANSI code page and back, putting images on the clipboard, and exchanging pictures with
// other graphics. The clipboard tests use a message-only window as owner, fill the clipboard in
// one session, then open it again and compare the stored block with what SaveBytes gives for the
// same image. GIFImageModuleStart comes before any use of GIFClipboardFormat.
TEST(GIFImageModule, StartsOnce) {
  GIFImageModuleStart();
  const UINT format = GIFClipboardFormat();
  ASSERT_NE(format, 0u);
  GIFImageModuleStart();
  EXPECT_EQ(GIFClipboardFormat(), format);
  wchar_t name[64] = {};
  GetClipboardFormatNameW(format, name, 64);
  EXPECT_STREQ(name, L"GIF Image");
  EXPECT_FALSE(DisplayIsPaletted);  // Wine's screen here is 32 bits deep
}

TEST(GIFImageModule, GIFTextIsInTheAnsiCodePage) {
  GIFImageModuleStart();
  // The byte expected for é below, 0xE9, holds only in code page 1252, so the test stops here
  // under another one.
  ASSERT_EQ(GetACP(), 1252u);
  TGIFImage image;
  TGIFSubImage* frame = test::AddFrame(image, 1, 1, 2, Bytes{0});
  auto comment = std::make_unique<TGIFCommentExtension>(frame);
  comment->Text() = {"caf\xC3\xA9"};  // UTF-8
  frame->Extensions().Add(std::move(comment));
  const Bytes file = test::SaveBytes(image);
  // The header takes 6 bytes and the screen descriptor 7, so with no global colour table the
  // comment extension starts at offset 13. Its length byte is 4 and not 5, because é is two bytes
  // in UTF-8 but one in the code page.
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 13 + 8),
            (Bytes{0x21, 0xFE, 4, 'c', 'a', 'f', 0xE9, 0}));

  TMemoryByteStream back(Bytes{4, 'c', 'a', 'f', 0xE9, 0});
  TGIFStrings lines;
  ReadStringsFromSubBlocks(back, lines);
  EXPECT_EQ(lines, TGIFStrings{"caf\xC3\xA9"});
}

TEST(GIFImageModule, PutsTheWholeFileOnTheClipboard) {
  GIFImageModuleStart();
  HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  TGIFImage image;
  test::AddFrame(image, 3, 2, 4, Bytes{0, 1, 2, 3, 2, 1});
  ASSERT_TRUE(OpenClipboard(owner));
  // Emptying makes the window given to OpenClipboard the clipboard's owner; with a null window
  // SetClipboardData would fail afterwards.
  EmptyClipboard();
  PutGIFDataOnClipboard(image);
  CloseClipboard();

  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE data = GetClipboardData(GIFClipboardFormat());
  ASSERT_TRUE(data);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
  // Copied while the block is locked, since EmptyClipboard frees it. The length comes from the
  // saved file because a global block may be larger than what was asked for.
  const Bytes onClipboard(bytes, bytes + test::SaveBytes(image).size());
  GlobalUnlock(data);
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(owner);
  EXPECT_EQ(onClipboard, test::SaveBytes(image));

  // A clipboard the caller did not open refuses the data.
  EXPECT_THROW(PutGIFDataOnClipboard(image), GIFException);
}

TEST(GIFImageModule, GivesTheClipboardItsBitmapAndItsFile) {
  GIFImageModuleStart();
  HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  TGIFImage image;
  const std::vector<TGIFColor> map = {{200, 10, 10}, {10, 200, 10}};
  image.GlobalColorMap().ImportColorMap(map.data(), 2);
  test::AddFrame(image, 2, 1, 0, Bytes{0, 1});
  UINT format = 0;
  HANDLE data = nullptr;
  // A non-null start value, so that the later check proves the call itself wrote null.
  HPALETTE palette = reinterpret_cast<HPALETTE>(intptr_t{1});
  TGIFImage empty;
  SaveToClipboardFormat(empty, format, data, palette);
  EXPECT_EQ(format, 0u);  // nothing for an empty image

  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // The GIF file goes onto the clipboard inside this call, while the bitmap is only handed back
  // for the caller to set. The clipboard must therefore be open already.
  SaveToClipboardFormat(image, format, data, palette);
  EXPECT_EQ(format, static_cast<UINT>(CF_BITMAP));
  EXPECT_EQ(palette, nullptr);
  // Once this succeeds the system owns the bitmap, so the test does not delete it.
  ASSERT_TRUE(SetClipboardData(format, data));
  CloseClipboard();

  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE gif = GetClipboardData(GIFClipboardFormat());
  ASSERT_TRUE(gif);
  const Bytes file = test::SaveBytes(image);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(gif));
  EXPECT_EQ(Bytes(bytes, bytes + file.size()), file);
  GlobalUnlock(gif);
  auto* bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_TRUE(bitmap);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  uint32_t pixels[2] = {};
  TWindowDC screen;
  EXPECT_EQ(GetDIBits(screen.Get(), bitmap, 0, 1, pixels, &info, DIB_RGB_COLORS), 1);
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(owner);
  // The top byte of a 32-bit RGB pixel carries no colour and is masked off; 200, 10, 10 reads as
  // 0xC80A0A.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xC80A0Au);
  EXPECT_EQ(pixels[1] & 0xFFFFFF, 0x0AC80Au);
}

TEST(GIFImageModule, OtherGraphicsBecomeTheOneFrame_AndTheImageABitmap) {
  TGIFImage image;
  image.SetColorReduction(rmNone);
  // This 9 x 9 frame has to be gone after the assignment, which leaves one frame of 3 x 2.
  test::AddFrame(image, 9, 9, 2, Bytes(81, 1));
  TDibSection pixels(3, 2);
  pixels.View().Fill(MakePixel(255, 30, 60, 90));
  TPicture picture;
  picture.Assign(std::move(pixels));
  AssignPicture(image, picture);
  ASSERT_EQ(image.Images().Count(), 1);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(image.Images().GetImage(0)->ColorMap().GetColor(0), 0x5A3C1Eu);  // $00BBGGRR

  TBitmapHandle bitmap = AssignToBitmap(image);
  ASSERT_TRUE(bitmap);
  BITMAP size{};
  GetObjectW(bitmap.Get(), sizeof size, &size);
  EXPECT_EQ(size.bmWidth, 3);
  EXPECT_EQ(size.bmHeight, 2);
  TGIFImage none;
  EXPECT_FALSE(AssignToBitmap(none));

  // A graphic that cannot be read leaves the image empty.
  EXPECT_THROW(AssignIcon(image, nullptr), GIFException);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
}

}  // namespace
}  // namespace qv
