// The reader on the platform, under Wine: GIF data and bitmaps from the clipboard, and files
// with names outside the ANSI code page.
#include "recording/gif/gif_reader_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/wide_win.h"
#include "recording/gif/gif_image_win.h"
#include "recording/gif/gif_reader.h"
#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/error_of.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using test::ErrorOf;

using test::Bytes;

// Loads GIF images from a global memory block, the open clipboard, a bitmap, a module's resource
// and a file with a Unicode name. Most sources are built with AddFrame and turned into bytes by
// SaveBytes or SaveToFile, then read back and compared; failures are checked by their message.
// This helper holds such bytes in a movable block with filler behind them and frees it at the end
// of its scope, so loading must leave the handle to the caller.
struct GlobalBlock {
  HGLOBAL Handle;
  explicit GlobalBlock(const Bytes& data) : Handle(GlobalAlloc(GMEM_MOVEABLE, data.size() + 100)) {
    // Larger than the file, as clipboard blocks may be.
    auto* p = static_cast<uint8_t*>(GlobalLock(Handle));
    std::memcpy(p, data.data(), data.size());
    // The filler is not zero, so reading on past the end of the GIF data would meet bytes that are
    // neither a terminator nor padding.
    std::memset(p + data.size(), 0xEE, 100);
    GlobalUnlock(Handle);
  }
  ~GlobalBlock() { GlobalFree(Handle); }
};

TEST(GIFClipboardReading, AGIFBlockIsReadAsAFile) {
  GIFImageModuleStart();
  TGIFImage source;
  test::AddFrame(source, 3, 2, 4, Bytes{0, 1, 2, 3, 2, 1});
  test::AddFrame(source, 2, 2, 2, Bytes{1, 0, 0, 1}, 1, 0);
  GlobalBlock block(test::SaveBytes(source));
  TGIFImage image;
  LoadFromClipboardFormat(image, GIFClipboardFormat(), block.Handle, nullptr);
  ASSERT_EQ(image.Images().Count(), 2);
  EXPECT_EQ(Bytes(image.Images().GetImage(0)->Data(), image.Images().GetImage(0)->Data() + 6),
            (Bytes{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(image.Images().GetImage(1)->Left(), 1);

  // Broken data fails as a file would.
  GlobalBlock broken(Bytes{'G', 'I', 'F', '8', '9', 'a', 1});
  // The filler follows these seven bytes, so the screen descriptor is completed with 0xEE. As its
  // flags byte that announces a global colour table of 128 colours, 384 bytes, and the block ends
  // long before that.
  EXPECT_EQ(ErrorOf<GIFException>([&] {
              LoadFromClipboardFormat(image, GIFClipboardFormat(), broken.Handle, nullptr);
            }),
            "Premature end of data");
}

TEST(GIFClipboardReading, FromTheClipboardItself) {
  GIFImageModuleStart();
  HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  TGIFImage source;
  test::AddFrame(source, 5, 1, 8, Bytes{7, 6, 5, 4, 3});
  TGIFImage image;
  // One short session: the other clipboard tests of this suite may run beside this one.
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  PutGIFDataOnClipboard(source);
  // With a null handle the loader fetches the data itself from the clipboard, which must be open.
  // The messages are kept and checked after CloseClipboard, because an ASSERT that failed in
  // between would return with the clipboard still open.
  const std::string error = ErrorOf<GIFException>(
      [&] { LoadFromClipboardFormat(image, GIFClipboardFormat(), nullptr, nullptr); });
  const std::string noText =
      ErrorOf<GIFException>([&] { LoadFromClipboardFormat(image, CF_TEXT, nullptr, nullptr); });
  EmptyClipboard();
  CloseClipboard();
  DestroyWindow(owner);
  EXPECT_EQ(error, "");
  ASSERT_EQ(image.Images().Count(), 1);
  // The clipboard's block is gone by now, so the image has to hold its own data.
  EXPECT_EQ(image.Images().GetImage(0)->Width(), 5);
  EXPECT_EQ(noText, "Unsupported clipboard format");
}

TEST(GIFClipboardReading, ABitmapBecomesTheOneFrame) {
  GIFImageModuleStart();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 3;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap);
  auto* pixel = static_cast<uint32_t*>(bits);
  // Blue and red alternate, and with an even width every row starts with blue, so the bottom-up
  // row order makes no difference.
  for (int i = 0; i < 12; ++i) pixel[i] = i % 2 ? 0x00FF0000 : 0x000000FF;
  TGIFImage image;
  // The two frames put in here must be replaced by the bitmap, not joined by it.
  test::AddFrame(image, 1, 1, 2, Bytes{0});
  test::AddFrame(image, 1, 1, 2, Bytes{0});
  LoadFromClipboardFormat(image, CF_BITMAP, bitmap, nullptr);
  // The bitmap remains the caller's after loading, so the test deletes it.
  DeleteObject(bitmap);
  ASSERT_EQ(image.Images().Count(), 1);
  EXPECT_EQ(image.Images().GetImage(0)->BoundsRect(), (TGIFRect{0, 0, 4, 3}));
  EXPECT_EQ(ErrorOf<GIFException>([&] { LoadFromClipboardFormat(image, CF_DIB, bitmap, nullptr); }),
            "Unsupported clipboard format");
}

TEST(GIFResourceReading, AnRCDataResourceIsReadAsAFile) {
  TGIFImage source;
  test::AddFrame(source, 2, 1, 2, Bytes{1, 0});
  test::AddFrame(source, 2, 1, 2, Bytes{0, 1});
  const Bytes file = test::SaveBytes(source);
  // A module of our own with the file as a resource: a copy of this program.
  const test::TTempFolder folder;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring module = ToWide(folder.Utf8()) + L"\\with_resource.exe";
  // Windows does not let the file of a running program be updated, hence the copy.
  ASSERT_TRUE(CopyFileW(self, module.c_str(), FALSE));
  HANDLE update = BeginUpdateResourceW(module.c_str(), FALSE);
  ASSERT_TRUE(update);
  // Type 10 is RT_RCDATA. The resource is stored under a name, the same one the loader is asked
  // for later.
  ASSERT_TRUE(UpdateResourceW(update, MAKEINTRESOURCEW(10), L"ANIMATION",
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                              const_cast<uint8_t*>(file.data()), static_cast<DWORD>(file.size())));
  // FALSE writes the pending update; until this call the file does not contain the resource, so it
  // is loaded only afterwards.
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
  // Mapped as data, the module gives access to its resources without running any of its code.
  HMODULE instance = LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(instance);
  TGIFImage image;
  LoadFromResourceName(image, instance, L"ANIMATION");
  EXPECT_EQ(image.Images().Count(), 2);
  EXPECT_EQ(test::SaveBytes(image), file);
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { LoadFromResourceName(image, instance, L"NONE"); }),
            "Resource NONE not found");
  // The module has to be unloaded first, since a mapped file cannot be deleted.
  FreeLibrary(instance);
  DeleteFileW(module.c_str());
}

TEST(GIFFileReading, NamesOutsideTheAnsiCodePage) {
  TGIFImage source;
  test::AddFrame(source, 2, 2, 2, Bytes{1, 0, 0, 1});
  test::AddFrame(source, 2, 2, 2, Bytes{0, 1, 1, 0});
  // "Görüntü_Ğş_Ω.gif" in UTF-8: Turkish letters and a Greek one.
  const test::TTempFolder folder;
  // Code page 1252 has no Ğ, ş or Ω, so a path that went through it would lose these letters.
  const std::string name =
      folder.Utf8() + "\\G\xC3\xB6r\xC3\xBCnt\xC3\xBC_\xC4\x9E\xC5\x9F_\xCE\xA9.gif";
  source.SaveToFile(name);
  TGIFImage image;
  image.LoadFromFile(name);
  EXPECT_EQ(image.Images().Count(), 2);
  // Given the name and not the loaded image, this has to open the file on its own.
  EXPECT_EQ(GIFFrameCount(name), 2);
}

}  // namespace
}  // namespace qv
