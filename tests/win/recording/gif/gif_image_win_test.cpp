// The codec's module start and the clipboard under Wine.
#include "recording/gif/gif_image_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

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
  ASSERT_EQ(GetACP(), 1252u);
  TGIFImage image;
  TGIFSubImage* frame = test::AddFrame(image, 1, 1, 2, Bytes{0});
  auto comment = std::make_unique<TGIFCommentExtension>(frame);
  comment->Text() = {"caf\xC3\xA9"};  // UTF-8
  frame->Extensions().Add(std::move(comment));
  const Bytes file = test::SaveBytes(image);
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
  EmptyClipboard();
  PutGIFDataOnClipboard(image);
  CloseClipboard();

  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE data = GetClipboardData(GIFClipboardFormat());
  ASSERT_TRUE(data);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
  const Bytes onClipboard(bytes, bytes + test::SaveBytes(image).size());
  GlobalUnlock(data);
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(owner);
  EXPECT_EQ(onClipboard, test::SaveBytes(image));

  // A clipboard the caller did not open refuses the data.
  EXPECT_THROW(PutGIFDataOnClipboard(image), GIFException);
}

}  // namespace
}  // namespace qv
