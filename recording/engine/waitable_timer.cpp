/*
 * Runs a periodic timer on its own thread, which sleeps on a condition variable for one interval
 * at a time. Setters that change the count raise FEventSet under FLock to wake the thread and make
 * it count afresh. When an interval runs out undisturbed, Deliver calls OnTimer on this thread or
 * passes a closure to the main thread. That closure carries the number of the count it belongs to,
 * so an outdated one can be told apart.
 */
#include "recording/engine/waitable_timer.h"

#include <chrono>
#include <stdexcept>

namespace qv {

TWaitableTimer::TWaitableTimer(TMainThreadDispatcher& dispatcher) : TThread(dispatcher) {
  SetPriority(tpHigher);
  TThread::Start();
}

TWaitableTimer::~TWaitableTimer() {
  FDestroying.store(true);
  {
    std::lock_guard lock(FLock);
    FEnabled = false;
  }
  Terminate();
  // A synchronised delivery the thread is waiting in must not hold up the join.
  Dispatcher().Cancel(static_cast<TThread*>(this));
  WaitFor();
}

void TWaitableTimer::SetEvent() {
  // Stays set until Execute clears it, so a change made during a delivery is not lost: the next
  // wait returns at once.
  FEventSet = true;
}

void TWaitableTimer::TerminatedSet() {
  {
    std::lock_guard lock(FLock);
    SetEvent();
  }
  FEvent.notify_all();
}

bool TWaitableTimer::Enabled() const {
  std::lock_guard lock(FLock);
  return FEnabled;
}

void TWaitableTimer::SetEnabled(bool value) {
  {
    std::lock_guard lock(FLock);
    if (FEnabled == value) return;
    FEnabled = value;
    // Outdates deliveries already on their way: one queued under count 1 finds 3 after a stop and
    // a start, and does not fire.
    ++FArming;
    SetEvent();
  }
  FEvent.notify_all();
}

uint32_t TWaitableTimer::Interval() const {
  std::lock_guard lock(FLock);
  return FInterval;
}

void TWaitableTimer::SetInterval(uint32_t value) {
  {
    std::lock_guard lock(FLock);
    if (FInterval == value) return;
    FInterval = value;
    if (!FEnabled) return;
    ++FArming;
    SetEvent();
  }
  FEvent.notify_all();
}

TSyncMethod TWaitableTimer::SyncMethod() const {
  std::lock_guard lock(FLock);
  return FSyncMethod;
}

void TWaitableTimer::SetSyncMethod(TSyncMethod value) {
  std::lock_guard lock(FLock);
  if (FSyncMethod == value) return;
  FSyncMethod = value;
  switch (value) {
    case smQueue:
      FDelivery = dlQueue;
      return;
    case smSynchronize:
      FDelivery = dlSynchronize;
      return;
    case smThread:
      FDelivery = dlThread;
      return;
  }
  FDelivery = dlNone;
  throw std::invalid_argument("Sync Method not assigned!");
}

void TWaitableTimer::Execute() {
  std::unique_lock lock(FLock);
  while (!Terminated()) {
    if (!FEnabled) {
      FEvent.wait(lock, [this] { return FEventSet; });
      FEventSet = false;
      continue;
    }
    const auto interval = std::chrono::milliseconds(FInterval);
    // True means woken by a change, false a full interval; the predicate sends spurious wakes back
    // to sleep.
    if (FEvent.wait_for(lock, interval, [this] { return FEventSet; })) {
      FEventSet = false;  // a setting changed: count again
      continue;
    }
    const TDelivery delivery = FDelivery;
    // Recorded before the lock goes, so a restart during the hand-over still outdates this
    // delivery.
    FDueArming = FArming;
    // OnTimer may call the setters, which take this non-recursive lock.
    lock.unlock();
    Deliver(delivery);
    lock.lock();
  }
}

void TWaitableTimer::Deliver(TDelivery delivery) {
  switch (delivery) {
    case dlQueue:
      QueueMethod();
      break;
    case dlSynchronize:
      SynchronizeMethod();
      break;
    case dlThread:
      DoTimer();
      break;
    case dlNone:
      break;
  }
}

uint64_t TWaitableTimer::DueArming() const {
  std::lock_guard lock(FLock);
  return FDueArming;
}

// A delivery waits in the main thread's queue; meanwhile the timer may have been switched
// off, given a new interval or be on its way out. Only a count still running fires.
void TWaitableTimer::FireFromMainThread(uint64_t arming) {
  if (FDestroying.load()) return;
  {
    std::lock_guard lock(FLock);
    if (!FEnabled || FArming != arming) return;
  }
  DoTimer();
}

void TWaitableTimer::QueueMethod() {
  Queue([this, arming = DueArming()] { FireFromMainThread(arming); });
}

void TWaitableTimer::SynchronizeMethod() {
  Synchronize([this, arming = DueArming()] { FireFromMainThread(arming); });
}

void TWaitableTimer::DoTimer() {
  if (OnTimer) OnTimer(this);
}

}  // namespace qv
