#pragma once
// Helpers of the recorder engine's tests.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/test_paths.h"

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

// Polls `done` until it holds or `limit` passes; true when it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

#ifdef __linux__
// The system's id of this process's thread of that name (the first 15 bytes), or 0.
int ThreadIdNamed(const std::string& name);
// How often the thread has given up the processor (a sleep, a wait): a worker that polls
// while idle adds one per poll, one that waits on an event none.
long VoluntarySwitches(int threadId);
#endif

}  // namespace qv::test
