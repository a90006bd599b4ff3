/*
 * Keeps one queue of calls from all threads, FCalls, which the main thread empties. Push adds a
 * call and sends at most one wake until the main thread next looks; ProcessPending runs calls in
 * order, while ProcessSynchronised picks out only those a worker waits for. A synchronised call
 * shares a TSyncState with its waiting worker, and whoever runs or cancels the call fills it
 * through Finish and signals FSyncDone. FLock guards this shared state; calls, handlers and wait
 * conditions run outside it, since they may come back into the dispatcher.
 */
#include "platform/threading/dispatcher.h"

#include <algorithm>
#include <utility>

namespace qv {

TMainThreadDispatcher::TMainThreadDispatcher() : FMainThread(std::this_thread::get_id()) {}

TMainThreadDispatcher::~TMainThreadDispatcher() {
  CancelAll();
}

void TMainThreadDispatcher::SetWakeHandler(std::function<void()> wake) {
  bool wakeNow;
  {
    std::lock_guard lock(FLock);
    FWake = std::move(wake);
    // Calls queued before a handler was set get their wake now; clearing the handler also clears
    // the flag, so the next one starts afresh.
    FWakePending = !FCalls.empty() && FWake;
    wakeNow = FWakePending;
  }
  if (wakeNow) FWake();
}

void TMainThreadDispatcher::SetExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  std::lock_guard lock(FLock);
  FOnException = std::move(handler);
}

void TMainThreadDispatcher::Push(TCall call) {
  std::function<void()> wake;
  {
    std::lock_guard lock(FLock);
    FCalls.push_back(std::move(call));
    // One wake stands for every call until ProcessPending clears the flag: three pushes in a row
    // wake once.
    if (!FWakePending && FWake) {
      FWakePending = true;
      wake = FWake;
    }
  }
  FActivity.notify_all();
  if (wake) wake();
}

void TMainThreadDispatcher::Queue(const void* owner, std::function<void()> call) {
  Push({owner, std::move(call), nullptr});
}

bool TMainThreadDispatcher::Synchronize(const void* owner, std::function<void()> call) {
  if (IsMainThread()) {
    call();
    return true;
  }
  auto state = std::make_shared<TSyncState>();
  Push({owner, std::move(call), state});
  std::unique_lock lock(FLock);
  FSyncDone.wait(lock, [&] { return state->Done; });
  // Taken out, so that the exception object ends on this thread, which uses it.
  std::exception_ptr error = std::move(state->Error);
  const bool ran = state->Ran;
  lock.unlock();
  if (error) std::rethrow_exception(error);
  return ran;
}

// FLock must be held: the waiting Synchronize reads all three fields under it.
void TMainThreadDispatcher::Finish(TSyncState& state, bool ran, std::exception_ptr error) {
  state.Done = true;
  state.Ran = ran;
  state.Error = std::move(error);
}

void TMainThreadDispatcher::Cancel(const void* owner) {
  std::deque<TCall> dropped;  // destroyed outside the lock: a closure may own anything
  {
    std::lock_guard lock(FLock);
    // A call already taken out to run is not found here and goes on; the calls of other owners
    // keep their order.
    auto keep = std::stable_partition(FCalls.begin(), FCalls.end(),
                                      [&](const TCall& c) { return c.Owner != owner; });
    std::move(keep, FCalls.end(), std::back_inserter(dropped));
    FCalls.erase(keep, FCalls.end());
    for (TCall& c : dropped)
      if (c.Sync) Finish(*c.Sync, false, nullptr);
  }
  FSyncDone.notify_all();
}

void TMainThreadDispatcher::CancelAll() {
  std::deque<TCall> dropped;
  {
    std::lock_guard lock(FLock);
    dropped.swap(FCalls);
    for (TCall& c : dropped)
      if (c.Sync) Finish(*c.Sync, false, nullptr);
  }
  FSyncDone.notify_all();
}

void TMainThreadDispatcher::RunCall(TCall& call) {
  std::exception_ptr error;
  try {
    call.Run();
  } catch (...) {
    error = std::current_exception();
  }
  std::function<void(std::exception_ptr)> onException;
  {
    std::lock_guard lock(FLock);
    if (call.Sync) {
      Finish(*call.Sync, true, error);
      // Dropped while the lock is held, so that the worker, once awake, has the exception to
      // itself; the handler below is for queued calls.
      error = nullptr;
    } else if (error) {
      onException = FOnException;
    }
  }
  if (call.Sync) FSyncDone.notify_all();
  if (error && onException) onException(error);
}

size_t TMainThreadDispatcher::ProcessPending() {
  size_t budget;
  {
    std::lock_guard lock(FLock);
    // Cleared before the calls run, so that one queued meanwhile sends a wake of its own.
    FWakePending = false;
    // Without this limit a call that queues itself again would keep the loop from ending: three
    // calls that each queue one more leave three for the next round.
    budget = FCalls.size();
  }
  size_t ran = 0;
  for (; ran < budget; ++ran) {
    TCall call;
    {
      std::lock_guard lock(FLock);
      // A call may have cancelled others or served the queue itself.
      if (FCalls.empty()) break;
      call = std::move(FCalls.front());
      FCalls.pop_front();
    }
    RunCall(call);
  }
  // Calls queued by the calls above wait for the next round; make sure there is one.
  std::function<void()> wake;
  {
    std::lock_guard lock(FLock);
    if (!FCalls.empty() && !FWakePending && FWake) {
      FWakePending = true;
      wake = FWake;
    }
  }
  if (wake) wake();
  return ran;
}

// The queued calls keep their places and their wake: the loop runs them later.
size_t TMainThreadDispatcher::ProcessSynchronised() {
  size_t ran = 0;
  for (;;) {
    TCall call;
    {
      std::lock_guard lock(FLock);
      // Searched from the front each time, since the queue may change while a call runs.
      auto it = std::find_if(FCalls.begin(), FCalls.end(), [](const TCall& c) { return c.Sync; });
      if (it == FCalls.end()) return ran;
      call = std::move(*it);
      FCalls.erase(it);
    }
    RunCall(call);
    ++ran;
  }
}

bool TMainThreadDispatcher::HasPending() const {
  std::lock_guard lock(FLock);
  return !FCalls.empty();
}

void TMainThreadDispatcher::NotifyWaiters() {
  {
    std::lock_guard lock(FLock);
    ++FNotifications;
  }
  FActivity.notify_all();
}

bool TMainThreadDispatcher::WaitServing(const std::function<bool()>& done,
                                        std::optional<std::chrono::milliseconds> timeout) {
  return Wait(done, timeout, false);
}

bool TMainThreadDispatcher::WaitServingWorkers(const std::function<bool()>& done,
                                               std::optional<std::chrono::milliseconds> timeout) {
  return Wait(done, timeout, true);
}

bool TMainThreadDispatcher::Wait(const std::function<bool()>& done,
                                 std::optional<std::chrono::milliseconds> timeout,
                                 bool workersOnly) {
  const bool limited = timeout.has_value();
  const auto deadline =
      std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  for (;;) {
    if (workersOnly) {
      ProcessSynchronised();
    } else {
      ProcessPending();
    }
    unsigned seen;
    {
      std::lock_guard lock(FLock);
      // Read before `done` is tested: a notification between the test and the wait then makes
      // `ready` true, where otherwise the wait could miss it.
      seen = FNotifications;
    }
    if (done()) return true;
    std::unique_lock lock(FLock);
    auto ready = [&] {
      if (FNotifications != seen) return true;
      if (!workersOnly) return !FCalls.empty();
      return std::any_of(FCalls.begin(), FCalls.end(), [](const TCall& c) { return c.Sync; });
    };
    if (limited) {
      if (!FActivity.wait_until(lock, deadline, ready)) {
        // `done` may take locks or call the dispatcher, so it gets its last look without FLock.
        lock.unlock();
        return done();
      }
    } else {
      FActivity.wait(lock, ready);
    }
  }
}

TMainThreadDispatcher& MainThread() {
  static TMainThreadDispatcher dispatcher;
  return dispatcher;
}

}  // namespace qv
