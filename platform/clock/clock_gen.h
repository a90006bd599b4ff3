#pragma once
// Periodic clocks that deliver OnClock on a thread of their own, Rate times a second,
// while Enabled. Turning a clock off returns only when no tick runs any more; on the
// main thread that wait serves the dispatcher, so a tick that is waiting for the main
// thread still gets through.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/threading/dispatcher.h"
#include "platform/ui/component.h"

namespace qv {

class TCustomClockGen : public TObject {
 public:
  // Ticks per second; throws std::invalid_argument unless above 0.
  virtual double Rate() const = 0;
  virtual void SetRate(double value) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool value) = 0;

  // Set it while the clock is off. What it throws is dropped.
  TNotifyEvent OnClock;
};

// Ticks lie on a grid from the moment of enabling, so they do not drift; a tick that
// is late is not made up for.
class TTLClockGen : public TCustomClockGen {
 public:
  explicit TTLClockGen(TMainThreadDispatcher& dispatcher = MainThread());
  // Never from the clock's own tick.
  ~TTLClockGen() override;

  double Rate() const override;
  void SetRate(double value) override;
  bool Enabled() const override;
  void SetEnabled(bool value) override;

 protected:
  using TClock = std::chrono::steady_clock;
  // Sleeps until `deadline` or until Interrupt. Derived clocks that override both call
  // StopThread first in their destructor.
  virtual void SleepUntil(TClock::time_point deadline);
  virtual void Interrupt();
  void StopThread();

 private:
  void Run();
  void WaitForTickEnd(std::unique_lock<std::mutex>& lock);

  TMainThreadDispatcher& FDispatcher;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::condition_variable FTickEnded;
  std::thread FThread;
  double FRate = 1;
  bool FEnabled = false;
  bool FQuit = false;
  bool FTicking = false;
  unsigned FGeneration = 0;
  TClock::time_point FNextTick;
  // The portable sleep.
  std::mutex FSleepLock;
  std::condition_variable FSleepSignal;
  bool FInterrupted = false;
};

}  // namespace qv
