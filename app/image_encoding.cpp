#include "app/image_encoding.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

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

std::vector<TEncoderParameter> EncoderParametersFor(std::string_view mimeType,
                                                    uint8_t jpegQuality) {
  if (mimeType != "image/jpeg") return {};
  return {{kEncoderQuality, kEncoderParameterValueTypeLong, {jpegQuality}}};
}

std::string GetUploadFileExt() {
  return FileType == 1 ? ".png" : ".jpeg";
}

std::string GetUploadMimeType() {
  return FileType == 1 ? "image/png" : "image/jpeg";
}

TGuidExt UploadTypeOfPicture(std::span<const uint8_t> bytes) {
  auto starts = [&](std::initializer_list<uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
  };
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return {".png", "image/png"};
  if (starts({'G', 'I', 'F', '8'})) return {".gif", "image/gif"};
  if (starts({0xFF, 0xD8, 0xFF})) return {".jpeg", "image/jpeg"};
  return {GetUploadFileExt(), GetUploadMimeType()};
}

int SaveIndexOfName(std::string_view fileName) {
  const size_t dot = fileName.find_last_of(".\\/");
  if (dot == std::string_view::npos || fileName[dot] != '.') return 0;
  std::string ext(fileName.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".jpeg") return 3;
  for (int index = 1; index <= 5; ++index)
    if (GetImageTypeInfo(index).Ext == ext) return index;
  return 0;
}

namespace {

// Windows drops a name's trailing dots and blanks when it makes the file, so "shot."
// is "shot" and must not become "shot..png".
std::string_view WithoutTrailingDotsAndBlanks(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

}  // namespace

std::string ChosenFileName(std::string_view typed, std::string_view extension) {
  typed = WithoutTrailingDotsAndBlanks(typed);
  if (SaveIndexOfName(typed) == 0) return std::string(typed) + std::string(extension);
  // The dialog appends its extension to the name as typed: "blank " comes as "blank .png".
  const size_t dot = typed.find_last_of('.');
  const std::string_view stem = WithoutTrailingDotsAndBlanks(typed.substr(0, dot));
  if (stem.empty() || stem.back() == '\\' || stem.back() == '/') return std::string(typed);
  return std::string(stem) + std::string(typed.substr(dot));
}

TGuidExt ChosenFileType(std::string_view typed, int filterIndex) {
  const int named = SaveIndexOfName(WithoutTrailingDotsAndBlanks(typed));
  return GetImageTypeInfo(named != 0 ? named : filterIndex);
}

}  // namespace qv
