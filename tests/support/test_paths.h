#pragma once
// Files and folders for tests that run natively and under Wine alike. Paths are
// UTF-8, as the program keeps them.

#include <stdlib.h>  // _wpgmptr

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace qv::test {

inline std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The folder of the running test program, where the build puts its data files.
inline std::filesystem::path ExeFolder() {
#ifdef _WIN32
  return std::filesystem::path(_wpgmptr).parent_path();
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

// A new folder in the system's temporary folder, removed with everything in it.
class TTempFolder {
 public:
  explicit TTempFolder(std::string_view suffix = "") {
    std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    FPath = std::filesystem::temp_directory_path() /
            PathFromUtf8("qv-test-" + std::to_string(random()) + std::string(suffix));
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(std::string_view name) const { return Utf8Path(FPath / PathFromUtf8(name)); }

 private:
  std::filesystem::path FPath;
};

inline void WriteBytes(const std::string& utf8Path, std::string_view bytes) {
  std::ofstream out(PathFromUtf8(utf8Path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& utf8Path) {
  std::ifstream in(PathFromUtf8(utf8Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qv::test
