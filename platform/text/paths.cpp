/*
 * Converts between UTF-8 text and file system paths through char8_t strings, which std::filesystem
 * takes as UTF-8 on every system, so the locale or code page plays no part in it.
 */
#include "platform/text/paths.h"

namespace qv {

std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string IncludeTrailingPathDelimiter(std::string_view folder, char delimiter) {
  std::string result(folder);
  if (result.empty() || result.back() != delimiter) result += delimiter;
  return result;
}

}  // namespace qv
