#pragma once
// One long-lived thread that runs the calls handed to it, one at a time, while the
// caller waits. For work whose thread pays a set-up cost on first use (under Wine, a
// display connection and a fast path to the screen's pixels) and should pay it once.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace qv {

class TCallThread {
 public:
  TCallThread() = default;
  // Joins the thread; a call still running is waited for.
  ~TCallThread();
  TCallThread(const TCallThread&) = delete;
  TCallThread& operator=(const TCallThread&) = delete;

  // Runs `call` on the thread (started by the first call) and returns when it has
  // ended; what it throws is thrown here. Calls from several threads take turns.
  void Run(const std::function<void()>& call);

 private:
  void Loop();

  std::mutex FTurn;  // one caller at a time
  std::mutex FLock;
  std::condition_variable FChanged;
  const std::function<void()>* FCall = nullptr;
  std::exception_ptr FError;
  bool FDone = false;
  bool FQuit = false;
  std::thread FThread;
};

}  // namespace qv
