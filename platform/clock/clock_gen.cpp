/*
 * Runs a clock thread that sleeps until the next grid point, checks that the clock was not
 * switched meanwhile, and calls OnClock with FLock released. FLock guards the state that callers
 * and the thread share, while the portable sleep has a lock and flag of its own. Switching on or
 * off raises FGeneration, which voids a sleep begun under the earlier setting.
 */
#include "platform/clock/clock_gen.h"

#include <stdexcept>

namespace qv {

TTLClockGen::TTLClockGen(TMainThreadDispatcher& dispatcher) : FDispatcher(dispatcher) {}

TTLClockGen::~TTLClockGen() {
  StopThread();
}

void TTLClockGen::StopThread() {
  {
    std::unique_lock lock(FLock);
    if (FQuit) return;
    FQuit = true;
    FEnabled = false;
    ++FGeneration;
    WaitForTickEnd(lock);
  }
  FChanged.notify_all();
  Interrupt();
  if (FThread.joinable()) FThread.join();
}

double TTLClockGen::Rate() const {
  std::lock_guard lock(FLock);
  return FRate;
}

void TTLClockGen::SetRate(double value) {
  // The negated test also refuses NaN. The upper limit keeps the period at a microsecond or more,
  // so the catch-up loop in Run moves forward.
  if (!(value > 0) || value > 1e6) throw std::invalid_argument("Invalid clock rate");
  std::lock_guard lock(FLock);
  FRate = value;
}

bool TTLClockGen::Enabled() const {
  std::lock_guard lock(FLock);
  return FEnabled;
}

void TTLClockGen::SetEnabled(bool value) {
  std::unique_lock lock(FLock);
  if (FQuit) return;
  if (value) {
    if (FEnabled) return;
    FEnabled = true;
    ++FGeneration;
    FNextTick = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                    std::chrono::duration<double>(1.0 / FRate));
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
    lock.unlock();
    FChanged.notify_all();
    Interrupt();
    return;
  }
  if (!FEnabled) return;
  FEnabled = false;
  ++FGeneration;
  lock.unlock();
  Interrupt();
  lock.lock();
  WaitForTickEnd(lock);
}

void TTLClockGen::WaitForTickEnd(std::unique_lock<std::mutex>& lock) {
  // A tick that turns its own clock off must not wait here: FTicking falls only after its handler
  // has returned.
  if (!FTicking || FThread.get_id() == std::this_thread::get_id()) return;
  if (FDispatcher.IsMainThread()) {
    lock.unlock();
    FDispatcher.WaitServingWorkers([this] {
      std::lock_guard l(FLock);
      return !FTicking;
    });
    lock.lock();
  } else {
    FTickEnded.wait(lock, [this] { return !FTicking; });
  }
}

void TTLClockGen::SleepUntil(TClock::time_point deadline) {
  std::unique_lock lock(FSleepLock);
  FSleepSignal.wait_until(lock, deadline, [this] { return FInterrupted; });
  // The flag stays set until a sleep consumes it, so an Interrupt that comes just before the sleep
  // is not lost.
  FInterrupted = false;
}

void TTLClockGen::Interrupt() {
  {
    std::lock_guard lock(FSleepLock);
    FInterrupted = true;
  }
  FSleepSignal.notify_all();
}

void TTLClockGen::Run() {
  std::unique_lock lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] { return FEnabled || FQuit; });
    if (FQuit) return;
    const unsigned generation = FGeneration;
    const TClock::time_point deadline = FNextTick;
    lock.unlock();
    SleepUntil(deadline);
    lock.lock();
    if (FQuit) return;
    if (generation != FGeneration || !FEnabled) continue;
    const TClock::time_point now = TClock::now();
    // A leftover interrupt can end the sleep early; the loop then sleeps again for the same
    // deadline.
    if (now < deadline) continue;
    // With a period of 100 ms, a deadline at 100 and a wake at 350, FNextTick moves to 400: one
    // tick runs, and those of 200 and 300 are dropped.
    const auto period =
        std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(1.0 / FRate));
    while (FNextTick <= now) FNextTick += period;
    FTicking = true;
    lock.unlock();
    try {
      if (OnClock) OnClock(this);
    } catch (...) {
      // A tick's failure is its handler's to report; the clock goes on.
    }
    lock.lock();
    FTicking = false;
    FTickEnded.notify_all();
    FDispatcher.NotifyWaiters();
  }
}

}  // namespace qv
