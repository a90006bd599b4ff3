// The reader on the platform, under Wine: GIF data and bitmaps from the clipboard, and files
// with names outside the ANSI code page.
#include "recording/gif/gif_reader_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "recording/gif/gif_image_win.h"
#include "recording/gif/gif_reader.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const GIFException& E) {
    return E.what();
  }
  return "";
}

struct GlobalBlock {
  HGLOBAL Handle;
  explicit GlobalBlock(const Bytes& Data) : Handle(GlobalAlloc(GMEM_MOVEABLE, Data.size() + 100)) {
    // Larger than the file, as clipboard blocks may be.
    auto* P = static_cast<uint8_t*>(GlobalLock(Handle));
    std::memcpy(P, Data.data(), Data.size());
    std::memset(P + Data.size(), 0xEE, 100);
    GlobalUnlock(Handle);
  }
  ~GlobalBlock() { GlobalFree(Handle); }
};

TEST(GIFClipboardReading, AGIFBlockIsReadAsAFile) {
  GIFImageModuleStart();
  TGIFImage Source;
  test::AddFrame(Source, 3, 2, 4, Bytes{0, 1, 2, 3, 2, 1});
  test::AddFrame(Source, 2, 2, 2, Bytes{1, 0, 0, 1}, 1, 0);
  GlobalBlock Block(test::SaveBytes(Source));
  TGIFImage Image;
  LoadFromClipboardFormat(Image, GIFClipboardFormat(), Block.Handle, nullptr);
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(Bytes(Image.Images().GetImage(0)->Data(), Image.Images().GetImage(0)->Data() + 6),
            (Bytes{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(Image.Images().GetImage(1)->Left(), 1);

  // Broken data fails as a file would.
  GlobalBlock Broken(Bytes{'G', 'I', 'F', '8', '9', 'a', 1});
  EXPECT_EQ(ErrorOf([&] {
              LoadFromClipboardFormat(Image, GIFClipboardFormat(), Broken.Handle, nullptr);
            }),
            "Premature end of data");
}

TEST(GIFClipboardReading, FromTheClipboardItself) {
  GIFImageModuleStart();
  HWND Owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(Owner);
  TGIFImage Source;
  test::AddFrame(Source, 5, 1, 8, Bytes{7, 6, 5, 4, 3});
  TGIFImage Image;
  // One short session: the other clipboard tests of this suite may run beside this one.
  ASSERT_TRUE(OpenClipboard(Owner));
  EmptyClipboard();
  PutGIFDataOnClipboard(Source);
  const std::string Error =
      ErrorOf([&] { LoadFromClipboardFormat(Image, GIFClipboardFormat(), nullptr, nullptr); });
  const std::string NoText =
      ErrorOf([&] { LoadFromClipboardFormat(Image, CF_TEXT, nullptr, nullptr); });
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(Owner);
  EXPECT_EQ(Error, "");
  ASSERT_EQ(Image.Images().Count(), 1);
  EXPECT_EQ(Image.Images().GetImage(0)->Width(), 5);
  EXPECT_EQ(NoText, "Unsupported clipboard format");
}

TEST(GIFClipboardReading, ABitmapBecomesTheOneFrame) {
  GIFImageModuleStart();
  BITMAPINFO Info = {};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = 4;
  Info.bmiHeader.biHeight = 3;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  void* Bits = nullptr;
  HBITMAP Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  ASSERT_TRUE(Bitmap);
  auto* Pixel = static_cast<uint32_t*>(Bits);
  for (int i = 0; i < 12; ++i) Pixel[i] = i % 2 ? 0x00FF0000 : 0x000000FF;
  TGIFImage Image;
  test::AddFrame(Image, 1, 1, 2, Bytes{0});
  test::AddFrame(Image, 1, 1, 2, Bytes{0});
  LoadFromClipboardFormat(Image, CF_BITMAP, Bitmap, nullptr);
  DeleteObject(Bitmap);
  ASSERT_EQ(Image.Images().Count(), 1);
  EXPECT_EQ(Image.Images().GetImage(0)->BoundsRect(), (TGIFRect{0, 0, 4, 3}));
  EXPECT_EQ(ErrorOf([&] { LoadFromClipboardFormat(Image, CF_DIB, Bitmap, nullptr); }),
            "Unsupported clipboard format");
}

TEST(GIFFileReading, NamesOutsideTheAnsiCodePage) {
  TGIFImage Source;
  test::AddFrame(Source, 2, 2, 2, Bytes{1, 0, 0, 1});
  test::AddFrame(Source, 2, 2, 2, Bytes{0, 1, 1, 0});
  // "Görüntü_Ğş_Ω.gif" in UTF-8: Turkish letters and a Greek one.
  const std::filesystem::path Folder = std::filesystem::temp_directory_path();
  const std::string Name =
      Folder.string() + "\\G\xC3\xB6r\xC3\xBCnt\xC3\xBC_\xC4\x9E\xC5\x9F_\xCE\xA9.gif";
  Source.SaveToFile(Name);
  TGIFImage Image;
  Image.LoadFromFile(Name);
  EXPECT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(GIFFrameCount(Name), 2);
  std::filesystem::remove(std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(Name.data()), Name.size())));
}

}  // namespace
}  // namespace qv
