#pragma once
// A one-shot end signal made before the thread whose end it reports starts: a waiter
// that comes before the thread has even run still waits for the real end. On the main
// thread the wait keeps serving the synchronised calls, so a worker that synchronises
// on its way out cannot deadlock against it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/threading/dispatcher.h"

namespace qv {

class TCompletion {
 public:
  explicit TCompletion(TMainThreadDispatcher& dispatcher) : FDispatcher(dispatcher) {}

  void Reset() {
    std::lock_guard lock(FLock);
    FDone = false;
  }
  void Set() {
    {
      std::lock_guard lock(FLock);
      FDone = true;
    }
    FSignal.notify_all();
    FDispatcher.NotifyWaiters();
  }
  bool IsSet() const {
    std::lock_guard lock(FLock);
    return FDone;
  }
  // 0xFFFFFFFF waits without a limit. True when set.
  bool Wait(uint32_t milliseconds = 0xFFFFFFFF) {
    const bool unlimited = milliseconds == 0xFFFFFFFF;
    if (FDispatcher.IsMainThread()) {
      if (unlimited) return FDispatcher.WaitServingWorkers([this] { return IsSet(); });
      return FDispatcher.WaitServingWorkers([this] { return IsSet(); },
                                            std::chrono::milliseconds(milliseconds));
    }
    std::unique_lock lock(FLock);
    if (unlimited) {
      FSignal.wait(lock, [this] { return FDone; });
      return true;
    }
    return FSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return FDone; });
  }

 private:
  TMainThreadDispatcher& FDispatcher;
  mutable std::mutex FLock;
  std::condition_variable FSignal;
  bool FDone = false;
};

}  // namespace qv
