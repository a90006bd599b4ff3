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
  const UINT Format = GIFClipboardFormat();
  ASSERT_NE(Format, 0u);
  GIFImageModuleStart();
  EXPECT_EQ(GIFClipboardFormat(), Format);
  wchar_t Name[64] = {};
  GetClipboardFormatNameW(Format, Name, 64);
  EXPECT_STREQ(Name, L"GIF Image");
  EXPECT_FALSE(DisplayIsPaletted);  // Wine's screen here is 32 bits deep
}

TEST(GIFImageModule, GIFTextIsInTheAnsiCodePage) {
  GIFImageModuleStart();
  ASSERT_EQ(GetACP(), 1252u);
  TGIFImage Image;
  TGIFSubImage* Frame = test::AddFrame(Image, 1, 1, 2, Bytes{0});
  auto Comment = std::make_unique<TGIFCommentExtension>(Frame);
  Comment->Text() = {"caf\xC3\xA9"};  // UTF-8
  Frame->Extensions().Add(std::move(Comment));
  const Bytes File = test::SaveBytes(Image);
  EXPECT_EQ(Bytes(File.begin() + 13, File.begin() + 13 + 8),
            (Bytes{0x21, 0xFE, 4, 'c', 'a', 'f', 0xE9, 0}));

  MemoryByteStream Back(Bytes{4, 'c', 'a', 'f', 0xE9, 0});
  TGIFStrings Lines;
  ReadStringsFromSubBlocks(Back, Lines);
  EXPECT_EQ(Lines, TGIFStrings{"caf\xC3\xA9"});
}

TEST(GIFImageModule, PutsTheWholeFileOnTheClipboard) {
  GIFImageModuleStart();
  HWND Owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(Owner);
  TGIFImage Image;
  test::AddFrame(Image, 3, 2, 4, Bytes{0, 1, 2, 3, 2, 1});
  ASSERT_TRUE(OpenClipboard(Owner));
  EmptyClipboard();
  PutGIFDataOnClipboard(Image);
  CloseClipboard();

  ASSERT_TRUE(OpenClipboard(Owner));
  HANDLE Data = GetClipboardData(GIFClipboardFormat());
  ASSERT_TRUE(Data);
  const auto* Bytes_ = static_cast<const std::uint8_t*>(GlobalLock(Data));
  const Bytes OnClipboard(Bytes_, Bytes_ + test::SaveBytes(Image).size());
  GlobalUnlock(Data);
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(Owner);
  EXPECT_EQ(OnClipboard, test::SaveBytes(Image));

  // A clipboard the caller did not open refuses the data.
  EXPECT_THROW(PutGIFDataOnClipboard(Image), GIFException);
}

}  // namespace
}  // namespace qv
