#pragma once
// Hands calls from worker threads to the main thread. Every call carries an owner
// so that a window can cancel what is still addressed to it before it goes away.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qv {

class TMainThreadDispatcher {
 public:
  // The constructing thread is the main thread.
  TMainThreadDispatcher();
  ~TMainThreadDispatcher();
  TMainThreadDispatcher(const TMainThreadDispatcher&) = delete;
  TMainThreadDispatcher& operator=(const TMainThreadDispatcher&) = delete;

  // Called from any thread when calls are waiting and the main thread has not been
  // told yet; it must only signal (the Win32 side posts a message).
  void SetWakeHandler(std::function<void()> wake);
  // Receives what a queued call threw (on the main thread); without one it is dropped.
  void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);

  bool IsMainThread() const { return std::this_thread::get_id() == FMainThread; }

  // Runs `call` on the main thread later, also when called there (never re-entrantly).
  void Queue(const void* owner, std::function<void()> call);
  // Runs `call` on the main thread and waits for it; on the main thread it runs at
  // once. False when the call was cancelled before it ran; what the call threw is
  // rethrown here.
  bool Synchronize(const void* owner, std::function<void()> call);
  // Drops the owner's calls that have not started; their Synchronize returns false.
  void Cancel(const void* owner);
  void CancelAll();

  // Main thread: runs the calls that were waiting when it started; returns how many ran.
  size_t ProcessPending();
  bool HasPending() const;

  // Main thread: waits until `done` holds, serving every call meanwhile (a pump for
  // results that come queued). False on timeout.
  bool WaitServing(const std::function<bool()>& done,
                   std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Main thread: waits until `done` holds, running meanwhile only the synchronised calls,
  // each of which holds up a worker; queued calls stay for the message loop, so nothing
  // queued (a time-out, an error report) runs inside the code that waits. False on timeout.
  bool WaitServingWorkers(const std::function<bool()>& done,
                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Makes WaitServing look at its condition again (e.g. a thread has ended).
  void NotifyWaiters();

 private:
  struct TSyncState {
    bool Done = false;
    bool Ran = false;
    std::exception_ptr Error;
  };
  struct TCall {
    const void* Owner;
    std::function<void()> Run;
    std::shared_ptr<TSyncState> Sync;  // null for queued calls
  };

  void Push(TCall call);
  bool Wait(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> timeout,
            bool workersOnly);
  void RunCall(TCall& call);
  size_t ProcessSynchronised();
  void Finish(TSyncState& state, bool ran, std::exception_ptr error);

  const std::thread::id FMainThread;
  mutable std::mutex FLock;
  std::condition_variable FSyncDone;  // a synchronised call has finished or was cancelled
  std::condition_variable FActivity;  // a call arrived or NotifyWaiters was called
  std::deque<TCall> FCalls;
  unsigned FNotifications = 0;
  bool FWakePending = false;
  std::function<void()> FWake;
  std::function<void(std::exception_ptr)> FOnException;
};

// The program's dispatcher; made on first use, which must be on the main thread.
TMainThreadDispatcher& MainThread();

}  // namespace qv
