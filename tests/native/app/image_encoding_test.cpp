#include "app/image_encoding.h"

#include <gtest/gtest.h>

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

TEST(ChosenFileName, ATypedExtensionIsKeptElseTheFormatsIsAdded) {
  EXPECT_EQ(ChosenFileName("C:\\a\\shot", ".png"), "C:\\a\\shot.png");
  EXPECT_EQ(ChosenFileName("C:\\a\\shot.jpg", ".png"), "C:\\a\\shot.jpg");  // stays PNG data
  EXPECT_EQ(ChosenFileName("C:\\a.b\\shot", ".webp"), "C:\\a.b\\shot.webp");
  EXPECT_EQ(ChosenFileName("C:\\a\\shot.", ".bmp"), "C:\\a\\shot..bmp");
}

}  // namespace
}  // namespace qv
