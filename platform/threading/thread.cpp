#include "platform/threading/thread.h"

#include <exception>
#include <stdexcept>

namespace qv {

TThread::TThread(TMainThreadDispatcher& dispatcher) : FDispatcher(dispatcher) {}

TThread::~TThread() {
  // Nothing addressed to this object may run from here on: the derived parts are
  // gone already.
  FDestroying.store(true);
  FDispatcher.Cancel(this);
  if (FThread.joinable()) {
    Terminate();
    WaitFor();
  }
  FDispatcher.Cancel(this);
}

void TThread::Start() {
  if (FThread.joinable()) throw std::logic_error("Thread already started");
  FThread = std::thread([this] { Run(); });
}

void TThread::Terminate() {
  FTerminated.store(true);
  TerminatedSet();
}

void TThread::Run() noexcept {
  try {
    Execute();
  } catch (const std::exception& e) {
    std::lock_guard lock(FLock);
    FFatal = e.what()[0] ? e.what() : "Unknown error";
  } catch (...) {
    std::lock_guard lock(FLock);
    FFatal = "Unknown error";
  }
  try {
    if (OnTerminate && !FDestroying.load()) FDispatcher.Queue(this, [this] { OnTerminate(this); });
  } catch (...) {
    // Out of memory while queueing: the notification is lost, the thread still ends.
  }
  FFinished.store(true);
  FDispatcher.NotifyWaiters();
}

void TThread::WaitFor() {
  if (!FThread.joinable()) return;
  if (FThread.get_id() == std::this_thread::get_id())
    throw std::logic_error("A thread cannot wait for itself");
  if (FDispatcher.IsMainThread()) FDispatcher.WaitServing([this] { return Finished(); });
  FThread.join();
}

std::string TThread::FatalException() const {
  std::lock_guard lock(FLock);
  return FFatal;
}

}  // namespace qv
