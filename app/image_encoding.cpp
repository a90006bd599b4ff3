#include "app/image_encoding.h"

#include "app/settings_store.h"

namespace qv {

TGuidExt GetImageTypeInfo(int saveIndex) {
  switch (saveIndex) {
    case 1:
      return {".gif", "image/gif"};
    case 3:
      return {".jpg", "image/jpeg"};
    case 4:
      return {".bmp", "image/bmp"};
    case 5:
      return {".webp", kNoEncoderMimeType};
    default:
      return {".png", "image/png"};
  }
}

std::string GetUploadFileExt() {
  return FileType == 1 ? ".png" : ".jpeg";
}

std::string GetUploadMimeType() {
  return FileType == 1 ? "image/png" : "image/jpeg";
}

}  // namespace qv
