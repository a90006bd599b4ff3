#pragma once
// Helpers of the recorder engine's tests.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qv::test {

// Ends the test process with a message when the scope is not left within `limit`:
// a deadlock fails its test instead of hanging the run.
class TDeadlockGuard {
 public:
  explicit TDeadlockGuard(std::chrono::milliseconds limit = std::chrono::seconds(20));
  ~TDeadlockGuard();
  TDeadlockGuard(const TDeadlockGuard&) = delete;
  TDeadlockGuard& operator=(const TDeadlockGuard&) = delete;

 private:
  std::mutex FLock;
  std::condition_variable FDone;
  bool FFinished = false;
  std::thread FWatcher;
};

// A new empty folder under the system's temporary folder, removed with its contents.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& name = "qv-engine");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // As the program keeps paths: UTF-8.
  std::string Utf8() const;

 private:
  std::filesystem::path FPath;
};

std::filesystem::path Utf8Path(const std::string& utf8);

// Polls `done` until it holds or `limit` passes; true when it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace qv::test
