/*
 * Passes a pointer to the caller's function through FCall to one worker and hands the end or the
 * exception back through FDone and FError, all under FLock. FTurn is taken first and held for the
 * whole call, so a second caller cannot overwrite them. The function itself must not use Run on
 * the same object, because its turn lasts until it ends.
 */
#include "platform/threading/call_thread.h"

#include <utility>

namespace qv {

TCallThread::~TCallThread() {
  {
    std::lock_guard lock(FLock);
    FQuit = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TCallThread::Run(const std::function<void()>& call) {
  std::lock_guard turn(FTurn);
  std::unique_lock lock(FLock);
  if (!FThread.joinable()) FThread = std::thread([this] { Loop(); });
  FCall = &call;
  FDone = false;
  FError = nullptr;
  FChanged.notify_all();
  FChanged.wait(lock, [this] { return FDone; });
  if (std::exception_ptr error = std::exchange(FError, nullptr)) std::rethrow_exception(error);
}

void TCallThread::Loop() {
  std::unique_lock lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] { return FQuit || FCall; });
    if (!FCall) return;  // quitting with nothing asked
    const std::function<void()>* call = std::exchange(FCall, nullptr);
    lock.unlock();
    std::exception_ptr error;
    try {
      (*call)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    FError = error;
    FDone = true;
    FChanged.notify_all();
  }
}

}  // namespace qv
