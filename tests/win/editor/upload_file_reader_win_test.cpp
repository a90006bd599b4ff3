#include "editor/upload_file_reader_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "platform/graphics/gdiplus_win.h"
#include "tests/support/exif_segment.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"

namespace qv::test {
namespace {

// The first frame's pixels as 0xAARRGGBB, width and height first; empty when it does
// not decode.
std::vector<uint32_t> PixelsOf(const std::vector<uint8_t>& encoded) {
  std::unique_ptr<Gdiplus::Bitmap> picture;
  try {
    picture = DecodeImageStream(encoded);
  } catch (...) {
    return {};
  }
  const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  std::vector<uint32_t> pixels{uint32_t(w), uint32_t(h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Gdiplus::Color c;
      picture->GetPixel(x, y, &c);
      pixels.push_back(c.GetValue());
    }
  return pixels;
}

// A picture of `mimeType` with a pattern that no two neighbours share.
void WritePicture(const std::string& file, const char* mimeType) {
  Gdiplus::Bitmap picture(64, 48, PixelFormat32bppARGB);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      picture.SetPixel(x, y, Gdiplus::Color(255, BYTE(x * 4), BYTE(y * 5), BYTE((x ^ y) * 3)));
  const CLSID encoder = ImageEncoderClsid(mimeType);
  ASSERT_EQ(picture.Save(PathFromUtf8(file).wstring().c_str(), &encoder, nullptr), Gdiplus::Ok);
}

TUploadPicture ReadToTheEnd(const std::string& file) {
  TUploadFileReader reader(file);
  reader.Start();
  reader.WaitFor();
  return reader.TakePicture();
}

// The bytes of the file a reader made, which goes then.
std::vector<uint8_t> TakeBytes(const TUploadPicture& picture) {
  std::vector<uint8_t> bytes = ReadBytes<std::vector<uint8_t>>(picture.File);
  std::filesystem::remove(PathFromUtf8(picture.File));
  return bytes;
}

class UploadFileReader : public ::testing::Test {
 protected:
  TGdiPlusSession gdiPlus;
  TTempFolder folder;
};

// A GIF of more than one frame goes as its own bytes; every other picture as the PNG of
// its (first frame's) pixels, whatever its name says.
TEST_F(UploadFileReader, AnAnimatedGIFGoesUnchangedAndEveryOtherPictureAsItsPng) {
  const std::string fixtures = FixturesDir() + "gif/";
  std::filesystem::copy_file(PathFromUtf8(fixtures + "transparent_anim.gif"),
                             PathFromUtf8(folder.File("anim.png")));
  WritePicture(folder.File("photo.bmp"), "image/bmp");
  WritePicture(folder.File("photo.jpg"), "image/jpeg");
  WritePicture(folder.File("jpeg.gif"), "image/jpeg");
  const struct {
    std::string file;
    TUploadType type;
  } cases[] = {
      {fixtures + "transparent_anim.gif", TUploadType::utGIF},  // 3 frames
      {fixtures + "gif87a.gif", TUploadType::utPreDefined},     // 1 frame
      {folder.File("anim.png"), TUploadType::utPreDefined},     // a GIF by its bytes alone
      {folder.File("photo.bmp"), TUploadType::utPreDefined},
      {folder.File("photo.jpg"), TUploadType::utPreDefined},
      {folder.File("jpeg.gif"), TUploadType::utPreDefined},  // no frames to count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> original = ReadBytes<std::vector<uint8_t>>(c.file);
    const TUploadPicture picture = ReadToTheEnd(c.file);
    EXPECT_EQ(picture.Type, c.type);
    // Beside the program's other temporary files, named as what it holds.
    EXPECT_EQ(picture.File.rfind(GetAppTempFolder() + "\\Tmp_", 0), 0u) << picture.File;
    const std::vector<uint8_t> bytes = TakeBytes(picture);
    if (c.type == TUploadType::utGIF) {
      EXPECT_EQ(picture.MimeType, "image/gif");
      EXPECT_TRUE(picture.File.ends_with(".gif"));
      EXPECT_EQ(bytes, original);
      continue;
    }
    EXPECT_EQ(picture.MimeType, "image/png");
    EXPECT_TRUE(picture.File.ends_with(".png"));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const std::vector<uint32_t> expected = PixelsOf(original);
    ASSERT_GT(expected.size(), 2u);
    EXPECT_EQ(PixelsOf(bytes), expected);
  }
}

TEST_F(UploadFileReader, AFileThatHoldsNoPictureOrCannotBeReadIsUnreadable) {
  WriteBytes(folder.File("empty.png"), std::string());
  WriteBytes(folder.File("zeros.jpg"), std::string(100000, '\0'));
  WriteBytes(folder.File("text.png"), std::string("not a picture at all\r\n"));
  WriteBytes(folder.File("cut.gif"), std::string("GIF89a\x10\x00\x10\x00", 10));
  for (const std::string& file :
       {folder.File("empty.png"), folder.File("zeros.jpg"), folder.File("text.png"),
        folder.File("cut.gif"), folder.File("missing.png")}) {
    SCOPED_TRACE(file);
    EXPECT_THROW(ReadToTheEnd(file), EUploadFileUnreadable);
  }
}

// Where the stored pixel (x, y) of a width x height picture shows for each EXIF orientation.
POINT ShownAt(int orientation, int x, int y, int width, int height) {
  const int right = width - 1, bottom = height - 1;
  switch (orientation) {
    case 2:
      return {right - x, y};
    case 3:
      return {right - x, bottom - y};
    case 4:
      return {x, bottom - y};
    case 5:
      return {y, x};  // transposed
    case 6:
      return {bottom - y, x};  // turned clockwise
    case 7:
      return {bottom - y, right - x};
    case 8:
      return {y, right - x};  // turned anticlockwise
    default:
      return {x, y};
  }
}

// A phone's photo, stored on its side with the tag that says how to show it, goes upright
// whatever the tag says: the host gets the picture as every viewer shows it.
TEST_F(UploadFileReader, AJpegGoesAsItsOrientationTagShowsIt) {
  // Four flat colours a quarter each, which JPEG keeps near enough, on a picture wider
  // than high: every turn and mirror puts them elsewhere.
  constexpr int kW = 48, kH = 32;
  Gdiplus::Bitmap stored(kW, kH, PixelFormat32bppARGB);
  const Gdiplus::ARGB kQuarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      stored.SetPixel(x, y, Gdiplus::Color(kQuarters[(y >= kH / 2) * 2 + (x >= kW / 2)]));
  const std::string plain = folder.File("plain.jpg");
  const CLSID jpeg = ImageEncoderClsid("image/jpeg");
  ASSERT_EQ(stored.Save(PathFromUtf8(plain).wstring().c_str(), &jpeg, nullptr), Gdiplus::Ok);
  const std::vector<uint8_t> bytes = ReadBytes<std::vector<uint8_t>>(plain);
  const std::vector<uint32_t> storedPixels = PixelsOf(bytes);
  ASSERT_EQ(storedPixels.size(), 2u + kW * kH);
  for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const std::string file = folder.File("turned_" + std::to_string(orientation) + ".jpg");
    WriteBytes(file, WithExif(bytes, {orientation % 2 == 0, orientation}));
    const std::vector<uint32_t> sent = PixelsOf(TakeBytes(ReadToTheEnd(file)));
    const bool across = orientation >= 5;
    const int w = across ? kH : kW, h = across ? kW : kH;
    ASSERT_EQ(sent.size(), 2u + kW * kH);
    ASSERT_EQ(sent[0], uint32_t(w));
    ASSERT_EQ(sent[1], uint32_t(h));
    size_t differing = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const POINT at = ShownAt(orientation, x, y, kW, kH);
        differing += sent[2 + size_t(at.y) * w + at.x] != storedPixels[2 + size_t(y) * kW + x];
      }
    EXPECT_EQ(differing, 0u);
  }
}

// The program's temporary files.
std::vector<std::filesystem::path> TempFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(GetAppTempFolder())))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The file of a picture taken stays the taker's; one that nobody took goes with its reader.
TEST_F(UploadFileReader, AFileNobodyTookIsDeleted) {
  WritePicture(folder.File("photo.bmp"), "image/bmp");
  TUploadPicture taken;
  {
    TUploadFileReader reader(folder.File("photo.bmp"));
    reader.Start();
    reader.WaitFor();
    taken = reader.TakePicture();
  }
  EXPECT_FALSE(TakeBytes(taken).empty()) << "the taken file went with its reader";
  const std::vector<std::filesystem::path> before = TempFiles();
  {
    TUploadFileReader reader(folder.File("photo.bmp"));
    reader.Start();
    reader.WaitFor();
  }
  EXPECT_EQ(TempFiles(), before);
}

// The CPU time this process has used, in 100 ns units: what the work costs, whatever
// else the machine does meanwhile.
int64_t ProcessCpuTime() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto ticks = [](const FILETIME& t) {
    return int64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

// A reader given up while it encodes ends at its next write instead of encoding on: the
// cost of reading a photo and stopping a third of the way is far below that of the whole.
TEST_F(UploadFileReader, OneGivenUpWhileItEncodesStopsThere) {
  Gdiplus::Bitmap photo(3000, 2000, PixelFormat24bppRGB);
  Gdiplus::Rect all(0, 0, 3000, 2000);
  Gdiplus::BitmapData data{};
  ASSERT_EQ(photo.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &data),
            Gdiplus::Ok);
  uint32_t seed = 7;
  for (int y = 0; y < 2000; ++y) {
    auto* row = static_cast<uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
    for (int x = 0; x < 3 * 3000; ++x)
      row[x] = uint8_t(x / 40 + ((seed = seed * 1664525u + 1013904223u) >> 28));
  }
  photo.UnlockBits(&data);
  const CLSID bmp = ImageEncoderClsid("image/bmp");
  const std::string file = folder.File("photo.bmp");
  ASSERT_EQ(photo.Save(PathFromUtf8(file).wstring().c_str(), &bmp, nullptr), Gdiplus::Ok);

  // The cheaper of two: a first read also pays for what the process sets up once.
  int64_t whole = INT64_MAX;
  int64_t start = 0;
  for (int i = 0; i < 2; ++i) {
    start = ProcessCpuTime();
    const TUploadPicture picture = ReadToTheEnd(file);
    ASSERT_TRUE(std::filesystem::remove(PathFromUtf8(picture.File)));
    whole = std::min(whole, ProcessCpuTime() - start);
  }
  ASSERT_GT(whole, 0);

  start = ProcessCpuTime();
  {
    TUploadFileReader reader(file);
    reader.Start();
    while (ProcessCpuTime() - start < whole / 3 && !reader.Finished()) Sleep(5);
    EXPECT_FALSE(reader.Finished()) << "the work ended before it could be given up, the whole "
                                    << "read takes " << whole / 10000 << " ms";
  }
  const int64_t givenUp = ProcessCpuTime() - start;
  EXPECT_LT(givenUp, whole * 2 / 3) << "given up after " << givenUp / 10000 << " ms of CPU, the "
                                    << "whole read takes " << whole / 10000 << " ms";
}

}  // namespace
}  // namespace qv::test
