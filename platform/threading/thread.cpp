#include "platform/threading/thread.h"

#include <pthread.h>
#include <sched.h>

#include <exception>
#include <stdexcept>

namespace qv {

namespace {

void ApplyName(pthread_t thread, const std::string& name) {
  if (name.empty()) return;
#ifdef __linux__
  // The kernel refuses names of more than 15 bytes; a cut character goes as a whole.
  std::string kept = name.substr(0, 15);
  if (kept.size() < name.size() && (static_cast<unsigned char>(name[kept.size()]) & 0xC0) == 0x80) {
    while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80)
      kept.pop_back();
    if (!kept.empty() && static_cast<unsigned char>(kept.back()) >= 0xC0) kept.pop_back();
  }
  (void)pthread_setname_np(thread, kept.c_str());
#else
  // winpthreads keeps the name and raises the naming exception for an attached debugger.
  (void)pthread_setname_np(thread, name.c_str());
#endif
}

}  // namespace

void SetCurrentThreadName(const std::string& name) {
  ApplyName(pthread_self(), name);
}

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
  if (FPriority.load() != tpNormal) ApplyPriority();
}

void TThread::SetPriority(TThreadPriority value) {
  if (FPriority.exchange(value) != value && FThread.joinable()) ApplyPriority();
}

void TThread::ApplyPriority() {
  // The Win32 thread priorities, which winpthreads hands on to SetThreadPriority. Linux takes
  // only 0 for SCHED_OTHER and refuses the rest, which leaves the thread as it is.
  static constexpr int windowsValues[] = {-15, -2, -1, 0, 1, 2, 15};
  sched_param param{};
  param.sched_priority = windowsValues[FPriority.load()];
  (void)pthread_setschedparam(FThread.native_handle(), SCHED_OTHER, &param);
}

std::string TThread::Name() const {
  std::lock_guard lock(FLock);
  return FName;
}

void TThread::SetName(std::string value) {
  std::lock_guard lock(FLock);
  FName = std::move(value);
  if (FThread.joinable()) ApplyName(FThread.native_handle(), FName);
}

void TThread::Terminate() {
  FTerminated.store(true);
  TerminatedSet();
}

void TThread::Run() noexcept {
  {
    std::lock_guard lock(FLock);
    ApplyName(pthread_self(), FName);
  }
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
  if (FDispatcher.IsMainThread()) FDispatcher.WaitServingWorkers([this] { return Finished(); });
  FThread.join();
}

std::string TThread::FatalException() const {
  std::lock_guard lock(FLock);
  return FFatal;
}

}  // namespace qv
