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

std::string ChosenFileName(std::string_view typed, std::string_view extension) {
  const size_t dot = typed.find_last_of(".\\/");
  if (dot != std::string_view::npos && typed[dot] == '.' && dot + 1 < typed.size())
    return std::string(typed);
  return std::string(typed) + std::string(extension);
}

}  // namespace qv
