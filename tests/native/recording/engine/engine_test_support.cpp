/*
 * Keeps threaded tests bounded in time and lets them look at their threads. A guard's watcher
 * thread ends the process when a test overruns, and a polling wait gives up at a deadline. On
 * Linux two readers of /proc/self/task find a thread by name and count its voluntary switches;
 * comparing two counts taken around an idle spell shows whether the thread slept.
 */
#include "tests/native/recording/engine/engine_test_support.h"

#include <filesystem>
#include <fstream>

#include <cstdio>
#include <cstdlib>

#include "platform/threading/dispatcher.h"

namespace qv::test {

namespace {
// The dispatcher takes the thread that first uses it as the main thread; make that
// the thread that runs the tests.
const bool kMainThreadKnown = (MainThread(), true);
}  // namespace

TDeadlockGuard::TDeadlockGuard(std::chrono::milliseconds limit) {
  (void)kMainThreadKnown;
  FWatcher = std::thread([this, limit] {
    std::unique_lock lock(FLock);
    // The predicate also covers a scope left before the watcher gets here: FFinished is already
    // true, and the wait returns at once although the notification went unheard.
    if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
      std::fprintf(stderr, "Deadlock: the test did not finish within %lld ms\n",
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      // _Exit runs no destructors or exit handlers, which could block on the very threads that
      // hang.
      std::_Exit(3);
    }
  });
}

TDeadlockGuard::~TDeadlockGuard() {
  {
    // Setting the flag under the lock keeps it from changing between the watcher's check and its
    // sleep, where the notification would be lost.
    std::lock_guard lock(FLock);
    FFinished = true;
  }
  FDone.notify_all();
  FWatcher.join();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Asked once more at the deadline, so that a condition met during the last sleep still counts.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

#ifdef __linux__
int ThreadIdNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    // Linux keeps 15 bytes of a thread's name: "TThreadFramesToDisk" is listed as
    // "TThreadFramesTo".
    if (std::getline(comm, line) && line == name.substr(0, 15))
      return std::stoi(task.path().filename().string());
  }
  return 0;
}

long VoluntarySwitches(int threadId) {
  std::ifstream status("/proc/self/task/" + std::to_string(threadId) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  // Reached when the thread is gone, as its status file then does not open, or when the key is not
  // found.
  return -1;
}
#endif

}  // namespace qv::test
