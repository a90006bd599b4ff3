#include "tests/native/recording/engine/engine_test_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/threading/dispatcher.h"

namespace qv::test {

namespace {
// The dispatcher takes the thread that first uses it as the main thread; make that
// the thread that runs the tests.
const bool kMainThreadKnown = (MainThread(), true);
std::atomic<unsigned> gFolderCounter{0};
}  // namespace

TDeadlockGuard::TDeadlockGuard(std::chrono::milliseconds limit) {
  (void)kMainThreadKnown;
  FWatcher = std::thread([this, limit] {
    std::unique_lock lock(FLock);
    if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
      std::fprintf(stderr, "Deadlock: the test did not finish within %lld ms\n",
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::_Exit(3);
    }
  });
}

TDeadlockGuard::~TDeadlockGuard() {
  {
    std::lock_guard lock(FLock);
    FFinished = true;
  }
  FDone.notify_all();
  FWatcher.join();
}

std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

TTempFolder::TTempFolder(const std::string& name) {
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::string leaf = name + "-" + std::to_string(std::rand()) + "-" +
                             std::to_string(gFolderCounter.fetch_add(1));
    FPath = base / Utf8Path(leaf);
    if (std::filesystem::create_directories(FPath)) break;
  }
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(FPath, ignored);
}

std::string TTempFolder::Utf8() const {
  const std::u8string s = FPath.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qv::test
