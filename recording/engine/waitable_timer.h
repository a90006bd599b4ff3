#pragma once
// An interval timer on a thread of its own that delivers its event on the main
// thread (queued or synchronised) or on its own thread. Once enabled it fires
// Interval ms later and then every Interval ms; every change of Enabled or
// Interval starts the count again. It sleeps in one wait per interval.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/threading/thread.h"
#include "platform/ui/component.h"

namespace qv {

enum TSyncMethod : uint8_t { smQueue, smSynchronize, smThread };

class TWaitableTimer : public TObject, private TThread {
 public:
  explicit TWaitableTimer(TMainThreadDispatcher& dispatcher = MainThread());
  // Returns without firing; a delivery still waiting for the main thread is dropped.
  ~TWaitableTimer() override;

  void Start() { SetEnabled(true); }
  void Stop() { SetEnabled(false); }

  bool Enabled() const;
  void SetEnabled(bool value);
  uint32_t Interval() const;
  void SetInterval(uint32_t value);
  TSyncMethod SyncMethod() const;
  // Throws "Sync Method not assigned!" for a value that is none of the three.
  void SetSyncMethod(TSyncMethod value);
  // The timer thread's name and priority (tpHigher: the time limit must not lag under load).
  std::string DebugName() const { return Name(); }
  void SetDebugName(std::string value) { SetName(std::move(value)); }
  TThreadPriority ThreadPriority() const { return Priority(); }
  void SetThreadPriority(TThreadPriority value) { SetPriority(value); }

  // Set it while the timer is disabled.
  TNotifyEvent OnTimer;

 protected:
  virtual void SynchronizeMethod();
  virtual void QueueMethod();
  virtual void DoTimer();

 private:
  enum TDelivery { dlNone, dlQueue, dlSynchronize, dlThread };

  void Execute() override;
  void TerminatedSet() override;
  void SetEvent();  // caller holds FLock
  void Deliver(TDelivery delivery);
  uint64_t DueArming() const;
  void FireFromMainThread(uint64_t arming);

  mutable std::mutex FLock;
  std::condition_variable FEvent;
  bool FEventSet = false;  // the manual-reset event
  TDelivery FDelivery = dlQueue;
  bool FEnabled = false;
  uint64_t FArming = 0;     // counts the times the count started again
  uint64_t FDueArming = 0;  // the count whose interval ran out last
  uint32_t FInterval = 1000;
  TSyncMethod FSyncMethod = smQueue;
  std::atomic<bool> FDestroying{false};
};

}  // namespace qv
