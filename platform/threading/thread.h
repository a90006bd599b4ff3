#pragma once
// A worker thread with the main-thread hand-over of the dispatcher. Execute runs on
// the new thread; nothing it throws leaves the thread (see FatalException).

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/threading/dispatcher.h"

namespace qv {

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
 public:
  explicit TThread(TMainThreadDispatcher& dispatcher = MainThread());
  // Stops and joins a thread still running. Execute must not use members of a
  // derived class by then: a derived class that Execute relies on calls Stop() in
  // its own destructor.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  // Asks Execute to end; it polls Terminated().
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  bool Started() const { return FThread.joinable(); }
  bool Finished() const { return FFinished.load(); }
  // Applied to a running thread at once, else when it starts. Where the system allows only
  // one priority without privileges (Linux), the value is kept but changes nothing.
  TThreadPriority Priority() const { return FPriority.load(); }
  void SetPriority(TThreadPriority value);
  // The name debuggers show for the thread; applied like the priority. Linux keeps the
  // first 15 bytes.
  std::string Name() const;
  void SetName(std::string value);
  // Waits for the end of Execute. On the main thread it keeps serving the
  // synchronised calls, so a worker blocked in Synchronize still gets through;
  // queued calls (OnTerminate among them) wait for the message loop.
  void WaitFor();
  void Stop() {
    Terminate();
    WaitFor();
  }
  // The message of the exception that ended Execute; empty when none did.
  std::string FatalException() const;

  // Queued to the main thread when Execute has ended; set it before Start. It
  // never runs once the thread object's destruction has begun.
  std::function<void(TThread*)> OnTerminate;

 protected:
  virtual void Execute() = 0;
  // Called on the terminating thread after the flag is set (e.g. to signal an event).
  virtual void TerminatedSet() {}
  bool Synchronize(std::function<void()> call) {
    return FDispatcher.Synchronize(this, std::move(call));
  }
  void Queue(std::function<void()> call) { FDispatcher.Queue(this, std::move(call)); }
  TMainThreadDispatcher& Dispatcher() { return FDispatcher; }

 private:
  void Run() noexcept;
  void ApplyPriority();

  TMainThreadDispatcher& FDispatcher;
  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FDestroying{false};
  std::atomic<TThreadPriority> FPriority{tpNormal};
  mutable std::mutex FLock;
  std::string FFatal;
  std::string FName;  // under FLock
};

// Names the calling thread for debuggers (see TThread::SetName).
void SetCurrentThreadName(const std::string& name);

}  // namespace qv
