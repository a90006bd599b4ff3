/*
 * Tests how GDI+ bitmaps are encoded into a byte stream or a file, decoded again, resized and
 * saved under generated names. Most tests draw a known picture, hand it to EncodeGPImage, read the
 * result back through DecodeImageStream and compare size and pixels. A successful encode takes the
 * caller's bitmap and leaves the pointer empty, so a test draws a new picture for each encode.
 * GDI+ is started once for the whole run, while the fixture resets the shared JPEG quality and
 * supplies a temporary folder for each test.
 */
#include "app/image_encoding_win.h"

#include <psapi.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/file_names_win.h"
#include "app/settings_store.h"
#include "platform/text/wide_win.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// gtest runs SetUp before the first test and TearDown after the last, so GDI+ objects have to be
// created and destroyed inside tests. A bitmap kept in a static variable would outlive the
// shutdown.
class GdiPlusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    // The output argument may be null because the default input keeps the GDI+ background thread.
    // A fatal failure here stops gtest from running the tests at all.
    ASSERT_EQ(Gdiplus::GdiplusStartup(&Token, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(Token); }
  ULONG_PTR Token = 0;
};
// The variable exists for its initializer, which registers the environment before main starts the
// tests. gtest owns the object and deletes it.
const auto* const kGdiPlus = ::testing::AddGlobalTestEnvironment(new GdiPlusEnvironment);

// 40 x 30: red, green, blue and white quarters.
constexpr int kW = 40, kH = 30;
// Row by row: top left, top right, bottom left, bottom right, all opaque. QuarterAt relies on this
// order.
const Gdiplus::ARGB kQuarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

Gdiplus::ARGB QuarterAt(int x, int y) {
  // The bottom half adds 2 and the right half adds 1: (30, 7) gives 0 + 1, green, and (10, 22)
  // gives 2 + 0, blue.
  return kQuarters[(y >= kH / 2) * 2 + (x >= kW / 2)];
}

std::unique_ptr<Gdiplus::Bitmap> Quarters() {
  auto b = std::make_unique<Gdiplus::Bitmap>(kW, kH, PixelFormat32bppARGB);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) b->SetPixel(x, y, Gdiplus::Color(QuarterAt(x, y)));
  return b;
}

// Gradients and noise, so that the JPEG quality shows in the size.
std::unique_ptr<Gdiplus::Bitmap> Photo() {
  auto b = std::make_unique<Gdiplus::Bitmap>(160, 120, PixelFormat32bppARGB);
  // The fixed seed makes every call draw the same picture, so two encodes of it differ only by
  // their settings.
  srand(3);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      b->SetPixel(x, y,
                  Gdiplus::Color(255, static_cast<BYTE>(x * 255 / 160),
                                 static_cast<BYTE>((y * 2 + rand() % 40) & 255),
                                 static_cast<BYTE>(rand() % 256)));
  return b;
}

// Compares blue, green and red, each within the tolerance. Alpha is left out, so a test that cares
// about opacity must check it separately.
bool Near(Gdiplus::ARGB a, Gdiplus::ARGB b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    // The channels become int before the subtraction, since ARGB is unsigned and 0 - 1 would wrap
    // to a huge value.
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Decoded size and the centre of every quarter.
void ExpectQuarters(Gdiplus::Bitmap& b, int tolerance, const char* what) {
  // A fatal check in a helper returns from the helper alone. It keeps the pixel reads below inside
  // the picture, while the calling test goes on.
  ASSERT_EQ(b.GetWidth(), static_cast<UINT>(kW)) << what;
  ASSERT_EQ(b.GetHeight(), static_cast<UINT>(kH)) << what;
  // Each quarter is 20 x 15, so these points lie far from the seams, where JPEG blurs the colours.
  // The first element is spelled as a pair to give the list its type; the others convert to it.
  for (const auto& [x, y] : {std::pair{10, 7}, {30, 7}, {10, 22}, {30, 22}}) {
    Gdiplus::Color c;
    b.GetPixel(x, y, &c);
    EXPECT_TRUE(Near(c.GetValue(), QuarterAt(x, y), tolerance))
        << what << " at " << x << "," << y << ": " << std::hex << c.GetValue();
  }
}

class ImageEncoding : public ::testing::Test {
 protected:
  // JPEGQuality is shared by the whole program, so a test that changes it would otherwise affect
  // the tests after it.
  void SetUp() override { JPEGQuality = 75; }
  // The files a test made in the program's own temporary folder.
  void TearDown() override {
    for (const std::string& f : Files) DeleteFileW(ToWide(f).c_str());
  }
  std::string Temp(const char* name) const { return Folder.File(name); }
  test::TTempFolder Folder;
  // A test adds a name as soon as it has it, before checking anything, so that TearDown removes
  // the file even when a check fails.
  std::vector<std::string> Files;
};

TEST_F(ImageEncoding, EachTypeDecodesBackToThePicture) {
  // The magic is what the encoded data must start with. Only JPEG is lossy for these colours and
  // gets a tolerance.
  const struct {
    const char* mime;
    const char* magic;
    int tolerance;
  } cases[] = {
      {"image/png", "\x89PNG", 0},
      {"image/bmp", "BM", 0},
      {"image/gif", "GIF8", 0},  // pure colours are in the halftone palette
      {"image/jpeg", "\xFF\xD8\xFF", 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mime);
    auto bitmap = Quarters();
    // Old content shows that encoding replaces the stream: if it appended, the magic would not be
    // at the front.
    Bytes stream{1, 2, 3};
    ASSERT_TRUE(EncodeGPImage(bitmap, c.mime, "", &stream));
    EXPECT_FALSE(bitmap) << "the caller's bitmap is freed";
    // The longest magic has 4 bytes, so the range taken below stays inside the stream.
    ASSERT_GT(stream.size(), 4u);
    EXPECT_EQ(std::string(stream.begin(), stream.begin() + std::strlen(c.magic)), c.magic);
    ExpectQuarters(*DecodeImageStream(stream), c.tolerance, c.mime);
  }
}

TEST_F(ImageEncoding, AFileNameWinsOverTheStream) {
  const std::string file = Temp("qv_encode.png");
  auto bitmap = Quarters();
  // With a file name given, the stream must keep these bytes and the picture must go to the file
  // alone.
  Bytes stream{7, 7, 7};
  ASSERT_TRUE(EncodeGPImage(bitmap, "image/png", file, &stream));
  EXPECT_EQ(stream, (Bytes{7, 7, 7}));
  const Bytes data = test::ReadBytes<Bytes>(file);
  ExpectQuarters(*DecodeImageStream(data), 0, "file");
}

// Wine's ntdll exports this function and the one of Windows does not. The module is loaded in
// every process, so its handle can be asked for without loading it.
bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST_F(ImageEncoding, JPEGQualityChangesTheSize) {
  size_t sizes[2];
  int i = 0;
  for (uint8_t quality : {40, 100}) {
    JPEGQuality = quality;
    auto bitmap = Photo();
    Bytes stream;
    ASSERT_TRUE(EncodeGPImage(bitmap, "image/jpeg", "", &stream));
    ASSERT_EQ(DecodeImageStream(stream)->GetWidth(), 160u);
    sizes[i++] = stream.size();
  }
  // Wine 8's GDI+ passes no encoder parameters on to its JPEG encoder.
  if (UnderWine() && sizes[0] == sizes[1]) GTEST_SKIP() << "Wine ignores EncoderQuality";
  // Quality 100 must take over one and a half times the bytes of quality 40: if the first size is
  // 4000, the second must exceed 6000.
  EXPECT_LT(sizes[0] * 3 / 2, sizes[1]) << sizes[0] << " vs " << sizes[1];
}

TEST_F(ImageEncoding, NothingToWriteStillFreesTheBitmap) {
  std::unique_ptr<Gdiplus::Bitmap> none;
  // Without a bitmap the result is false, even though there is nowhere to write either.
  EXPECT_FALSE(EncodeGPImage(none, "image/png", "", nullptr));
  auto bitmap = Quarters();
  // A name of blanks counts as no name. With no stream either, the call succeeds, writes nothing
  // and still frees the bitmap.
  EXPECT_TRUE(EncodeGPImage(bitmap, "image/png", "   ", nullptr));
  EXPECT_FALSE(bitmap);
  // No encoder is needed when nothing is written.
  bitmap = Quarters();
  EXPECT_TRUE(EncodeGPImage(bitmap, "N/A", "", nullptr));
}

// A file that cannot be written is named with the system's reason; nothing of it stays.
TEST_F(ImageEncoding, AFileThatCannotBeWrittenIsNamedWithTheReason) {
  // The unnamed stream closes at the end of this statement, so a plain file exists where the
  // second path below expects a folder.
  std::ofstream(PathFromUtf8(Temp("file"))) << "not a folder";
  for (const std::string& file :
       {std::string("C:\\no\\such\\folder\\x.png"), Temp("file") + "\\x.png"}) {
    SCOPED_TRACE(file);
    auto bitmap = Quarters();
    try {
      EncodeGPImage(bitmap, "image/png", file, nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      const std::string text = e.what();
      // The message must carry the system's error, not a GDI+ status, which would say little about
      // the path.
      EXPECT_EQ(text.find("GDI+"), std::string::npos) << text;
      EXPECT_NE(text.find(file), std::string::npos) << text;
      // The text must exceed the path by more than 30 characters, which leaves room for a reason
      // beside the name.
      EXPECT_GT(text.size(), file.size() + 30) << "no reason: " << text;
    }
    EXPECT_FALSE(bitmap);
    EXPECT_FALSE(FileExists(file));
  }
}

TEST_F(ImageEncoding, FailuresNameTheGdiPlusStatus) {
  auto bitmap = Quarters();
  Bytes stream;
  // The same type passes when nothing is written; with a stream to fill, the lack of an encoder
  // becomes an error.
  EXPECT_THROW(EncodeGPImage(bitmap, "N/A", "", &stream), std::runtime_error);
  EXPECT_EQ(GdiPlusStatusName(Gdiplus::Win32Error), "Win32Error (7)");
  // A status without a known name is given as its bare number.
  EXPECT_EQ(GdiPlusStatusName(static_cast<Gdiplus::Status>(99)), "99");
}

TEST_F(ImageEncoding, ReEncodeReplacesTheStreamsContent) {
  auto bitmap = Quarters();
  Bytes stream;
  ASSERT_TRUE(EncodeGPImage(bitmap, "image/bmp", "", &stream));
  // Type 2 is PNG, as the first bytes checked below show. The stream is both the input and the
  // output.
  ReEncodeImageStream(stream, GetImageTypeInfo(2), "");
  ASSERT_GT(stream.size(), 8u);
  EXPECT_EQ(stream[0], 0x89);
  EXPECT_EQ(stream[1], 'P');
  ExpectQuarters(*DecodeImageStream(stream), 0, "re-encoded");
  // Garbage does not decode.
  Bytes garbage(100, 0x42);
  EXPECT_THROW(ReEncodeImageStream(garbage, GetImageTypeInfo(2), ""), std::runtime_error);
}

// What the process holds for itself (its commit charge; Wine counts nothing as private).
size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

// Every decode (an upload's, a silent capture's, a thumbnail's) gives back the copy
// of the bytes it read from, whether the bytes held a picture or not.
TEST_F(ImageEncoding, RepeatedDecodesGiveTheirMemoryBack) {
  auto tiny = std::make_unique<Gdiplus::Bitmap>(8, 8, PixelFormat32bppARGB);
  Bytes picture;
  ASSERT_TRUE(EncodeGPImage(tiny, "image/png", "", &picture));
  constexpr size_t kSize = size_t{32} << 20;
  // The decoder stops at the end of the PNG, so the picture stays valid while the copy made of the
  // bytes is 32 MB.
  picture.resize(kSize);  // an 8 x 8 picture followed by zeros
  const Bytes zeros(kSize, 0);
  const size_t before = PrivateBytes();
  // Each pass covers a good decode, a failing one and a resize. If just one of them kept its copy,
  // four passes would add 4 x 32 = 128 MB, well over the 32 MB allowed below.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(DecodeImageStream(picture)->GetWidth(), 8u);
    EXPECT_THROW(DecodeImageStream(zeros), std::runtime_error);
    // Resizing overwrites its stream with a small picture, so it works on a copy and the next pass
    // still has the large one.
    Bytes copy = picture;
    ResizeImageStream(copy, "image/png", "", 4, 4);
  }
  const size_t after = PrivateBytes();
  EXPECT_LT(after, before + kSize)
      << "kept " << (int64_t(after) - int64_t(before)) / 1048576 << " MB";
}

TEST_F(ImageEncoding, ResizeScalesOrRefusesANonPositiveSize) {
  auto bitmap = Quarters();
  Bytes stream;
  ASSERT_TRUE(EncodeGPImage(bitmap, "image/png", "", &stream));
  // A refused size must leave the stream as it was, which is compared after each attempt.
  const Bytes original = stream;
  for (const auto& [w, h] : {std::pair{0, 10}, {10, 0}, {-3, 5}}) {
    try {
      ResizeImageStream(stream, "image/png", "", w, h);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "New size must be greater than zero.");
    }
    EXPECT_EQ(stream, original);
  }
  // Width doubles and height halves, so the proportions are not kept.
  ASSERT_TRUE(ResizeImageStream(stream, "image/png", "", 80, 15));
  auto resized = DecodeImageStream(stream);
  EXPECT_EQ(resized->GetWidth(), 80u);
  EXPECT_EQ(resized->GetHeight(), 15u);
  Gdiplus::Color c;
  // Pixel (70, 3) comes from about (35, 6) in the source, in the top right quarter. The tolerance
  // allows for interpolation.
  resized->GetPixel(70, 3, &c);  // the green quarter, stretched
  EXPECT_TRUE(Near(c.GetValue(), 0xFF00FF00, 16)) << std::hex << c.GetValue();
}

TEST_F(ImageEncoding, SaveBitmapByMimeTypeWritesADeviceBitmap) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // it would have no colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, kW, kH);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int q = 0; q < 4; ++q) {
    const Gdiplus::ARGB c = kQuarters[q];
    // RGB builds a COLORREF, which has red in the lowest byte, while ARGB has blue there, so the
    // channels are taken out one by one.
    HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 255, (c >> 8) & 255, c & 255));
    // For q = 1 this is left 20, top 0, right 40, bottom 15. FillRect leaves out the right and
    // bottom edges, so the quarters meet without overlapping.
    const RECT r{(q % 2) * kW / 2, (q / 2) * kH / 2, (q % 2 + 1) * kW / 2, (q / 2 + 1) * kH / 2};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // The bitmap must leave the DC before it is saved and deleted, because GDI+ cannot use a bitmap
  // that is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  const std::string file = Temp("qv_bitmap.bmp");
  SaveBitmapByMimeType(bmp, nullptr, GetImageTypeInfo(4), file);
  DeleteObject(bmp);
  const Bytes data = test::ReadBytes<Bytes>(file);
  ASSERT_GT(data.size(), 2u);
  EXPECT_EQ(data[0], 'B');
  ExpectQuarters(*DecodeImageStream(data), 0, "bmp file");
}

TEST_F(ImageEncoding, ApplyImageAttributesDrawsThroughTheColourMatrix) {
  auto source = Quarters();
  // Red, green and blue are halved and alpha is kept: 255 becomes 127.5, so either 0x7F or 0x80 is
  // within the tolerance of 2.
  Gdiplus::ColorMatrix half = {{{0.5f, 0, 0, 0, 0},
                                {0, 0.5f, 0, 0, 0},
                                {0, 0, 0.5f, 0, 0},
                                {0, 0, 0, 1, 0},
                                {0, 0, 0, 0, 1}}};
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&half);
  auto dimmed = ApplyImageAttributes(*source, attributes);
  ASSERT_EQ(dimmed->GetWidth(), static_cast<UINT>(kW));
  EXPECT_EQ(dimmed->GetPixelFormat(), PixelFormat32bppPARGB);
  Gdiplus::Color c;
  dimmed->GetPixel(30, 22, &c);  // white, halved
  EXPECT_TRUE(Near(c.GetValue(), 0xFF808080, 2)) << std::hex << c.GetValue();
  dimmed->GetPixel(10, 7, &c);
  EXPECT_TRUE(Near(c.GetValue(), 0xFF800000, 2)) << std::hex << c.GetValue();
}

TEST_F(ImageEncoding, TempFilesGetTheNextCounter) {
  // These settings are shared by the program. They are put back before the checks, so a failure
  // cannot leave them changed.
  const bool date = CheckAddDateInf, time = CheckAddTimeInf;
  CheckAddDateInf = true;  // a stamp that stays the same for the whole test
  CheckAddTimeInf = false;
  const Bytes data{1, 2, 3, 4, 5};
  const std::string first = SaveStreamToTempFile(data, ".png");
  Files.push_back(first);
  const std::string second = SaveStreamToTempFile(data, ".png");
  Files.push_back(second);
  CheckAddDateInf = date;
  CheckAddTimeInf = time;
  const std::string folder = GetAppTempFolder() + "\\";
  const std::string prefix = folder + "Tmp_Qvarlix_" + DateTimeSuffix(NowDateTimeTexts());
  EXPECT_EQ(first.substr(0, prefix.size()), prefix);
  // "_1.png" is six characters long; cutting it off leaves the stem that both names must share.
  EXPECT_EQ(first.substr(first.size() - 6), "_1.png");
  EXPECT_EQ(second, first.substr(0, first.size() - 6) + "_2.png");
  EXPECT_EQ(test::ReadBytes<Bytes>(second), data);
  EXPECT_EQ(GetFileSizeByName(second), 5);
}

TEST_F(ImageEncoding, FileSizeIsMinusOneForAMissingFile) {
  const std::string file = Temp("qv_size.bin");
  EXPECT_EQ(GetFileSizeByName(file), -1);
  // The unnamed stream is flushed and closed at the end of the statement, so all 3000 bytes count
  // in the next check.
  std::ofstream(ToWide(file).c_str(), std::ios::binary) << std::string(3000, 'x');
  EXPECT_EQ(GetFileSizeByName(file), 3000);
  // Attribute access needs no sharing: a file another handle holds still has a size.
  HANDLE lock = CreateFileW(ToWide(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSizeByName(file), 3000);
  CloseHandle(lock);
  // The -1 for a missing file is formatted like any other number instead of raising an error.
  EXPECT_EQ(FormatFileSize(GetFileSizeByName(file + ".missing"), "."), "-1.0 Byte");
}

TEST_F(ImageEncoding, MakeImageFileNameSavesUnderTheFirstFreeName) {
  // The pixels are left unset, since only the names and a size above zero are checked.
  HBITMAP bmp = CreateBitmap(8, 8, 1, 32, nullptr);
  const std::string folder = Temp("qv_make_image");
  const std::string first = MakeImageFileName(bmp, nullptr, 3, folder, "_", "Qvarlix");
  // The first file now holds number 1, so the same arguments must lead to number 2.
  const std::string second = MakeImageFileName(bmp, nullptr, 3, folder, "_", "Qvarlix");
  DeleteObject(bmp);
  EXPECT_EQ(first, folder + "\\Qvarlix_1.jpg");
  EXPECT_EQ(second, folder + "\\Qvarlix_2.jpg");
  EXPECT_GT(GetFileSizeByName(second), 0);
}

// Noise as a screen capture comes (32-bit RGB), whose PNG is as large as its pixels.
std::unique_ptr<Gdiplus::Bitmap> Noise(int width, int height) {
  auto b = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppRGB);
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data{};
  if (b->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppRGB, &data) != Gdiplus::Ok)
    return nullptr;
  // A fixed start gives the same pixels on every call, which lets the test below compare file
  // sizes exactly.
  uint32_t seed = 12;
  for (int y = 0; y < height; ++y) {
    // Stride counts bytes and can be negative, so the row address is worked out on a byte pointer
    // with a signed offset.
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
    // The unsigned product wraps at 32 bits by design. The first pixel is 12 * 1664525 +
    // 1013904223 = 1033878523.
    for (int x = 0; x < width; ++x) row[x] = (seed = seed * 1664525u + 1013904223u);
  }
  // GDI+ refuses to save a bitmap that is still locked, so the lock ends before the bitmap is
  // returned.
  b->UnlockBits(&data);
  return b;
}

// Uses the steady clock, which a change of the system time does not move.
double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A large capture's PNG is encoded into memory, and into a file, about as fast as the
// encoder writes into a plain file stream: a stream that grows its buffer by what each write
// needs copies the whole picture again on every write.
TEST_F(ImageEncoding, ALargePngEncodesAboutAsFastAsIntoAPlainStream) {
  constexpr int kSide = 2000;  // 16 MB of PNG
  const std::string plainFile = Temp("qv_plain.png");
  double plain = 0;
  {
    auto bitmap = Noise(kSide, kSide);
    ASSERT_TRUE(bitmap);
    // The stream is released at the end of this block, which closes the file before its size is
    // read.
    Microsoft::WRL::ComPtr<IStream> file;
    ASSERT_EQ(SHCreateStreamOnFileEx(ToWide(plainFile).c_str(), STGM_CREATE | STGM_WRITE, 0, TRUE,
                                     nullptr, &file),
              S_OK);
    const CLSID png = ImageEncoderClsid("image/png");
    plain = SecondsOf([&] { ASSERT_EQ(bitmap->Save(file.Get(), &png, nullptr), Gdiplus::Ok); });
  }
  const int64_t plainSize = GetFileSizeByName(plainFile);
  // Noise hardly compresses, so three colour bytes per pixel must give over 12,000,000 bytes. A
  // smaller file would make the timing meaningless.
  ASSERT_GT(plainSize, int64_t{kSide} * kSide * 3);
  Bytes memory;
  auto bitmap = Noise(kSide, kSide);
  // The picture is drawn before the clock starts, and again for the next encode, because this call
  // frees it.
  const double inMemory = SecondsOf([&] { EncodeGPImage(bitmap, "image/png", "", &memory); });
  EXPECT_EQ(static_cast<int64_t>(memory.size()), plainSize);
  const std::string toFile = Temp("qv_encoded.png");
  bitmap = Noise(kSide, kSide);
  const double intoFile = SecondsOf([&] { EncodeGPImage(bitmap, "image/png", toFile, nullptr); });
  EXPECT_EQ(GetFileSizeByName(toFile), plainSize);
  std::cout << inMemory << " s in memory, " << intoFile << " s into the file, " << plain
            << " s plain\n";
  // The limit follows the speed of the machine: if the plain save takes 0.5 s, up to 1.5 s is
  // accepted.
  EXPECT_LT(inMemory, 3 * plain) << inMemory << " s in memory, " << plain << " s plain";
  EXPECT_LT(intoFile, 3 * plain) << intoFile << " s into the file, " << plain << " s plain";
}

}  // namespace
}  // namespace qv
