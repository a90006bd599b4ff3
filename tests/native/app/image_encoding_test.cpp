#include "app/image_encoding.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/settings_store.h"

namespace qv {
namespace {

TEST(ImageFormats, SaveFormatsByIndex) {
  const struct {
    int index;
    TGuidExt type;
  } cases[] = {
      {1, {".gif", "image/gif"}}, {2, {".png", "image/png"}},  {3, {".jpg", "image/jpeg"}},
      {4, {".bmp", "image/bmp"}}, {5, {".webp", "N/A"}},       {0, {".png", "image/png"}},
      {7, {".png", "image/png"}}, {-1, {".png", "image/png"}},
  };
  for (const auto& c : cases) EXPECT_EQ(GetImageTypeInfo(c.index), c.type) << c.index;
}

// JPEG alone takes a parameter: the quality, one long value under EncoderQuality.
TEST(ImageFormats, OnlyJPEGCarriesTheQualityAsOneLongEncoderQuality) {
  const TEncoderGuid encoderQuality = {
      0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
  for (uint8_t quality : {40, 75, 100}) {
    SCOPED_TRACE(int(quality));
    const std::vector<TEncoderParameter> p = EncoderParametersFor("image/jpeg", quality);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Guid, encoderQuality);
    EXPECT_EQ(p[0].Type, 4u);  // EncoderParameterValueTypeLong
    EXPECT_EQ(p[0].Values, std::vector<uint32_t>{quality});
  }
  for (const char* other : {"image/png", "image/gif", "image/bmp", "image/JPEG", "image/jpg", ""})
    EXPECT_TRUE(EncoderParametersFor(other, 75).empty()) << other;
}

TEST(ImageFormats, UploadFormatByFileType) {
  const uint8_t saved = FileType;
  FileType = 1;
  EXPECT_EQ(GetUploadFileExt(), ".png");
  EXPECT_EQ(GetUploadMimeType(), "image/png");
  for (uint8_t other : {0, 2, 255}) {
    FileType = other;
    EXPECT_EQ(GetUploadFileExt(), ".jpeg");
    EXPECT_EQ(GetUploadMimeType(), "image/jpeg");
  }
  FileType = saved;
}

// A typed extension of the five formats decides the name and the contents; any
// other name gets the filter's (PNG here) appended.
TEST(ChosenFileName, ATypedImageExtensionDecidesTheNameAndTheFormatElseTheFiltersIsAdded) {
  const struct {
    const char* typed;
    const char* file;
    const char* mime;
  } cases[] = {
      {"C:\\a\\shot", "C:\\a\\shot.png", "image/png"},
      {"C:\\a\\mism.jpg", "C:\\a\\mism.jpg", "image/jpeg"},
      {"C:\\a\\Photo.JPEG", "C:\\a\\Photo.JPEG", "image/jpeg"},
      {"C:\\a\\old.Gif", "C:\\a\\old.Gif", "image/gif"},
      {"C:\\a\\b.bmp", "C:\\a\\b.bmp", "image/bmp"},
      {"C:\\a\\c.webp", "C:\\a\\c.webp", kNoEncoderMimeType},
      {"C:\\a.b\\shot", "C:\\a.b\\shot.png", "image/png"},
      // Windows would drop the trailing dots and blanks, so they go before the extension.
      {"C:\\a\\shot.", "C:\\a\\shot.png", "image/png"},
      {"C:\\a\\shot . .", "C:\\a\\shot.png", "image/png"},
      {"C:\\a\\mism.jpg. ", "C:\\a\\mism.jpg", "image/jpeg"},
      // As the dialog gives a name typed with them: its extension after them.
      {"C:\\a\\blank .png", "C:\\a\\blank.png", "image/png"},
      {"C:\\a\\shot. . .jpg", "C:\\a\\shot.jpg", "image/jpeg"},
      {"C:\\a b\\ .png", "C:\\a b\\ .png", "image/png"},  // no name left to trim
      {"C:\\a\\x y.png", "C:\\a\\x y.png", "image/png"},
      // A window title's dots are no extension.
      {"C:\\a\\notes.txt - Editor_16-12-2026", "C:\\a\\notes.txt - Editor_16-12-2026.png",
       "image/png"},
      {"C:\\a\\report.final", "C:\\a\\report.final.png", "image/png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChosenFileName(c.typed, ".png"), c.file) << c.typed;
    EXPECT_EQ(ChosenFileType(c.typed, 2).ExtGuid, c.mime) << c.typed;
  }
  EXPECT_EQ(ChosenFileType("C:\\a\\shot", 5).Ext, ".webp");  // no extension: the filter's
  EXPECT_EQ(SaveIndexOfName("x.tiff"), 0);
}

// Select-and-upload sends PNG (or a GIF's own bytes) whatever the upload format.
TEST(UploadTypeOfPicture, NamesWhatTheBytesAre) {
  const int saved = FileType;
  FileType = 0;  // JPEG uploads
  const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
  EXPECT_EQ(UploadTypeOfPicture(png), (TGuidExt{".png", "image/png"}));
  const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a'};
  EXPECT_EQ(UploadTypeOfPicture(gif), (TGuidExt{".gif", "image/gif"}));
  const std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0};
  EXPECT_EQ(UploadTypeOfPicture(jpeg), (TGuidExt{".jpeg", "image/jpeg"}));
  FileType = 1;
  EXPECT_EQ(UploadTypeOfPicture(jpeg), (TGuidExt{".jpeg", "image/jpeg"}));
  EXPECT_EQ(UploadTypeOfPicture({}), (TGuidExt{".png", "image/png"}));  // unknown: the format's
  FileType = saved;
}

}  // namespace
}  // namespace qv
