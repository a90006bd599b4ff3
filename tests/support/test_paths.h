#pragma once
// Files and folders for tests that run natively and under Wine alike. Paths are
// UTF-8, as the program keeps them.

#include <stdlib.h>  // _wpgmptr

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/text/paths.h"

namespace qv::test {

// The folder of the running test program, where the build puts its data files.
inline std::filesystem::path ExeFolder() {
#ifdef _WIN32
  return std::filesystem::path(_wpgmptr).parent_path();
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

// A new folder in the system's temporary folder, removed with everything in it (also
// what a test made read-only). Its name is one no other test, thread or run has in use.
class TTempFolder {
 public:
  explicit TTempFolder(std::string_view suffix = "") {
    static std::atomic<uint64_t> counter{0};
    std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
      FPath = base / PathFromUtf8("qv-test-" + std::to_string(random()) + "-" +
                                  std::to_string(counter.fetch_add(1)) + std::string(suffix));
    } while (!std::filesystem::create_directories(FPath));
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string Utf8() const { return Utf8FromPath(FPath); }
  std::string File(std::string_view name) const { return Utf8FromPath(FPath / PathFromUtf8(name)); }

 private:
  std::filesystem::path FPath;
};

inline void WriteBytes(const std::string& utf8Path, std::string_view bytes) {
  std::ofstream out(PathFromUtf8(utf8Path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteBytes(const std::string& utf8Path, const std::vector<uint8_t>& bytes) {
  WriteBytes(utf8Path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The whole file as a std::string or a std::vector<uint8_t>; empty when it cannot be read.
template <class TBytes = std::string>
TBytes ReadBytes(const std::string& utf8Path) {
  std::ifstream in(PathFromUtf8(utf8Path), std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qv::test
