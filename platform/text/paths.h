#pragma once
// The program keeps paths as UTF-8 text; they become std::filesystem::path only
// where the file system is asked, so that any name survives on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

// The system's path delimiter.
#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// `folder` with `delimiter` at its end: added unless the folder already ends in it
// (an empty folder becomes the delimiter alone).
std::string IncludeTrailingPathDelimiter(std::string_view folder, char delimiter = PathDelim);

}  // namespace qv
